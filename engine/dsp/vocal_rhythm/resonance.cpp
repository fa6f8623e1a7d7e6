#include "engine/dsp/vocal_rhythm/resonance.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "engine/dsp/vocal_rhythm/rows.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

constexpr float kPowerFloor = 1e-24f;

// One-pole coefficient per frame for a time constant in ms, floored at 0.1 ms.
float frame_coef(float ms, float frame_rate) {
  return 1.0f - std::exp(-1.0f / (std::max(ms, 0.1f) * 0.001f * frame_rate));
}

// Narrowed to 32 bits, then limited; a value that is not a number takes the lower limit.
float limited(double value, float lo, float hi) {
  const float v = static_cast<float>(value);
  return nan_min(nan_max(v, lo), hi);
}

}  // namespace

SothrenDevice::SothrenDevice() : taps_(TapSet::make(0, 3).shared()) {
  prepare(48000.0f, 1024);
  // The entry is this module's own row, so the device needs no catalog lookup to find it.
  apply_params(default_param_map(resonance_info.params));
}

DeviceBox SothrenDevice::create() { return std::make_unique<SothrenDevice>(); }

std::vector<SothrenDevice::Band> build_display_bands(float nyquist, std::size_t n, float rate, std::size_t bins) {
  std::vector<SothrenDevice::Band> bands(SothrenDevice::kDisplayBands);
  const float top = static_cast<float>(bins - 1);
  const float span = nyquist / 20.0f;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const float fi = static_cast<float>(i);
    const float t0 = std::max(fi - 0.5f, 0.0f) / 127.0f;
    const float t1 = std::min(fi + 0.5f, 127.0f) / 127.0f;
    const float f0 = 20.0f * std::pow(span, t0);
    const float f1 = 20.0f * std::pow(span, t1);
    const float nf = static_cast<float>(n);
    const float first = std::min(round_half_away(f0 * nf / rate), top);
    const float last = std::min(std::max(round_half_away(f1 * nf / rate), first), top);
    bands[i] = {saturating_cast<std::uint16_t>(first), saturating_cast<std::uint16_t>(last)};
  }
  return bands;
}

void SothrenDevice::prepare(float sample_rate, std::size_t) {
  s_.sample_rate = sample_rate;
  frame_size_ = sample_rate > 60000.0f ? 2048 : 1024;
  hop_ = frame_size_ / 4;
  const std::size_t n = frame_size_, b = bins();

  fft_forward_ = FftPlan::complex(n, FftDirection::forward);
  fft_inverse_ = FftPlan::complex(n, FftDirection::inverse);

  window_.resize(n);
  for (std::size_t i = 0; i < n; ++i)  // periodic Hann: its squares overlap-add flat at hop N / 4
    window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                         static_cast<double>(n)));
  for (int c = 0; c < 2; ++c) {
    input_[c].assign(2 * n, 0.0f);
    ready_[c].assign(n, 0.0f);
    overlap_[c].assign(2 * n, 0.0f);
    power_[c].assign(b, kPowerFloor);
    reduction_db_[c].assign(b, 0.0f);
    gain_[c].assign(b, 1.0f);
  }
  frame_.assign(n, Complex{});
  spectrum_.assign(n, Complex{});
  mirror_.assign(b, Complex{});
  for (auto* row : {&average_db_, &envelope_db_, &target_db_, &spread_db_}) row->assign(b, 0.0f);
  prefix_.assign(b + 1 + kPrefixSlack, 0.0f);
  // Every dip the spreading may use, both sides of its centre: width c spans c^2 - 1 .. c^2 + 2c - 1.
  dips_.assign(kMaxCutWidth * (kMaxCutWidth + 2), 0.0f);
  for (std::size_t c = 1; c <= kMaxCutWidth; ++c) {
    float* centre = dips_.data() + c * c + c - 1;
    const float div = static_cast<float>(c + 1);
    for (std::size_t o = 0; o <= c; ++o) {
      const float d = static_cast<float>(o) / div;
      centre[o] = 1.0f - d * d;
      centre[-static_cast<std::ptrdiff_t>(o)] = centre[o];
    }
  }

  focus_weight_.assign(b, 1.0f);
  cut_width_.assign(b, 1);
  smooth_width_.resize(b);
  for (std::size_t k = 0; k < b; ++k) {
    const float w = round_half_away(static_cast<float>(k) * 0.41421354f);
    smooth_width_[k] = static_cast<std::uint16_t>(std::clamp(w, 4.0f, 400.0f));
  }
  plan_windows();
  display_bands_ = build_display_bands(sample_rate * 0.5f, n, sample_rate, b);

  taps_->points_per_second.store(sample_rate / static_cast<float>(hop_), std::memory_order_relaxed);
  taps_->sample_rate.store(sample_rate, std::memory_order_relaxed);
  taps_->set_value(1, sample_rate * 0.5f);
  taps_->set_value(2, static_cast<float>(n));

  s_.out_gain_coef = 1.0f - std::exp(-1.0f / std::max(sample_rate * 0.02f, 1.0f));
  update_time_coefs();
  compute_band_tables();
  reset();
}

void SothrenDevice::update_time_coefs() {
  const float frame_rate = s_.sample_rate / static_cast<float>(std::max<std::size_t>(hop_, 1));
  s_.attack_coef = frame_coef(s_.attack_ms, frame_rate);
  s_.release_coef = frame_coef(s_.release_ms, frame_rate);
  s_.power_coef = 1.0f - std::exp(-1.0f / (0.04f * frame_rate));
}

void SothrenDevice::apply_params(const ParamMap& m) {
  // One walk over the map: hosts automate a parameter in every block, and the device takes
  // the whole map each time (it refuses single values).
  double sharpness = 0.6, low = 200, high = 16000, depth = 6, selectivity = 0.5, stereo = 0, delta = 0, mix = 1,
         output_db = 0, attack = 5, release = 120;
  for (const auto& [key, value] : m) {
    const std::string_view name = key;
    if (name == "sharpness") sharpness = value;
    else if (name == "low_hz") low = value;
    else if (name == "high_hz") high = value;
    else if (name == "depth_db") depth = value;
    else if (name == "selectivity") selectivity = value;
    else if (name == "stereo") stereo = value;
    else if (name == "delta") delta = value;
    else if (name == "mix") mix = value;
    else if (name == "output_db") output_db = value;
    else if (name == "attack_ms") attack = value;
    else if (name == "release_ms") release = value;
  }
  const float old_sharpness = s_.sharpness, old_low = s_.low_hz, old_high = s_.high_hz;
  const float old_attack = s_.attack_ms, old_release = s_.release_ms;
  s_.sharpness = limited(sharpness, 0.0f, 1.0f);
  s_.low_hz = limited(low, 20.0f, 20000.0f);
  s_.high_hz = limited(high, 20.0f, 20000.0f);
  s_.depth_db = limited(depth, 0.0f, 30.0f);
  s_.threshold_db = 1.0f + 8.0f * limited(selectivity, 0.0f, 1.0f);
  s_.stereo = saturating_cast<std::uint8_t>(std::clamp(round_half_away(static_cast<float>(stereo)), 0.0f, 3.0f));
  s_.delta = static_cast<float>(delta) > 0.5f;
  s_.mix = limited(mix, 0.0f, 1.0f);
  s_.out_gain_target = db_to_gain(static_cast<float>(output_db));
  s_.attack_ms = static_cast<float>(attack);
  s_.release_ms = static_cast<float>(release);
  // The coefficients follow from the times and the rate alone (prepare sets them for a new rate).
  if (!(s_.attack_ms == old_attack && s_.release_ms == old_release)) update_time_coefs();
  if (std::fabs(s_.sharpness - old_sharpness) > 1e-6f || std::fabs(s_.low_hz - old_low) > 0.001f ||
      std::fabs(s_.high_hz - old_high) > 0.001f)
    compute_band_tables();
}

void SothrenDevice::reset() {
  for (int c = 0; c < 2; ++c) {
    std::fill(input_[c].begin(), input_[c].end(), 0.0f);
    std::fill(ready_[c].begin(), ready_[c].end(), 0.0f);
    std::fill(overlap_[c].begin(), overlap_[c].end(), 0.0f);
    std::fill(power_[c].begin(), power_[c].end(), kPowerFloor);
    std::fill(reduction_db_[c].begin(), reduction_db_[c].end(), 0.0f);
  }
  // The first frame runs once a hop has arrived; until then the output is silence.
  fill_ = frame_size_ - hop_;
  slide_ = 0;
  out_gain_ = s_.out_gain_target;
}

}  // namespace hm
