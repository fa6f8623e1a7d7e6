/*
 * Sizes and clears the delay memories for units built on DelayLinesUnit; prepare allocates them
 * and restarts the write index, so it comes before any use of the memory, while reset zeroes them
 * in place.
 */
#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/dsp/orvo/rack/units.h"
#include "engine/util/numerics.h"

namespace hm {

std::size_t rack_delay_length(double seconds, float sample_rate) {
  const auto span = saturating_cast<std::size_t>(seconds * static_cast<double>(sample_rate));
  // One second at 48000 Hz gives 48008, which rounds up to 65536 samples.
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

}  // namespace hm
