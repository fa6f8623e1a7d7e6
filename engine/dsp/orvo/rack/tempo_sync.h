#pragma once
// Musical time for the rack's tempo-locked units: the note lengths their rate rows pick, a
// tempo the units can divide by, and the beat clock that follows the transport when it plays
// and runs on its own while it is stopped.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "engine/dsp/orvo/rack/fx_unit.h"
#include "engine/tempo/tempo_map.h"
#include "engine/util/numerics.h"

namespace hm {

// Beats per cycle of the rate rows 1..15: 4/1, 2/1, 1/1, 1/2, 1/2t, 1/4d, 1/4, 1/4t, 1/8d,
// 1/8, 1/8t, 1/16d, 1/16, 1/16t, 1/32.
inline constexpr std::array<double, 15> kRackCycleBeats = {
    16.0, 8.0, 4.0, 2.0, 4.0 / 3.0, 1.5, 1.0, 2.0 / 3.0, 0.75, 0.5, 1.0 / 3.0, 0.375, 0.25, 1.0 / 6.0, 0.125};

// [any-thread, no alloc] the cycle of a rate value by its whole part: 0 acts as 1, above 15 as 15.
inline double rack_cycle_beats(float rate) {
  const std::size_t i = std::clamp(saturating_cast<std::size_t>(rate), std::size_t{1}, std::size_t{15});
  return kRackCycleBeats[i - 1];
}

// [any-thread, no alloc] the host tempo floored at 20 bpm; a tempo that is no number at all
// counts as 120, like a host that sent none.
inline double rack_tempo(double bpm) { return std::isfinite(bpm) ? std::max(bpm, 20.0) : 120.0; }

class BeatClock {
 public:
  // [audio-thread, no alloc] the position in beats of the block's first sample.
  double start(const FxUnitContext& c, double beats_per_sample) const {
    if (!c.ctx.playing) return free_;
    const double at = static_cast<double>(c.ctx.position);
    if (c.ctx.tempo_map) return c.ctx.tempo_map->seconds_to_beats(at / c.sample_rate);
    return at * beats_per_sample;
  }
  // [audio-thread, no alloc] a stopped transport keeps the free clock running; a playing one
  // sends it back to 0, so the next stop starts it from the top.
  void finish(const FxUnitContext& c, double end) { free_ = c.ctx.playing ? 0.0 : end; }
  void reset() { free_ = 0.0; }
  double position() const { return free_; }

 private:
  double free_ = 0.0;
};

}  // namespace hm
