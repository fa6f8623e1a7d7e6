#include "engine/dsp/color/saturator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/util/numerics.h"

namespace hm {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::size_t kChunk = 32;

// An identity section with a silent state does nothing, so it can be left out of the path; one
// that was just switched to identity still plays out what it holds.
bool sections_live(const std::array<SaturatorChannel, 2>& channels, std::size_t first, std::size_t last) {
  for (const auto& c : channels)
    for (std::size_t s = first; s <= last; ++s)
      if (c.sections[s].z1 != 0.0f || c.sections[s].z2 != 0.0f) return true;
  return false;
}

}  // namespace

Saturator::Saturator() : meters_(TapSet::make(0, 1)), last_tilt_(kNaN), last_low_cut_(kNaN), last_tone_(kNaN) {}

void Saturator::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  for (auto& c : channels_) c.oversampler.set(sample_rate, factor_);
  const float frame_coef = 1.0f - std::exp(-1.0f / (0.015f * sample_rate));
  const float chunk_coef = 1.0f - std::exp(-32.0f / (0.02f * sample_rate));
  for (Control c : {kDrive, kCompensation, kMix, kOutput}) controls_[c].coef = frame_coef;
  for (Control c : {kTilt, kLowCutHz, kToneHz}) controls_[c].coef = chunk_coef;
  crossfade_step_ = 1.0f / (0.012f * sample_rate);
  meters_.prepare(sample_rate);
  design_mode_filters();
  update_tone_filters(true);
}

void Saturator::apply_params(const ParamMap& params) {
  // Without these names the saturator falls back to soft and no auto gain, not to the catalog.
  const std::uint8_t mode =
      static_cast<std::uint8_t>(clamp_to(round_to<int>(param_f32(params, "mode", 0)), 0, 8));
  const bool auto_gain = param_f32(params, "auto_gain", 0) > 0.5f;
  const bool punish = param_or(params, "punish", 0) > 0.5;
  const unsigned factor = param_or(params, "oversample", 0) > 0.5 ? 4u : 2u;
  const float drive_db = param_f32(params, "drive_db", 6);
  const float g = db_to_gain(drive_db + (punish ? 18.0f : 0.0f));

  const bool was_applied = applied_;
  applied_ = true;
  const bool factor_changed = factor != factor_;
  if (factor_changed) {
    factor_ = factor;
    for (auto& c : channels_) c.oversampler.set(sample_rate_, factor_);
    last_tilt_ = last_low_cut_ = last_tone_ = kNaN;  // tone filters follow the new rate
  }
  if (mode != mode_) {
    previous_mode_ = mode_;
    mode_ = mode;
    crossfade_ = was_applied ? 1.0f : 0.0f;
    design_mode_filters();
  } else if (!was_applied || factor_changed) {
    design_mode_filters();
  }

  controls_[kDrive].set_target(g);
  controls_[kCompensation].set_target(auto_gain_compensation(mode_, g, auto_gain));
  controls_[kMix].set_target(clamp_to(param_f32(params, "mix", 1), 0.0f, 1.0f));
  controls_[kOutput].set_target(db_to_gain(param_f32(params, "output_db", 0)));
  controls_[kTilt].set_target(param_f32(params, "tilt_db", 0));
  controls_[kLowCutHz].set_target(std::log2(nan_max(param_f32(params, "low_cut_hz", 20), 20.0f)));
  controls_[kToneHz].set_target(std::log2(clamp_to(param_f32(params, "tone_hz", 20000), 100.0f, 22000.0f)));

  if (was_applied) {
    if (std::isnan(last_tilt_)) update_tone_filters(true);
    return;  // otherwise the tone controls glide while processing
  }
  for (Control c : {kTilt, kLowCutHz, kToneHz}) controls_[c].snap();
  update_tone_filters(true);
}

void Saturator::design_mode_filters() {
  const float os_rate = static_cast<float>(factor_) * sample_rate_;
  BiquadCoeffs pre{}, post{}, bump{}, dc{};
  if (mode_ == static_cast<std::uint8_t>(SaturationMode::Console)) {
    // The lows meet the curve 5 dB hotter and are given back after it.
    pre = biquad_design(BiquadKind::LowShelf, os_rate, 120.0f, 0.6f, 5.0f);
    post = biquad_design(BiquadKind::LowShelf, os_rate, 120.0f, 0.6f, -5.0f);
  } else if (mode_ == static_cast<std::uint8_t>(SaturationMode::Tape)) {
    pre = biquad_design(BiquadKind::HighShelf, os_rate, 4000.0f, 0.6f, 5.0f);
    post = biquad_design(BiquadKind::HighShelf, os_rate, 4000.0f, 0.6f, -5.0f);
    bump = biquad_design(BiquadKind::Peak, os_rate, 75.0f, 1.1f, 1.5f);
  }
  // The biased curves (tube preamp onwards) leave an offset for the host-rate DC blocker.
  if (mode_ >= static_cast<std::uint8_t>(SaturationMode::TubePreamp))
    dc = biquad_design(BiquadKind::HighPass, sample_rate_, 8.0f, 0.707f, 0.0f);
  for (auto& c : channels_) {
    c.sections[SaturatorChannel::kModePre].coeffs = pre;
    c.sections[SaturatorChannel::kModePost].coeffs = post;
    c.sections[SaturatorChannel::kModeBump].coeffs = bump;
    c.sections[SaturatorChannel::kDcBlock].coeffs = dc;
  }
}

void Saturator::update_tone_filters(bool force) {
  const float tilt = controls_[kTilt].step();
  const float low_cut = controls_[kLowCutHz].step();
  const float tone = controls_[kToneHz].step();
  // A NaN last value never compares below, so it always redesigns.
  if (!force && std::fabs(tilt - last_tilt_) < 1e-5f && std::fabs(low_cut - last_low_cut_) < 1e-5f &&
      std::fabs(tone - last_tone_) < 1e-5f)
    return;
  last_tilt_ = tilt;
  last_low_cut_ = low_cut;
  last_tone_ = tone;
  const float lc_hz = std::exp2(low_cut);
  low_cut_active_ = lc_hz > 20.5f;
  const float os_rate = static_cast<float>(factor_) * sample_rate_;
  const BiquadCoeffs tilt_low = biquad_design(BiquadKind::LowShelf, os_rate, 700.0f, 0.5f, -tilt / 2.0f);
  const BiquadCoeffs tilt_high = biquad_design(BiquadKind::HighShelf, os_rate, 700.0f, 0.5f, tilt / 2.0f);
  const BiquadCoeffs cut = biquad_design(BiquadKind::HighPass, os_rate, lc_hz, 0.707f, 0.0f);
  const BiquadCoeffs top = biquad_design(BiquadKind::LowPass, os_rate, std::exp2(tone), 0.707f, 0.0f);
  for (auto& c : channels_) {
    c.sections[SaturatorChannel::kTiltLow].coeffs = tilt_low;
    c.sections[SaturatorChannel::kTiltHigh].coeffs = tilt_high;
    c.sections[SaturatorChannel::kLowCut].coeffs = cut;
    c.sections[SaturatorChannel::kTone].coeffs = top;
  }
}

void Saturator::process(std::span<float> left, std::span<float> right, const ProcessContext&) {
  const std::size_t n = std::min(left.size(), right.size());
  float peaks[3] = {0.0f, 0.0f, 0.0f};  // input, output, into the curve
  for (std::size_t start = 0; start < n; start += kChunk) {
    update_tone_filters(false);
    process_chunk(left.data() + start, right.data() + start, std::min(kChunk, n - start), peaks);
  }
  TapSet& set = meters_.set();
  set.set_value(kInputPeak, peaks[0]);
  set.set_value(kOutputPeak, peaks[1]);
  set.set_value(kCurvePeak, peaks[2]);
  set.set_value(kAutoGainDb, 20.0f * std::log10(nan_max(controls_[kCompensation].value, 1e-6f)));
}

void Saturator::process_chunk(float* left, float* right, std::size_t frames, float peaks[3]) {
  using S = SaturatorChannel;
  const bool low_cut = low_cut_active_;
  const bool tilt = std::fabs(last_tilt_) > 0.01f;
  const bool tone = last_tone_ < 14.28048f;  // below about 19900 Hz
  const bool mode_filters = mode_ == static_cast<std::uint8_t>(SaturationMode::Console) ||
                            mode_ == static_cast<std::uint8_t>(SaturationMode::Tape) ||
                            sections_live(channels_, S::kModePre, S::kModeBump);
  const bool dc_block = mode_ >= static_cast<std::uint8_t>(SaturationMode::TubePreamp) ||
                        sections_live(channels_, S::kDcBlock, S::kDcBlock);
  const unsigned factor = factor_;
  TapSet& set = meters_.set();
  float in_peak = peaks[0], out_peak = peaks[1], curve_peak = peaks[2];
  for (std::size_t i = 0; i < frames; ++i) {
    const float drive = controls_[kDrive].step();
    const float comp = controls_[kCompensation].step();
    const float mix = controls_[kMix].step();
    const float output = controls_[kOutput].step();
    const float xf = crossfade_;
    if (crossfade_ > 0.0f) crossfade_ = std::max(crossfade_ - crossfade_step_, 0.0f);
    const float dry = 1.0f - mix;
    float* io[2] = {left + i, right + i};
    for (std::size_t ch = 0; ch < 2; ++ch) {
      SaturatorChannel& c = channels_[ch];
      auto& sec = c.sections;
      const float x = *io[ch];
      float kept = 0.0f;
      for (unsigned s = 0; s < factor; ++s) {
        const float up = c.oversampler.filter_up(x, s != 0);
        float v = drive * up;
        if (mode_filters) v = sec[S::kModePre].process(v);
        curve_peak = nan_max(curve_peak, std::fabs(v));
        float y = saturation_curve(mode_, v);
        if (xf > 0.0f) y = y * (1.0f - xf) + saturation_curve(previous_mode_, v) * xf;
        if (mode_filters) y = sec[S::kModeBump].process(sec[S::kModePost].process(y));
        if (low_cut) y = sec[S::kLowCut].process(y);
        if (tilt) y = sec[S::kTiltHigh].process(sec[S::kTiltLow].process(y));
        if (tone) y = sec[S::kTone].process(y);
        const float m = c.oversampler.filter_down(y * comp * mix + up * dry);
        if (s == 0) kept = m;
      }
      if (dc_block) kept = sec[S::kDcBlock].process(kept);
      const float out = output * kept;
      *io[ch] = out;
      in_peak = nan_max(in_peak, std::fabs(x));
      out_peak = nan_max(out_peak, std::fabs(out));
    }
    set.taps[0].write((left[i] + right[i]) * 0.5f);
  }
  peaks[0] = in_peak;
  peaks[1] = out_peak;
  peaks[2] = curve_peak;
}

void Saturator::reset() {
  for (auto& c : channels_) {
    c.oversampler.clear();
    for (auto& s : c.sections) s.clear();
  }
  crossfade_ = 0.0f;
}

}  // namespace hm
