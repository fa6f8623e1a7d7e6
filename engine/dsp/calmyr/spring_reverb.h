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
    float in = (left + right) * 0.5f;
    for (Line& d : diffusers_) {
      const float s = d.buffer[d.index];
      const float v = in + 0.62f * s;
      d.buffer[d.index] = v;
      in = s - 0.62f * v;
      if (++d.index == d.buffer.size()) d.index = 0;
    }
    const float a = a_.buffer[a_.index];
    const float b = b_.buffer[b_.index];
    // 0.98 keeps the loop below unity for any feedback up to 1.
    a_.damping += (a - a_.damping) * damp;
    a_.buffer[a_.index] = (0.7f * a_.damping + 0.3f * b) * feedback * 0.98f + in;
    b_.damping += (b - b_.damping) * damp;
    b_.buffer[b_.index] = (0.7f * b_.damping + 0.3f * a) * feedback * 0.98f + in;
    if (++a_.index == a_.buffer.size()) a_.index = 0;
    if (++b_.index == b_.buffer.size()) b_.index = 0;
    return {left + 0.7f * wet * a, right + 0.7f * wet * b};
  }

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
