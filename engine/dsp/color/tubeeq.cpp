/*
 * Runs a stereo signal through four designed filters, a polynomial tube stage, a DC blocker and a
 * gain. Parameters become smoother targets in apply_params; process then advances the filter
 * controls once per chunk and drive and output once per frame. update_filters turns the smoothed
 * values into coefficients shared by both channels, while each channel keeps its own filter state.
 * designed_ remembers the values behind the current coefficients, so a settled EQ costs no
 * redesign.
 */
#include "engine/dsp/color/tubeeq.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/util/numerics.h"
#include "engine/util/sound_limits.h"

namespace hm {
namespace {

constexpr float kLowHz[] = {20, 30, 60, 100};
constexpr float kHighHz[] = {3000, 4000, 5000, 8000, 10000, 12000, 16000};
constexpr float kHighCutHz[] = {5000, 10000, 20000};

// An enum value rounded half away from zero, negative or NaN as 0, capped at the table's end.
template <std::size_t N>
float step_hz(const ParamMap& map, std::string_view name, double fallback, const float (&table)[N]) {
  // With low_freq, 1.5 rounds to index 2 and gives 60 Hz, while 9 is capped at index 3 and gives
  // 100 Hz.
  const float r = round_half_away(param_f32(map, name, fallback));
  const std::size_t i = std::min(saturating_cast<std::size_t>(r), N - 1);
  return table[i];
}

}  // namespace

TubeEqSettings TubeEqSettings::from_params(const ParamMap& map) {
  // Positional initialization: the order must match the field order of TubeEqSettings. Only the
  // width is clamped here; the dB values pass through as given.
  return {step_hz(map, "low_freq", 2, kLowHz),
          param_f32(map, "low_boost_db", 3),
          param_f32(map, "low_atten_db", 2),
          step_hz(map, "high_freq", 4, kHighHz),
          param_f32(map, "high_boost_db", 2),
          clamp_to(param_f32(map, "high_bw", 0.6), 0.0f, 1.0f),
          step_hz(map, "high_atten_freq", 2, kHighCutHz),
          param_f32(map, "high_atten_db", 0)};
}

TubeEq::TubeEq() : meters_(TapSet::make(0, 2)) {
  for (auto& channel : sections_)
    for (auto& s : channel) s.coeffs = {0, 0, 0, 0, 0};
  // NaN marks that nothing has been designed yet; apply_params tests for it and update_filters
  // relies on it.
  designed_.fill(std::numeric_limits<float>::quiet_NaN());
}

void TubeEq::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  // Filter controls step once per 32-frame chunk, drive and output every frame.
  const float chunk_coef = 1.0f - std::exp(-1.0f / (0.025f * sample_rate / 32.0f));
  // At 48 kHz the filter glide has a time constant of 25 ms, or 37.5 chunks, giving a coefficient
  // near 0.026. Drive and output use 20 ms, or 960 frames, giving about 0.00104.
  const float frame_coef = 1.0f - std::exp(-1.0f / (0.02f * sample_rate));
  for (std::size_t c = 0; c < kControls; ++c) controls_[c].coef = c < kFilterControls ? chunk_coef : frame_coef;
  // The DC blocker depends on the sample rate alone, so it is designed here and left out of
  // update_filters.
  for (auto& channel : sections_)
    channel[kDcBlock].coeffs = biquad_design(BiquadKind::HighPass, sample_rate, 5.0f, 0.707f, 0.0f);
  meters_.prepare(sample_rate);
  // Forced, because a new sample rate invalidates the coefficients even when no control has moved.
  update_filters(true);
}

void TubeEq::apply_params(const ParamMap& params) {
  const TubeEqSettings s = TubeEqSettings::from_params(params);
  // The order must follow the Control enum. Frequencies are stored as log2 so that they glide
  // evenly in pitch: halfway from 5 kHz to 20 kHz is 10 kHz, not 12.5 kHz.
  const float filter_targets[kFilterControls] = {std::log2(s.low_hz),  s.low_boost_db, s.low_cut_db,
                                                 std::log2(s.high_hz), s.high_boost_db, s.high_width,
                                                 std::log2(s.high_cut_hz), s.high_cut_db};
  for (std::size_t c = 0; c < kFilterControls; ++c) controls_[c].set_target(filter_targets[c]);
  controls_[kDrive].set_target(clamp_to(param_f32(params, "drive", 0.25), 0.0f, 1.0f));
  controls_[kOutput].set_target(db_to_gain(param_f32(params, "output_db", 0)));
  // While no design exists the controls jump straight to their targets instead of gliding there
  // from their initial values. Later calls only move the targets, and process does the rest.
  if (std::isnan(designed_[0])) {
    for (std::size_t c = 0; c < kFilterControls; ++c) controls_[c].snap();
    update_filters(true);
  }
}

void TubeEq::update_filters(bool force) {
  bool moved = force;
  // Compares with the last designed value, not the previous step, so a glide too slow to pass 1e-5
  // in one step still triggers a redesign once its small steps add up.
  for (std::size_t c = 0; c < kFilterControls; ++c) {
    controls_[c].step();
    // A NaN designed value never compares close, so the first design always happens.
    moved |= !(std::fabs(controls_[c].value - designed_[c]) < 1e-5f);
  }
  if (!moved) return;
  for (std::size_t c = 0; c < kFilterControls; ++c) designed_[c] = controls_[c].value;
  const float f_low = std::exp2(designed_[kLowFreq]);
  const float f_high = std::exp2(designed_[kHighFreq]);
  const float f_cut = std::exp2(designed_[kHighCutFreq]);
  const float rate = sample_rate_;
  // The two low shelves sit apart on purpose: at 60 Hz the boost is centred on 96 Hz and the cut
  // on 240 Hz. The cut is scaled by 0.6, so a setting of 10 gives -6 dB.
  const BiquadCoeffs low_boost = biquad_design(BiquadKind::LowShelf, rate, 1.6f * f_low, 1.1f, designed_[kLowBoostDb]);
  const BiquadCoeffs low_cut = biquad_design(BiquadKind::LowShelf, rate, 4.0f * f_low, 0.9f, -0.6f * designed_[kLowCutDb]);
  // Width maps exponentially to the bell's Q: 0 gives 2.4, the default 0.6 about 0.83, and 1 about
  // 0.41.
  const BiquadCoeffs bell = biquad_design(BiquadKind::Peak, rate, f_high, 2.4f * std::pow(0.17f, designed_[kHighWidth]),
                                          designed_[kHighBoostDb]);
  const BiquadCoeffs high_cut = biquad_design(BiquadKind::HighShelf, rate, f_cut, 0.55f, -designed_[kHighCutDb]);
  for (auto& channel : sections_) {
    channel[kLowBoostShelf].coeffs = low_boost;
    channel[kLowCutShelf].coeffs = low_cut;
    channel[kHighBell].coeffs = bell;
    channel[kHighCutShelf].coeffs = high_cut;
  }
}

void TubeEq::process(std::span<float> left, std::span<float> right, const ProcessContext&) {
  const std::size_t n = std::min(left.size(), right.size());
  TapSet& set = meters_.set();
  float tube_peak = 0.0f, out_peak = 0.0f;
  // Chunks restart with each block: 100 frames make chunks of 32, 32, 32 and 4, with four glide
  // steps.
  for (std::size_t start = 0; start < n; start += 32) {
    update_filters(false);
    const std::size_t end = std::min(n, start + 32);
    for (std::size_t i = start; i < end; ++i) {
      const float d = controls_[kDrive].step();
      const float g = controls_[kOutput].step();
      // The input tap must be written before left and right are overwritten below.
      set.taps[0].write((left[i] + right[i]) * 0.5f);
      float h[2];
      float out[2];
      const float in[2] = {left[i], right[i]};
      for (std::size_t ch = 0; ch < 2; ++ch) {
        auto& s = sections_[ch];
        // The tiny offset keeps the recursive filter states from decaying into slow denormal
        // numbers during silence.
        const float y = s[kHighCutShelf].process(
            s[kHighBell].process(s[kLowCutShelf].process(s[kLowBoostShelf].process(in[ch] + 1e-20f))));
        // Only the polynomial sees the clamped value; y itself goes on unlimited. This bounds the
        // added term to about 0.66 at full drive.
        const float m = clamp_to(y, -1.5f, 1.5f);
        // The square term makes the even harmonics and also a DC offset, which is why the DC
        // blocker follows. At drive 0.25, m = 1 gives 0.0425 and m = -1 gives 0.0675.
        h[ch] = 0.22f * d * m * m - 0.05f * d * m * m * m;
        out[ch] = s[kDcBlock].process(y + h[ch]) * g;
      }
      left[i] = out[0];
      right[i] = out[1];
      set.taps[1].write((out[0] + out[1]) * 0.5f);
      out_peak = nan_max(out_peak, nan_max(std::fabs(out[0]), std::fabs(out[1])));
      tube_peak = nan_max(tube_peak, nan_max(std::fabs(h[0]), std::fabs(h[1])));
    }
  }
  set.set_value(0, tube_peak);
  set.set_value(1, out_peak);
  if (runaway_output(left, right)) reset();  // what absurd input left in the filters
}

// Clears the filter memory only; control glides and designed_ carry on from where they are.
void TubeEq::reset() {
  for (auto& channel : sections_)
    for (auto& s : channel) s.clear();
}

}  // namespace hm
