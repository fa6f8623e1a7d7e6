/*
 * Checks the FFT plans against a slow direct sum, and the inverse transforms against the signals
 * they came from. Each accuracy test draws a repeatable pseudo-random signal, runs a plan on it
 * and bounds the largest error. No direction scales its result, so a forward and inverse pair
 * returns the input times n, and the tests divide by n before comparing. The remaining tests cover
 * planning from several threads, execution without allocation, and refused sizes.
 */
#include "engine/dsp/fft/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "tests/support/alloc_count.h"

namespace hm {
namespace {

// Direct O(n²) transform in double: the reference every plan is held against.
std::vector<std::complex<double>> naive_dft(const FftBuffer<Complex>& x, int sign) {
  const std::size_t n = x.size();
  std::vector<std::complex<double>> out(n);
  for (std::size_t k = 0; k < n; ++k) {
    std::complex<double> acc{};
    for (std::size_t j = 0; j < n; ++j) {
      // The phase repeats every n steps, so reducing j * k first keeps the angle below one turn
      // and its rounding error small. With n = 1024 and j = k = 1023 the product 1046529 reduces
      // to 1.
      double ph = sign * 2.0 * std::numbers::pi * static_cast<double>((j * k) % n) / static_cast<double>(n);
      acc += std::complex<double>(x[j]) * std::polar(1.0, ph);
    }
    out[k] = acc;
  }
  return out;
}

// The seed is fixed, so equal sizes give equal signals and a shorter signal is a prefix of a
// longer one. Unsigned wrap-around is part of the generator. The top 24 bits fit a float exactly,
// which puts each value in [-0.5, 0.5).
FftBuffer<Complex> test_signal(std::size_t n) {
  FftBuffer<Complex> x(n);
  std::uint32_t s = 12345;
  auto next = [&] {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / 16777216.0f - 0.5f;
  };
  for (auto& v : x) v = {next(), next()};
  return x;
}

// Loops over want, so got must be at least as long.
double max_error(std::span<const Complex> got, const std::vector<std::complex<double>>& want) {
  double e = 0;
  for (std::size_t i = 0; i < want.size(); ++i) e = std::max(e, std::abs(std::complex<double>(got[i]) - want[i]));
  return e;
}

TEST(Fft, ComplexTransformsMatchTheDirectSumInBothDirections) {
  for (std::size_t n : {1u, 6u, 16u, 1024u}) {
    for (auto dir : {FftDirection::forward, FftDirection::inverse}) {
      const int sign = dir == FftDirection::forward ? -1 : 1;
      auto x = test_signal(n);
      auto want = naive_dft(x, sign);
      auto plan = FftPlan::complex(n, dir);
      ASSERT_EQ(plan->size(), n);
      FftBuffer<Complex> scratch(n);
      plan->execute_in_place(x, scratch);
      // The bound grows with the square root of n: 1.1e-5 at n = 1, about 3.2e-4 at n = 1024.
      EXPECT_LT(max_error(x, want), 1e-5 * std::sqrt(static_cast<double>(n)) + 1e-6) << n;
    }
  }
}

TEST(Fft, DoublePrecisionPlansMatchTheDirectSumAndRoundTrip) {
  for (std::size_t n : {1u, 12u, 256u}) {
    for (auto dir : {FftDirection::forward, FftDirection::inverse}) {
      const int sign = dir == FftDirection::forward ? -1 : 1;
      const auto single = test_signal(n);
      const auto want = naive_dft(single, sign);
      // Widening float to double is exact, so the plan and the direct sum start from identical
      // values.
      FftBuffer<ComplexD> x(single.begin(), single.end()), y(n);
      DoubleFftPlan::complex(n, dir)->execute(x, y);
      double e = 0;
      for (std::size_t i = 0; i < n; ++i) e = std::max(e, std::abs(y[i] - want[i]));
      EXPECT_LT(e, 1e-12 * static_cast<double>(n) + 1e-13) << n;
    }
  }
  // A larger size is checked by round trip alone, which avoids the quadratic sum. The 1e-14 bound
  // would fail if any stage fell back to single precision.
  const std::size_t n = 4096;
  const auto single = test_signal(n);
  FftBuffer<ComplexD> x(single.begin(), single.end());
  const auto original = x;
  DoubleFftPlan::complex(n, FftDirection::forward)->execute(x);
  DoubleFftPlan::complex(n, FftDirection::inverse)->execute(x);
  for (std::size_t i = 0; i < n; ++i) EXPECT_LT(std::abs(x[i] / static_cast<double>(n) - original[i]), 1e-14);
}

TEST(Fft, OutOfPlaceLeavesInputAndRoundTripScalesByN) {
  const std::size_t n = 2048;
  auto x = test_signal(n);
  const auto original = x;
  FftBuffer<Complex> spec(n), back(n);
  FftPlan::complex(n, FftDirection::forward)->execute(x, spec);
  FftPlan::complex(n, FftDirection::inverse)->execute(spec, back);
  EXPECT_EQ(x, original);
  auto again = x;
  FftPlan::complex(n, FftDirection::forward)->execute(again);  // the offline in-place form
  // Exact equality: the in-place form must give the same bits as the out-of-place one.
  EXPECT_EQ(again, spec);
  for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(std::abs(back[i] / static_cast<float>(n) - x[i]), 0.0, 1e-5);
}

TEST(Fft, RealTransformGivesTheLowerHalfOfTheComplexOneAndInvertsIt) {
  const std::size_t n = 512;
  auto c = test_signal(n);
  FftBuffer<float> reals(n);
  for (std::size_t i = 0; i < n; ++i) {
    reals[i] = c[i].real();
    // Clearing the imaginary part gives both plans the same real signal. The spectrum of a real
    // signal is conjugate-symmetric, so bins 0 to 256 of the 512 hold all of it.
    c[i] = {c[i].real(), 0.0f};
  }
  FftBuffer<Complex> scratch(n);
  FftPlan::complex(n, FftDirection::forward)->execute_in_place(c, scratch);
  auto fwd = RealFftPlan::make(n, FftDirection::forward);
  auto inv = RealFftPlan::make(n, FftDirection::inverse);
  ASSERT_EQ(fwd->bins(), n / 2 + 1);
  FftBuffer<Complex> bins(fwd->bins());
  fwd->forward(reals, bins);
  for (std::size_t k = 0; k < bins.size(); ++k) EXPECT_LT(std::abs(bins[k] - c[k]), 1e-4) << k;
  FftBuffer<float> back(n);
  inv->inverse(bins, back);
  for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(back[i] / n, reals[i], 1e-5);
}

TEST(Fft, PlansCanBeMadeFromSeveralThreadsAtOnce) {
  std::vector<std::thread> threads;
  // One int per thread, so the threads write separate elements without a race. An entry stays 0 if
  // any size misses its bound, and is read only after the joins.
  std::vector<int> ok(8, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &ok] {
      // All threads ask for 64 and 256 at once, while the third size differs per thread, from 1024
      // to 1472.
      for (std::size_t n : {64u, 256u, 1024u + 64u * t}) {
        auto x = test_signal(n);
        auto want = naive_dft(x, -1);
        FftBuffer<Complex> scratch(n);
        FftPlan::complex(n, FftDirection::forward)->execute_in_place(x, scratch);
        if (max_error(x, want) > 1e-3) return;
      }
      ok[t] = 1;
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(ok[t], 1) << t;
}

// What the audio thread relies on: running a plan of a smooth size allocates nothing, in
// place (through scratch) or not, complex or real.
TEST(Fft, ExecutingSmoothSizesDoesNotAllocate) {
  for (std::size_t n : {256u, 1024u, 2048u, 4096u, 4800u}) {
    ASSERT_TRUE(fft_size_is_smooth(n));
    auto fwd = FftPlan::complex(n, FftDirection::forward);
    auto inv = FftPlan::complex(n, FftDirection::inverse);
    auto rfwd = RealFftPlan::make(n, FftDirection::forward);
    auto rinv = RealFftPlan::make(n, FftDirection::inverse);
    auto x = test_signal(n);
    FftBuffer<Complex> y(n), scratch(n), bins(n / 2 + 1);
    FftBuffer<float> reals(n, 0.25f);
    // Plans and buffers are built before counting starts, so only the four executions are
    // measured. 4800 = 64 * 3 * 25 covers a size that is not a power of two.
    test::start_counting_allocations();
    fwd->execute(x, y);
    inv->execute_in_place(y, scratch);
    rfwd->forward(reals, bins);
    rinv->inverse(bins, reals);
    EXPECT_EQ(test::stop_counting_allocations(), 0) << n;
  }
  EXPECT_FALSE(fft_size_is_smooth(1021));
  EXPECT_FALSE(fft_size_is_smooth(0));
  EXPECT_TRUE(fft_size_is_smooth(1));
}

TEST(Fft, RefusesSizesItCannotPlan) {
  EXPECT_THROW(FftPlan::complex(0, FftDirection::forward), std::invalid_argument);
  // An odd length has no bin at n / 2, so the real plan refuses 7.
  EXPECT_THROW(RealFftPlan::make(7, FftDirection::forward), std::invalid_argument);
}

}  // namespace
}  // namespace hm
