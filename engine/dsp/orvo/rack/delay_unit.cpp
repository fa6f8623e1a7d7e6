#include "engine/dsp/orvo/rack/delay_unit.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/orvo/rack/units.h"
#include "engine/util/numerics.h"

namespace hm {

void DelayUnit::prepare(float sample_rate) {
  rate_ = sample_rate;
  const std::size_t len = rack_delay_length(4.1, sample_rate);
  for (auto& line : lines_) std::vector<float>(len, 0.0f).swap(line);
  constexpr std::array<double, 4> at48k = {347.0, 389.0, 113.0, 131.0};
  for (std::size_t i = 0; i < diffusion_.size(); ++i) {
    const auto n = saturating_cast<std::size_t>(at48k[i] * sample_rate / 48000.0);
    std::vector<float>(n, 0.0f).swap(diffusion_[i]);
  }
  diffusion_at_.fill(0);
  for (Biquad& f : filters_) f = Biquad{};
  write_ = 0;
  low_cut_ = high_cut_ = 0.0f;
  delay_ = duck_ = 0.0f;
}

void DelayUnit::reset() {
  for (auto& line : lines_) std::fill(line.begin(), line.end(), 0.0f);
  for (auto& d : diffusion_) std::fill(d.begin(), d.end(), 0.0f);
  for (Biquad& f : filters_) f.clear();
  delay_ = duck_ = 0.0f;
}

void DelayUnit::process(std::span<const float>, std::span<float>, std::span<float>, const FxUnitContext&) {}

}  // namespace hm
