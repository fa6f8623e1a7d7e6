#include "engine/dsp/orvo/rack/gate_unit.h"

#include <cstdint>

namespace hm {
namespace {

// Step 1 in the top bit.
constexpr std::uint16_t kPatterns[8] = {
    0b1010101010101010,  // eighths
    0b1111111111111111,  // sixteenths
    0b0011001100110011,  // offbeat
    0b1011101110111011,  // gallop
    0b1001001010010010,  // tresillo
    0b1101011011010110,  // syncopated
    0b1011010110100111,  // broken
    0b1110110111101010,  // rolling
};

}  // namespace

void GateUnit::process(std::span<const float> values, std::span<float> left, std::span<float> right,
                       const FxUnitContext& ctx) {
  const double step_beats = rack_cycle_beats(values[0]);
  const std::uint16_t pattern = kPatterns[std::min(saturating_cast<std::size_t>(values[1]), std::size_t{7})];
  const float depth = values[2], smooth = values[3], mix = values[4];
  const double sr = ctx.sample_rate;
  const double beats_per_second = rack_tempo(ctx.ctx.tempo) / 60.0;
  const double b = beats_per_second / sr;
  // Smoothing: 40 % of the step's duration at smooth 1, and never under 1 ms.
  const double tau = step_beats / beats_per_second * smooth * 0.4 + 0.001;
  const float follow = 1.0f - static_cast<float>(std::exp(-1.0 / (tau * sr)));
  const float closed = 1.0f - depth;
  const double per_beat = 1.0 / step_beats;
  double pos = clock_.start(ctx, b);
  float gain = gain_;
  const std::size_t n = std::min(left.size(), right.size());
  for (std::size_t j = 0; j < n; ++j, pos += b) {
    const double s = pos * per_beat;
    const double whole = std::floor(s);
    const std::size_t step = saturating_cast<std::size_t>(whole) & 15u;
    // Each open step closes for its last fifth.
    const bool open = ((pattern >> (15 - step)) & 1u) != 0 && s - whole < 0.8;
    gain += ((open ? 1.0f : closed) - gain) * follow;
    const float g = (gain - 1.0f) * mix + 1.0f;
    left[j] *= g;
    right[j] *= g;
  }
  gain_ = gain;
  clock_.finish(ctx, pos);
}

}  // namespace hm
