#pragma once
// What the lo-fi colour box's passes over a span of frames hand each other (internal to the device).
#include <cstddef>

namespace hm {

struct RetroSpan {
  static constexpr std::size_t kFrames = 256;  // frames worked stage by stage at a time
  static constexpr std::size_t kChunk = 32;    // tone and tape designs follow their controls per chunk
  static constexpr std::size_t kChunks = kFrames / kChunk;
  static constexpr float kActive = 1e-4f;      // a module at or below this amount is skipped

  std::size_t n = 0;
  float l[kFrames], r[kFrames];          // the wet pair, worked in place stage by stage
  float dry_l[kFrames], dry_r[kFrames];  // the input, held back by the latency
  // Controls of each frame as the first pass stepped them.
  float distort[kFrames], digital[kFrames], bits[kFrames], rate[kFrames], space[kFrames], magnetic[kFrames];
  float mix[kFrames], output[kFrames], dropout[kFrames];
  // Per chunk: the tone control after its step, and the tape control before the chunk's steps;
  // the designs follow them as each chunk comes up in its stage.
  float tone[kChunks], tape_at_start[kChunks];
  float noise_peak = 0.0f, in_peak = 0.0f;

  std::size_t chunks() const { return (n + kChunk - 1) / kChunk; }
  std::size_t chunk_end(std::size_t q) const { return q * kChunk + kChunk < n ? q * kChunk + kChunk : n; }
};

// [audio-thread, no alloc] the wet pair times the dropout gain of each frame.
void apply_dropout(RetroSpan& s);
// [audio-thread, no alloc] out = (wet x mix + dry x (1 - mix)) x output into left and right, their
// mean into scope; returns the larger of peak and the largest magnitude of the output.
float mix_out(const RetroSpan& s, float* left, float* right, float* scope, float peak);

// [audio-thread, no alloc] calls run(from, to) for each stretch of frames within from..to whose
// amount is above the module threshold; the frames in between skip the stage and leave its
// state alone.
template <class Run>
void for_active_runs(const float* amount, std::size_t from, std::size_t to, Run run) {
  for (std::size_t i = from; i < to;) {
    if (!(amount[i] > RetroSpan::kActive)) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < to && amount[end] > RetroSpan::kActive) ++end;
    run(i, end);
    i = end;
  }
}

}  // namespace hm
