#include "engine/dsp/color/saturator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/util/numerics.h"
#include "engine/util/sound_limits.h"

namespace hm {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::size_t kChunk = 32;

// |v| into the running peak of each lane; a NaN leaves the peak as it was.
inline StereoLanes peak_of(StereoLanes peak, StereoLanes v) {
  const StereoLanes a = v < 0.0f ? -v : v;
  return ((peak > a) | (a != a)) ? peak : a;
}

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
  if (runaway_output(left, right)) reset();  // what absurd input left in the filters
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

  // The per-frame controls first, stepped in frame order; the filters then run stage by stage
  // over the chunk with both channels side by side.
  float drive[kChunk], comp[kChunk], mix[kChunk], output[kChunk], xf[kChunk];
  for (std::size_t i = 0; i < frames; ++i) {
    drive[i] = controls_[kDrive].step();
    comp[i] = controls_[kCompensation].step();
    mix[i] = controls_[kMix].step();
    output[i] = controls_[kOutput].step();
    xf[i] = crossfade_;
    if (crossfade_ > 0.0f) crossfade_ = std::max(crossfade_ - crossfade_step_, 0.0f);
  }
  Oversampler& os_left = channels_[0].oversampler;
  Oversampler& os_right = channels_[1].oversampler;
  const unsigned factor = std::max(os_left.factor(), 1u);
  StereoLanes work[kChunk * 4];
  Oversampler::up_pair(os_left, os_right, left, right, frames, work);

  auto& l = channels_[0].sections;
  auto& r = channels_[1].sections;
  auto lanes = [&](std::size_t s) { return BiquadLanes::load(l[s], r[s]); };
  const std::size_t subs = frames * factor;

  // Into the curve: the driven signal (through the mode's pre-filter), both channels
  // interleaved in one run so that the curve stage is one plain loop.
  float v[kChunk * 8], y[kChunk * 8];
  BiquadLanes pre = lanes(S::kModePre);
  StereoLanes curve_peak{};
  for (std::size_t i = 0, at = 0; i < frames; ++i)
    for (unsigned k = 0; k < factor; ++k, ++at) {
      StereoLanes d = work[at] * drive[i];
      if (mode_filters) d = pre.process(d);
      v[2 * at] = d[0];
      v[2 * at + 1] = d[1];
      curve_peak = peak_of(curve_peak, d);
    }
  pre.store(l[S::kModePre], r[S::kModePre]);
  saturation_curve_block(mode_, v, y, 2 * subs);
  if (xf[0] > 0.0f) {  // the fade only ever falls, so the chunk's first frame tells
    saturation_curve_block(previous_mode_, v, v, 2 * subs);
    for (std::size_t j = 0; j < 2 * subs; ++j) {
      const float w = xf[j / (2 * factor)];
      y[j] = y[j] * (1.0f - w) + v[j] * w;
    }
  }

  BiquadLanes post = lanes(S::kModePost), bump = lanes(S::kModeBump), cut = lanes(S::kLowCut);
  BiquadLanes tilt_low = lanes(S::kTiltLow), tilt_high = lanes(S::kTiltHigh), top = lanes(S::kTone);
  for (std::size_t i = 0, at = 0; i < frames; ++i)
    for (unsigned k = 0; k < factor; ++k, ++at) {
      StereoLanes c{y[2 * at], y[2 * at + 1], 0, 0};
      if (mode_filters) c = bump.process(post.process(c));
      if (low_cut) c = cut.process(c);
      if (tilt) c = tilt_high.process(tilt_low.process(c));
      if (tone) c = top.process(c);
      // The dry part is the oversampled input, so dry and wet stay time-aligned.
      work[at] = c * comp[i] * mix[i] + work[at] * (1.0f - mix[i]);
    }
  post.store(l[S::kModePost], r[S::kModePost]);
  bump.store(l[S::kModeBump], r[S::kModeBump]);
  cut.store(l[S::kLowCut], r[S::kLowCut]);
  tilt_low.store(l[S::kTiltLow], r[S::kTiltLow]);
  tilt_high.store(l[S::kTiltHigh], r[S::kTiltHigh]);
  top.store(l[S::kTone], r[S::kTone]);
  Oversampler::down_pair(os_left, os_right, work, frames * factor);

  // Sub-sample 0 of each frame is the frame's result; the others only fed the filters.
  BiquadLanes dc = lanes(S::kDcBlock);
  TapSet& set = meters_.set();
  StereoLanes in_peak{}, out_peak{};
  for (std::size_t i = 0; i < frames; ++i) {
    StereoLanes kept = work[i * factor];
    if (dc_block) kept = dc.process(kept);
    kept *= output[i];
    in_peak = peak_of(in_peak, StereoLanes{left[i], right[i], 0, 0});
    out_peak = peak_of(out_peak, kept);
    left[i] = kept[0];
    right[i] = kept[1];
    set.taps[0].write((kept[0] + kept[1]) * 0.5f);
  }
  dc.store(l[S::kDcBlock], r[S::kDcBlock]);
  peaks[0] = nan_max(peaks[0], nan_max(in_peak[0], in_peak[1]));
  peaks[1] = nan_max(peaks[1], nan_max(out_peak[0], out_peak[1]));
  peaks[2] = nan_max(peaks[2], nan_max(curve_peak[0], curve_peak[1]));
}

void Saturator::reset() {
  for (auto& c : channels_) {
    c.oversampler.clear();
    for (auto& s : c.sections) s.clear();
  }
  crossfade_ = 0.0f;
}

}  // namespace hm
