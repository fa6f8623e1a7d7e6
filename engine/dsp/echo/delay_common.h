#pragma once
// What the delay's signal path and its echo list share, so that the picture shows the repeats
// that are heard: the space echo's playback head table and how the enum settings are read.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/device/params.h"
#include "engine/util/numerics.h"

namespace hm {

struct HeadSet {
  std::array<std::uint8_t, 3> multiples;  // of the delay time, ascending
  std::uint8_t count;

  // [any-thread, no alloc]
  std::span<const std::uint8_t> heads() const { return {multiples.data(), count}; }
  // [any-thread, no alloc] the head that feeds the loop
  std::uint8_t longest() const { return multiples[count - 1]; }
};

// Indexed by the `heads` parameter: '1', '2', '3', '1+2', '2+3', '1+3', '1+2+3'.
inline constexpr std::array<HeadSet, 7> HEAD_SETS{{
    {{1, 0, 0}, 1},
    {{2, 0, 0}, 1},
    {{3, 0, 0}, 1},
    {{1, 2, 0}, 2},
    {{2, 3, 0}, 2},
    {{1, 3, 0}, 2},
    {{1, 2, 3}, 3},
}};

// An enum setting: rounded half away from zero, negatives as 0, held to `last`.
// [any-thread, no alloc]
inline unsigned enum_setting(const ParamMap& params, std::string_view name, double fallback, unsigned last) {
  const auto v = round_to<std::int64_t>(param_or(params, name, fallback));
  return static_cast<unsigned>(clamp_to<std::int64_t>(v, 0, last));
}

// The low-pass the style adds to the loop, for a delay time in seconds; 0 for digital and
// ping-pong, which have none. The analog style darkens as the time grows.
// [any-thread, no alloc]
inline float delay_style_tone_hz(unsigned style, float seconds) {
  switch (style) {
    case 1: return 5200.0f;  // tape
    case 2: return clamp_to(2800.0f * std::sqrt(0.25f / std::max(seconds, 0.02f)), 1500.0f, 6500.0f);
    case 3: return 4200.0f;  // space echo
    default: return 0.0f;
  }
}

}  // namespace hm
