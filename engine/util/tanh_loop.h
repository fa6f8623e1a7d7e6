#pragma once
// tanh for per-sample loops: worked in double and rounded once to f32, so it agrees with the
// correctly rounded value as closely as the C library's tanhf does, but without branches or
// calls, so a loop of them vectorises (the library's tanhf is a call costing several times more).
#include <bit>
#include <cstdint>

namespace hm {

// [any-thread, no alloc] tanh(x): odd, ±1 beyond |x| of 20, NaN gives NaN.
inline float tanh_loop(float x) {
  // tanh x = m / (m + 2) with m = e^(2x) − 1, taken as 2^n (e^g − 1) + (2^n − 1) so that m
  // keeps its full relative precision near 0 (there n = 0).
  double y = 2.0 * static_cast<double>(x);
  y = y < -40.0 ? -40.0 : (y > 40.0 ? 40.0 : y);
  constexpr double kRound = 6755399441055744.0;  // 1.5 × 2^52: adding it rounds to a whole number
  const double shifted = y * 1.4426950408889634074 + kRound;
  const double n = shifted - kRound;
  const double g = y - n * 0.69314718055994530942;  // |g| ≤ 0.347 (its rounding error is far below f32's)
  // e^g − 1 by its series to g^11 / 11!: the rest is below 1e-14 of the result.
  const double em1 = g * (1.0 + g * (1.0 / 2 + g * (1.0 / 6 + g * (1.0 / 24 + g * (1.0 / 120 + g * (1.0 / 720 +
                     g * (1.0 / 5040 + g * (1.0 / 40320 + g * (1.0 / 362880 + g * (1.0 / 3628800 +
                     g * (1.0 / 39916800)))))))))));
  const std::int64_t whole = std::bit_cast<std::int64_t>(shifted) - std::bit_cast<std::int64_t>(kRound);
  const double p2 = std::bit_cast<double>((whole + 1023) << 52);  // 2^n, |n| ≤ 58
  const double m = p2 * em1 + (p2 - 1.0);
  return static_cast<float>(m / (m + 2.0));
}

}  // namespace hm
