#pragma once
// A two-channel three-band split at 120 Hz and 2500 Hz: each crossover is a fourth-order
// Linkwitz-Riley pair (two low-passes, two high-passes), so per channel eight sections.
#include <array>
#include <cstddef>

#include "engine/dsp/filters/biquad.h"

namespace hm {

struct Crossover3 {
  static constexpr float kLowHz = 120.0f;
  static constexpr float kHighHz = 2500.0f;
  // Per channel (left 0..7, right 8..15): low-pass, low-pass, high-pass, high-pass at 120 Hz,
  // then the same at 2500 Hz. Pass-through until prepared.
  std::array<Biquad, 16> sections{};
  float sample_rate = 48000.0f;

  // [main-thread] designs every section for the rate; the memories are left as they are.
  void prepare(float rate);
  // [audio-thread, no alloc]
  void clear() {
    for (Biquad& b : sections) b.clear();
  }
};

}  // namespace hm
