#include "engine/dsp/builtin/freeverb.h"

#include <algorithm>
#include <cmath>

#include "engine/util/numerics.h"

namespace hm {

Freeverb::Freeverb(TapWriter taps) : taps_(std::move(taps)) {}

void Freeverb::prepare(float sample_rate) {
  sample_rate_ = sample_rate;
  const float scale = sample_rate / 44100.0f;
  for (std::uint32_t side = 0; side < 2; ++side) {
    const std::uint32_t offset = side * kStereoSpread;
    combs_[side] = build_combs(COMB_TUNING, offset, scale);
    allpasses_[side] = build_allpasses(ALLPASS_TUNING, offset, scale);
  }
  const std::size_t ring = saturating_cast<std::size_t>(std::floor(0.25f * sample_rate));
  std::vector<float>(ring, 0.0f).swap(predelay_);
  predelay_pos_ = 0;
  taps_.prepare(sample_rate);
}

void Freeverb::apply_params(const ParamMap& params) {
  size_ = param_f32(params, "size", 0.6);
  damping_ = param_f32(params, "damping", 0.4);
  width_ = param_f32(params, "width", 1.0);
  wet_ = param_f32(params, "mix", 0.2);
  const float ms = param_f32(params, "predelay_ms", 20.0);
  const std::uint64_t p = std::max<std::uint64_t>(1, saturating_cast<std::uint64_t>(ms * 0.001f * sample_rate_));
  const std::uint64_t ring = predelay_.size();
  predelay_samples_ = std::min<std::uint64_t>(p, ring < 3 ? 1 : ring - 1);
  const BiquadCoeffs hp =
      biquad_design(BiquadKind::HighPass, sample_rate_, param_f32(params, "low_cut", 200.0), 0.707f, 0.0f);
  for (Biquad& f : wet_filter_) f.coeffs = hp;
}

namespace {

// One bank: eight combs in parallel on the mono feed, then four allpasses in series.
float run_bank(std::vector<Comb>& combs, std::vector<Allpass>& allpasses, float t, float feedback,
               float damp1, float damp2) {
  float x = 0.0f;
  for (Comb& c : combs) {
    const float a = c.buffer[c.index];
    c.filter_store = a * damp2 + c.filter_store * damp1;
    c.buffer[c.index] = c.filter_store * feedback + t;
    if (++c.index == c.buffer.size()) c.index = 0;
    x += a;
  }
  for (Allpass& ap : allpasses) {
    const float b = ap.buffer[ap.index];
    ap.buffer[ap.index] = x + b * 0.5f;
    x = b - x;
    if (++ap.index == ap.buffer.size()) ap.index = 0;
  }
  return x;
}

}  // namespace

void Freeverb::process(std::span<float> left, std::span<float> right) {
  const std::size_t ring = predelay_.size();
  if (ring == 0 || left.empty()) return;
  const float feedback = size_ * 0.28f + 0.7f;
  const float damp1 = damping_ * 0.4f;
  const float damp2 = 1.0f - damp1;
  const float wet1 = 0.5f + width_ / 2.0f;
  const float wet2 = 0.5f - width_ / 2.0f;
  for (std::size_t i = 0; i < left.size(); ++i) {
    const float l = left[i], r = right[i];
    const float t = predelay_[(predelay_pos_ + ring - predelay_samples_) % ring];
    predelay_[predelay_pos_] = (l + r) * 0.015f;
    if (++predelay_pos_ == ring) predelay_pos_ = 0;
    const float u = wet_filter_[0].process(run_bank(combs_[0], allpasses_[0], t, feedback, damp1, damp2));
    const float v = wet_filter_[1].process(run_bank(combs_[1], allpasses_[1], t, feedback, damp1, damp2));
    const float wet_l = u * wet1 + v * wet2;
    const float wet_r = v * wet1 + u * wet2;
    taps_.push(kInputTap, nan_max(std::abs(l), std::abs(r)));
    taps_.push(kWetTap, 3.0f * nan_max(std::abs(wet_l), std::abs(wet_r)));
    left[i] = wet_l * wet_ * 3.0f + l * (1.0f - wet_);
    right[i] = wet_r * wet_ * 3.0f + r * (1.0f - wet_);
  }
}

void Freeverb::reset() {
  for (auto& bank : combs_) clear_lines(bank);
  for (auto& bank : allpasses_) clear_lines(bank);
  std::fill(predelay_.begin(), predelay_.end(), 0.0f);
  for (Biquad& f : wet_filter_) f.clear();
}

}  // namespace hm
