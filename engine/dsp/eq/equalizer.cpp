/*
 * Turns parameters into band targets and clean filter state, and estimates how much louder the
 * enabled bands make a signal. Construction and prepare derive the per-rate constants;
 * apply_params then stores targets, and only its first call after prepare snaps the live state to
 * them through reset. The loudness estimate depends on the sample rate, so prepare has to come
 * before apply_params.
 */
#include "engine/dsp/eq/equalizer.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "engine/util/numerics.h"

namespace hm {

double eq_loudness_change_db(std::span<const EqBandParams> bands, double sample_rate, double scale) {
  constexpr std::size_t kProbes = 40;
  std::array<double, kProbes> x{}, acc{};
  for (std::size_t n = 0; n < kProbes; ++n) {
    // The probes are evenly spaced in log frequency, from 40 Hz at n = 0 to 40 * 300 = 12000 Hz at
    // n = 39. The cap keeps tan below its pole at half the sample rate; at 16 kHz the top probes
    // all sit at 7998.4 Hz.
    const double f = clamp_to(40 * std::pow(300.0, static_cast<double>(n) / 39), 0.0, 0.4999 * sample_rate);
    x[n] = std::tan(std::numbers::pi * f / sample_rate);
    acc[n] = 1;
  }
  EqBandDesign scratch;
  for (const EqBandParams& b : bands) {
    if (!b.on) continue;
    scratch.count = design_eq_band(b, sample_rate, b.gain * scale, scratch.sections);
    for (std::size_t n = 0; n < kProbes; ++n) {
      double p = eq_band_power(scratch.sections, scratch.count, x[n]);
      // Off the stereo placement only half of the signal goes through the band.
      if (b.place != 0) p = 0.5 * p + 0.5;
      // Bands in series multiply their powers: two bands of power 2 give 4, about 6 dB.
      acc[n] *= p;
    }
  }
  double mean = 0;
  for (double a : acc) mean += a;
  mean /= kProbes;
  return 10 * std::log10(nan_max(mean, 1e-12));
}

Equalizer::Equalizer()
    : bands_(std::make_unique<std::array<EqBandState, kEqBands>>()),
      taps_(TapSet::make(0, 2)),
      stages_(std::make_unique<std::array<eq_lanes::Stage, kEqBands>>()),
      units_(std::make_unique<std::array<eq_lanes::Unit, kEqBands>>()),
      regroup_scratch_(std::make_unique<std::array<eq_lanes::Unit, kEqBands>>()),
      steps_(std::make_unique<eq_lanes::StepLists>()) {
  taps_.set().points_per_second.store(0.0f);
  set_rate(sample_rate_);
}

void Equalizer::set_rate(double sample_rate) {
  // Stored first because chunk_coefs reads it.
  sample_rate_ = sample_rate;
  fade_step_ = 1 / (0.006 * sample_rate);
  output_coef_ = std::exp(-1 / (0.01 * sample_rate));
  full_chunk_ = chunk_coefs(kChunk);
}

Equalizer::ChunkCoefs Equalizer::chunk_coefs(std::size_t n) const {
  const double frames = static_cast<double>(n);
  // Two decays, of 20 and 12 ms, and the complement of a 1 s decay. Since n is in the exponent,
  // two chunks of 8 frames decay as far as one of 16.
  return {std::exp(-frames / (0.02 * sample_rate_)), std::exp(-frames / (0.012 * sample_rate_)),
          1 - std::exp(-frames / sample_rate_)};
}

void Equalizer::prepare(float sample_rate, std::size_t) {
  set_rate(sample_rate);
  taps_.set().sample_rate.store(sample_rate);
  taps_.set().points_per_second.store(0.0f);
  initialised_ = false;
}

void Equalizer::apply_params(const ParamMap& params) {
  std::array<EqBandParams, kEqBands> targets;
  for (std::size_t i = 0; i < kEqBands; ++i) {
    (*bands_)[i].quiet = false;
    (*bands_)[i].steady = false;
    EqBandParams t = read_eq_band(params, i);
    t.on = t.on && !t.bypass;
    t.bypass = false;
    (*bands_)[i].target = t;
    targets[i] = t;
  }
  new_params_ = true;
  output_db_ = param_or(params, "output_db", 0);
  auto_gain_ = param_or(params, "auto_gain", 0) > 0.5;
  scale_target_ = clamp_to(param_or(params, "scale", 1), 0.0, 2.0);
  const double solo = round_half_away(param_or(params, "solo_band", 0));
  solo_target_ = solo > 0 ? static_cast<unsigned>(std::min(solo, double(kEqBands))) : 0;
  // Worked out from the targets, so it jumps ahead of gliding bands. A 6 dB louder result gives
  // -6; changes beyond 18 dB are compensated by 18 only.
  auto_db_ = auto_gain_ ? -clamp_to(eq_loudness_change_db(targets, sample_rate_, scale_target_), -18.0, 18.0) : 0;
  taps_.set().set_value(24, static_cast<float>(auto_db_));
  if (!initialised_) {
    initialised_ = true;
    reset();
  }
}

void Equalizer::reset() {
  // Without this, band() would copy the pipeline's old states over the ones cleared below.
  stages_built_ = false;
  scale_ = scale_target_;
  output_gain_ = db_to_gain(output_db_ + auto_db_);
  solo_ = solo_target_;
  solo_fade_ = solo_ != 0 ? 1 : 0;
  listen_states_ = {};
  listen_type_ = 0xFF;
  for (EqBandState& b : *bands_) {
    b.live = b.target;
    b.fade = b.target.on ? 1 : 0;
    b.envelope = b.dyn_offset = b.activity = 0;
    b.states_a = {};
    b.states_b = {};
    b.detector_states = {};
    b.prewarp_freq = b.detector_freq = b.release_freq = kNaN;
    b.quiet = b.steady = false;
    redesign(b, eq_type_has_gain(b.live.type) ? scale_ * b.live.gain : 0);
  }
}

}  // namespace hm
