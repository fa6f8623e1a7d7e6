#pragma once
// What the lo-fi colour box's two passes over a chunk hand each other (internal to the device).
#include <cstddef>

namespace hm {

struct RetroChunk {
  static constexpr std::size_t kFrames = 32;  // tone and tape designs follow their controls per chunk
  static constexpr float kActive = 1e-4f;     // a module at or below this amount is skipped

  std::size_t n = 0;
  float l[kFrames], r[kFrames];          // the wet pair, worked in place stage by stage
  float dry_l[kFrames], dry_r[kFrames];  // the input, held back by the latency
  // Controls of each frame as the first pass stepped them.
  float distort[kFrames], digital[kFrames], bits[kFrames], rate[kFrames], space[kFrames], magnetic[kFrames];
  float mix[kFrames], output[kFrames], dropout[kFrames];
  float noise_peak = 0.0f, in_peak = 0.0f;
};

// [audio-thread, no alloc] calls run(from, to) for each stretch of frames whose amount is above
// the module threshold; the frames in between skip the stage and leave its state alone.
template <class Run>
void for_active_runs(const float* amount, std::size_t n, Run run) {
  for (std::size_t i = 0; i < n;) {
    if (!(amount[i] > RetroChunk::kActive)) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < n && amount[end] > RetroChunk::kActive) ++end;
    run(i, end);
    i = end;
  }
}

}  // namespace hm
