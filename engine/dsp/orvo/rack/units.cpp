#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/dsp/orvo/rack/units.h"
#include "engine/util/numerics.h"

namespace hm {

std::size_t rack_delay_length(double seconds, float sample_rate) {
  const auto span = saturating_cast<std::size_t>(seconds * static_cast<double>(sample_rate));
  return std::bit_ceil(span + 8);
}

void DelayLinesUnit::prepare(float sample_rate) {
  rate_ = sample_rate;
  const std::size_t len = rack_delay_length(seconds_, sample_rate);
  for (auto& m : memory_) m.assign(len, 0.0f);
  write_ = 0;
}

void DelayLinesUnit::reset() {
  for (auto& m : memory_) std::fill(m.begin(), m.end(), 0.0f);
}

void DelayUnit::prepare(float sample_rate) {
  DelayLinesUnit::prepare(sample_rate);
  constexpr std::array<double, 4> at48k = {347.0, 389.0, 113.0, 131.0};
  for (std::size_t i = 0; i < diffusion_.size(); ++i) {
    diffusion_[i].assign(saturating_cast<std::size_t>(at48k[i] * sample_rate / 48000.0), 0.0f);
  }
}

void DelayUnit::reset() {
  DelayLinesUnit::reset();
  for (auto& d : diffusion_) std::fill(d.begin(), d.end(), 0.0f);
}

void CompUnit::prepare(float sample_rate) {
  rate_ = sample_rate;
  decimation_ = std::max(round_to<std::uint32_t>(sample_rate / 120.0f), std::uint32_t{1});
}

}  // namespace hm
