/*
 * Holds the state of a stereo reverb and runs it in place, block by block. prepare sizes the
 * buffers for the sample rate, and apply_params designs its filters from that rate, so it has to
 * follow prepare. In process, begin_block derives the block's constants and run_active then plays
 * the audio, stopping early when a fade-out ends so that the algorithm can be swapped. requested_
 * is the algorithm asked for and active_ the one playing; they may differ until a fade-out, a
 * reset or, before the first block, apply_params brings them together.
 */
#include "engine/dsp/space/reverb.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/dsp/space/damping.h"
#include "engine/dsp/space/reverb_algos.h"
#include "engine/util/numerics.h"
#include "engine/util/sound_limits.h"

namespace hm {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// 1 - exp(-1 / (tau x rate)): the share of the distance a one-pole glide covers per sample.
float glide_coef(double tau_s, double rate) { return static_cast<float>(1.0 - std::exp(-1.0 / (tau_s * rate))); }

// Between lo and hi; NaN gives lo.
double clamp_nan_low(double v, double lo, double hi) { return nan_min(nan_max(v, lo), hi); }

}  // namespace

void Reverb::reset_phasors() {
  // Spread start angles, so the eight lines never move in step.
  for (std::size_t k = 0; k < kLines; ++k) {
    // The last angle, 7 x 0.77 = 5.39 rad, is still under one full turn, so no two lines start at
    // the same phase.
    phasor_cos_[k] = static_cast<float>(std::cos(0.77 * static_cast<double>(k)));
    phasor_sin_[k] = static_cast<float>(std::sin(0.77 * static_cast<double>(k)));
  }
}

Reverb::Reverb() : taps_(TapSet::make(2, 0)) {
  for (ParamSmoother& s : smooth_) s.coef = 0.002f;
  reset_phasors();
}

void Reverb::prepare(float sample_rate, std::size_t) {
  rate_ = sample_rate;
  const double rate = sample_rate;
  const float scale = sample_rate / 44100.0f;
  for (std::uint32_t side = 0; side < 2; ++side) {
    combs_[side] = build_combs(COMB_TUNING, side * kStereoSpread, scale);
    allpasses_[side] = build_allpasses(ALLPASS_TUNING, side * kStereoSpread, scale);
  }
  // Too low a rate to hold the shortest reads leaves the lines empty: the reverb passes audio.
  const std::size_t np = saturating_cast<std::size_t>(std::floor(2.2 * rate));
  // At 48 kHz this gives 12480 + 8 = 12488 samples per line, while design_network caps a line's
  // length at 12280, which leaves 208 samples for modulation and interpolation to reach beyond it.
  nf_ = np < 8 ? 0 : saturating_cast<std::size_t>(std::floor(0.26 * rate)) + 8;
  np_ = np < 8 ? 0 : np;
  std::vector<float>(nf_ ? 3 * kLines * (nf_ + 1) : 0, 0.0f).swap(lines_);
  std::vector<float>(np_ ? 2 * (np_ + 1) : 0, 0.0f).swap(predelay_);
  write_ = predelay_write_ = 0;
  reset_phasors();
  duck_.prepare(sample_rate);
  smooth_[kPredelay].coef = glide_coef(0.150, rate);
  smooth_[kSize].coef = glide_coef(0.250, rate);
  // Covers every smoother from kDepth up, so an enumerator added after kDepth gets the 30 ms glide
  // unless it is set separately.
  for (std::size_t i = kDepth; i < kSmoothers; ++i) smooth_[i].coef = glide_coef(0.030, rate);
  glide_ = glide_coef(0.030, rate);
  taps_.prepare(sample_rate);
}

void Reverb::apply_params(const ParamMap& params) {
  // A map without `algo` (the kit bus's room) plays Classic, not the catalog's default.
  requested_ = static_cast<std::uint32_t>(std::clamp<std::int64_t>(
      round_to<std::int64_t>(param_or(params, "algo", 0.0)), 0, 5));
  // Until a first block has run there is no sound to fade, so the choice takes effect directly.
  // Later changes wait in requested_ for begin_block to start a fade-out.
  if (!processed_) active_ = requested_;
  smooth_[kSize].set_target(param_f32(params, "size", 0.6));
  smooth_[kWidth].set_target(param_f32(params, "width", 1.0));
  smooth_[kMix].set_target(param_f32(params, "mix", 0.2));
  smooth_[kDepth].set_target(param_f32(params, "mod_depth", 0.3));
  smooth_[kEarly].set_target(param_f32(params, "early", 0.5));
  smooth_[kDuck].set_target(param_f32(params, "duck", 0.0));
  damping_ = param_f32(params, "damping", 0.4);
  predelay_ms_ = param_f32(params, "predelay_ms", 20.0);
  predelay_sync_ = param_f32(params, "predelay_sync", 0.0);
  mod_rate_ = param_f32(params, "mod_rate", 0.6);
  decay_s_ = nan_max(param_f32(params, "decay_s", 1.8), 0.05f);
  const float high_cut = param_f32(params, "high_cut", 20000.0);
  high_cut_on_ = high_cut < 19990.0f;
  const BiquadCoeffs lc =
      biquad_design(BiquadKind::HighPass, rate_, param_f32(params, "low_cut", 200.0), 0.707f, 0.0f);
  const BiquadCoeffs hc = biquad_design(BiquadKind::LowPass, rate_, high_cut, 0.707f, 0.0f);
  for (Biquad& f : low_cut_) f.coeffs = lc;
  for (Biquad& f : high_cut_) f.coeffs = hc;
}

// Leaves the pre-delay buffer and the ducker alone, so a change of algorithm keeps the input
// already waiting in the pre-delay. reset() clears those two itself.
void Reverb::clear_network() {
  for (auto& bank : combs_) clear_lines(bank);
  for (auto& bank : allpasses_) clear_lines(bank);
  std::fill(lines_.begin(), lines_.end(), 0.0f);
  damp_state_.fill(0.0f);
  for (Biquad& f : low_cut_) f.clear();
  for (Biquad& f : high_cut_) f.clear();
}

void Reverb::reset() {
  clear_network();
  std::fill(predelay_.begin(), predelay_.end(), 0.0f);
  duck_.clear();
  active_ = requested_;
  fade_ = 1.0f;
  snap_ = true;
  reset_phasors();
  counter_ = 0;
  use_.damp.fill(0.0f);
  write_ = predelay_write_ = 0;
  for (ParamSmoother& s : smooth_) s.snap();
  smooth_[kPredelay].initialised = false;  // the next block takes its pre-delay at once
}

void Reverb::design_network() {
  const ReverbAlgo& row = reverb_algo_row(active_);
  const double rate = rate_;
  const double s = 0.5 + clamp_to(static_cast<double>(smooth_[kSize].target), 0.0, 1.0);
  const double longest = 0.26 * rate - 200.0;
  const double cw = damping_corner_cos(rate);
  const double p = damping_power(damping_);
  for (std::size_t k = 0; k < kLines; ++k) {
    const double length = std::min(row.line_ms[k] * s * 0.001 * rate, longest);
    const double extra = active_ == 5 ? row.space_allpass_ms * (0.8 + 0.05 * static_cast<double>(k)) *
                                            std::min(s, 1.0) * 0.001 * rate
                                      : 0.0;
    // Exponent of the loop gain that loses 60 dB in decay_s_. A 48 ms line with a 1.8 s decay gets
    // x = -3 x 0.048 / 1.8 = -0.08, a gain of 0.832 per pass; 37.5 passes fit in 1.8 s and
    // multiply to 10^-3. The allpass delay of algorithm 5 counts as loop time, or its tail would
    // outlast the setting.
    const double x = -3.0 * (length + extra) / (static_cast<double>(decay_s_) * rate);
    design_.length[k] = static_cast<float>(length);
    design_.gain[k] = static_cast<float>(std::pow(10.0, x));
    design_.damp[k] = damping_ < 0.001f ? 0.0f : static_cast<float>(damping_coefficient(x, p, cw));
  }
  // A zero first length means that no design has been put to use yet. In that case, or after a
  // reset or a switch, the design is copied whole; otherwise use_ is left as it is here and only
  // the target in design_ moves.
  if (snap_ || use_.length[0] == 0.0f) {
    use_ = design_;
    snap_ = false;
  }
  block_.excursion = static_cast<float>(row.mod_ms * 0.001 * rate);
}

void Reverb::begin_block(const ProcessContext& ctx) {
  processed_ = true;
  const double rate = rate_;
  const double seconds = predelay_sync_ > 0.0f ? predelay_sync_ * 60.0 / usable_tempo(ctx.tempo)
                                               : predelay_ms_ * 0.001;
  // Synced pre-delay counts in beats: 0.25 at a tempo of 120 is 0.125 s, or 6000 samples at 48
  // kHz. The ceiling is 0.7 of the buffer, about 1.54 s.
  predelay_target_ = static_cast<float>(clamp_nan_low(seconds * rate, 1.0, 0.7 * static_cast<double>(np_)));
  smooth_[kPredelay].set_target(predelay_target_);
  // Only a full fade_ starts a fade-out, so another change made while one is running does not
  // restart it; switch_algorithm simply picks up the latest requested_.
  if (requested_ != active_ && fade_ >= 1.0f) fade_ = 0.999f;  // starts the fade-out
  design_network();
  const double w = kTwoPi * mod_rate_ / rate;
  block_.turn_cos = static_cast<float>(std::cos(w));
  block_.turn_sin = static_cast<float>(std::sin(w));
  block_.fade_step = static_cast<float>(1.0 / (0.015 * rate));
  block_.classic_feedback = 0.28f * smooth_[kSize].target + 0.7f;
  block_.classic_damp = 0.4f * damping_;
  // At least 7 here, because process returns before this when np_ is 0. With an empty buffer it
  // would be -1 and the bounds of the clamp below would cross.
  const auto longest = static_cast<std::int64_t>(np_) - 1;
  block_.classic_predelay =
      predelay_sync_ > 0.0f
          ? saturating_cast<std::uint32_t>(predelay_target_)
          : static_cast<std::uint32_t>(std::clamp<std::int64_t>(
                floor_to<std::int64_t>(static_cast<double>(predelay_ms_) * 0.001 * rate), 1, longest));
}

void Reverb::switch_algorithm() {
  active_ = requested_;
  clear_network();
  // Has to be set before design_network runs, which then copies the new lengths, gains and damping
  // into use_ instead of keeping those of the old algorithm.
  snap_ = true;
  // The new algorithm's network is designed at once rather than at the next block, so the rest
  // of this block already plays it.
  design_network();
}

void Reverb::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  if (np_ == 0) return;
  const std::size_t frames = std::min(left.size(), right.size());
  begin_block(ctx);
  std::size_t done = 0;
  bool fade_stepped = false;
  while (done < frames) {
    // A short count means the fade-out ended inside the block. If it ends on frame 100 of 256, the
    // first call returns 100, the network is swapped, and the second call plays the remaining 156
    // frames with the new algorithm.
    done += run_active(left.data() + done, right.data() + done, frames - done, fade_stepped);
    fade_stepped = done < frames;  // a fade-out ended on frame `done`
    if (fade_stepped) switch_algorithm();
  }
  // Stops a dying tail from sinking into subnormal floats, which can be slow to compute. Both
  // states must be tiny, since one alone may just be crossing zero in a live signal.
  for (Biquad* f : {&low_cut_[0], &low_cut_[1], &high_cut_[0], &high_cut_[1]})
    if (std::fabs(f->z1) < 1e-20f && std::fabs(f->z2) < 1e-20f) f->clear();
  write_readouts();
  if (runaway_output(left, right)) reset();  // what absurd input left in the filters
}

float Reverb::classic_decay_estimate() const {
  const double rate = rate_;
  const double fb = 0.28 * clamp_to(static_cast<double>(smooth_[kSize].target), 0.0, 1.0) + 0.7;
  const double d = 0.4 * clamp_to(static_cast<double>(damping_), 0.0, 1.0);
  const double w = kTwoPi * std::min(0.49 * rate, 500.0) / rate;
  const double h = (1.0 - d) / std::sqrt(1.0 - 2.0 * d * std::cos(w) + d * d);
  // The 1378 is the mean of the eight COMB_TUNING lengths, and h is the damping low-pass's gain at
  // 500 Hz. With size 0.6 and no damping the loop gain is 0.868, giving about 1.52 s. The clamp
  // keeps the logarithm below zero, so the division stays finite.
  return static_cast<float>(-3.0 * (1378.0 / 44100.0) / std::log10(clamp_nan_low(fb * h, 0.001, 0.9995)));
}

void Reverb::write_readouts() {
  TapSet& set = taps_.set();
  set.set_value(kDuckReadout, duck_.reduction_db);
  set.set_value(kPhaseReadout,
                static_cast<float>(std::atan2(phasor_sin_[0], phasor_cos_[0]) / kTwoPi + 0.5));
  set.set_value(kAlgoReadout, static_cast<float>(active_));
  set.set_value(kDecayReadout, active_ == 0 ? classic_decay_estimate() : decay_s_);
}

// Sums magnitudes, not squares. The pre-delay buffer is not counted, so the result can be zero
// while input is still waiting there.
double Reverb::network_energy() const {
  double sum = 0.0;
  auto add = [&](float v) { sum += std::fabs(static_cast<double>(v)); };
  for (const auto& bank : combs_)
    for (const Comb& c : bank) {
      for (float v : c.buffer) add(v);
      add(c.filter_store);
    }
  for (const auto& bank : allpasses_)
    for (const Allpass& a : bank)
      for (float v : a.buffer) add(v);
  for (float v : lines_) add(v);
  for (float v : damp_state_) add(v);
  for (const auto* group : {&low_cut_, &high_cut_})
    for (const Biquad& f : *group) {
      add(f.z1);
      add(f.z2);
    }
  return sum;
}

// Looks at the pre-delay and the ducker as well, which network_energy leaves out. Exact zeros do
// not count as subnormal, so cleared buffers give false.
bool Reverb::holds_subnormals() const {
  auto sub = [](float v) { return std::fpclassify(v) == FP_SUBNORMAL; };
  auto any = [&](const std::vector<float>& v) { return std::any_of(v.begin(), v.end(), sub); };
  for (const auto& bank : combs_)
    for (const Comb& c : bank)
      if (any(c.buffer) || sub(c.filter_store)) return true;
  for (const auto& bank : allpasses_)
    for (const Allpass& a : bank)
      if (any(a.buffer)) return true;
  if (any(lines_) || any(predelay_) || std::any_of(damp_state_.begin(), damp_state_.end(), sub)) return true;
  for (const auto* group : {&low_cut_, &high_cut_})
    for (const Biquad& f : *group)
      if (sub(f.z1) || sub(f.z2)) return true;
  return sub(duck_.level) || sub(duck_.reduction_db);
}

}  // namespace hm
