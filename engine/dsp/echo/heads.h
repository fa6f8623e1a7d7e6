#pragma once
// The space echo's playback head table, shared by the delay's signal path and its echo list so
// that the picture shows the heads that are heard.
#include <array>
#include <cstdint>
#include <span>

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

}  // namespace hm
