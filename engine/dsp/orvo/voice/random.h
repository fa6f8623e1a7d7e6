#pragma once
// The 32-bit xorshift generator behind every random choice of the Orvo engine: note seeds,
// LFO values, unison start phases and noise.
#include <cstdint>

namespace hm {

// [any-thread, no alloc] one step of the generator.
constexpr std::uint32_t orvo_xorshift(std::uint32_t x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

// [any-thread, no alloc] a generator output as a value in -1..1 (uniform, top 24 bits).
constexpr float orvo_random_unit(std::uint32_t x) {
  return static_cast<float>(x >> 8) * 0x1p-23f - 1.0f;
}

}  // namespace hm
