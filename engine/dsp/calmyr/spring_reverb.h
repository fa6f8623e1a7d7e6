#pragma once
// A small, bright spring: six series all-pass diffusers feeding two cross-coupled, damped delay
// lines. Not a rack unit of its own: an instrument embeds one, sizes it when prepared and runs
// it sample by sample.
#include <array>
#include <cstddef>
#include <vector>

namespace hm {

class SpringReverb {
 public:
  struct Line {
    std::vector<float> buffer;
    std::size_t index = 0;
    float damping = 0.0f;  // the line's one-pole low-pass memory (unused by the diffusers)
  };
  struct Out {
    float left, right;
  };

  // [main-thread] sizes every buffer for the rate, zeroed; the only call that allocates.
  void prepare(float sample_rate);
  // [audio-thread, no alloc] zeroes the buffers, indexes and damping memories in place.
  void clear();
  bool prepared() const { return !diffusers_[0].buffer.empty(); }

  // [audio-thread, no alloc] one stereo sample. `damp` is the lines' low-pass coefficient (larger
  // is brighter), `feedback` the recirculation, `wet` the level added to the dry input.
  Out tick(float left, float right, float damp, float feedback, float wet) {
    process(&left, &right, &wet, 1, damp, feedback);
    return {left, right};
  }
  // [audio-thread, no alloc] `n` samples in place, `wet[j]` the level of sample j: the same sums
  // as n ticks. Each diffuser runs over the whole stretch before the next, as its ring holds its
  // only state, and up to its ring's wrap it reads values stored a whole ring ago, so those
  // samples are worked out side by side.
  void process(float* left, float* right, const float* wet, std::size_t n, float damp, float feedback);

  const std::array<Line, 6>& diffusers() const { return diffusers_; }
  const Line& line_a() const { return a_; }
  const Line& line_b() const { return b_; }
  float sample_rate() const { return sample_rate_; }

 private:
  std::array<Line, 6> diffusers_;
  Line a_, b_;
  float sample_rate_ = 48000.0f;
};

}  // namespace hm
