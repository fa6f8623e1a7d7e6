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

}  // namespace hm
