#include "engine/dsp/filters/oversampler.h"

#include <algorithm>

namespace hm {

namespace {
// Pole-pair Qs 1 / (2 cos theta) of a 12th-order Butterworth, highest first.
constexpr std::array<float, 6> kButterworthQ{3.8306487f, 1.3065629f, 0.8213397f,
                                             0.6302362f, 0.5411961f, 0.5043145f};
}  // namespace

void Oversampler::set(float sample_rate, unsigned factor) {
  const unsigned f = factor == 0 ? 1u : std::min(factor, 4u);
  if (f == factor_ && sample_rate == sample_rate_) return;
  factor_ = f;
  sample_rate_ = sample_rate;
  const float cutoff = std::min(0.45f * sample_rate, 22000.0f);
  const float design_rate = static_cast<float>(f) * sample_rate;
  for (std::size_t i = 0; i < up_.size(); ++i) {
    up_[i].coeffs = biquad_design(BiquadKind::LowPass, design_rate, cutoff, kButterworthQ[i], 0.0f);
    down_[i].coeffs = up_[i].coeffs;
    up_[i].clear();
    down_[i].clear();
  }
}

namespace {

// The six sections of one chain of both channels, loaded for a run and stored after it.
struct ChainLanes {
  std::array<BiquadLanes, 6> s;

  ChainLanes(const std::array<Biquad, 6>& left, const std::array<Biquad, 6>& right) {
    for (std::size_t i = 0; i < 6; ++i) s[i] = BiquadLanes::load(left[i], right[i]);
  }
  void store(std::array<Biquad, 6>& left, std::array<Biquad, 6>& right) const {
    for (std::size_t i = 0; i < 6; ++i) s[i].store(left[i], right[i]);
  }
  StereoLanes process(StereoLanes v) {
#pragma GCC unroll 6
    for (std::size_t i = 0; i < 6; ++i) v = s[i].process(v);
    return v;
  }
};

}  // namespace

void Oversampler::up_pair(Oversampler& left, Oversampler& right, const float* xl, const float* xr,
                          std::size_t frames, StereoLanes* out) {
  const unsigned f = left.factor_;
  if (f < 2) {
    for (std::size_t i = 0; i < frames; ++i) out[i] = StereoLanes{xl[i], xr[i], 0, 0};
    return;
  }
  ChainLanes chain(left.up_, right.up_);
  const float gain = static_cast<float>(f);
  const StereoLanes tiny = StereoLanes{} + 1e-20f;
  for (std::size_t i = 0; i < frames; ++i) {
    *out++ = chain.process(StereoLanes{xl[i] * gain, xr[i] * gain, 0, 0} + tiny);
    for (unsigned k = 1; k < f; ++k) *out++ = chain.process(StereoLanes{} + tiny);
  }
  chain.store(left.up_, right.up_);
}

void Oversampler::down_pair(Oversampler& left, Oversampler& right, StereoLanes* io, std::size_t n) {
  if (left.factor_ < 2) return;
  ChainLanes chain(left.down_, right.down_);
  const StereoLanes tiny = StereoLanes{} + 1e-20f;
  for (std::size_t i = 0; i < n; ++i) io[i] = chain.process(io[i] + tiny);
  chain.store(left.down_, right.down_);
}

}  // namespace hm
