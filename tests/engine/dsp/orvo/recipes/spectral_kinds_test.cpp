#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dsp/orvo/recipes/recipe_frames.h"

namespace hm::recipes {
namespace {

using testing::Frame;
using testing::present;
using testing::run_kind;

std::vector<std::size_t> first(const std::vector<std::size_t>& v, std::size_t n) {
  return {v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size()))};
}

TEST(AdditiveKind, PartialCountLimits) {
  // Mode 3 gives every harmonic a weight, so the present harmonics are exactly those made.
  EXPECT_EQ(present(run_kind("additive", {1, 0, 0, 3, 0, 0}, 0.5f)), (std::vector<std::size_t>{1, 2}));
  const auto many = present(run_kind("additive", {5000, 0, 0, 3, 0, 0}, 0.5f), 0.0f);
  ASSERT_FALSE(many.empty());
  EXPECT_EQ(many.size(), 400u);
  EXPECT_EQ(many.back(), 400u);
}

TEST(AdditiveKind, HarmonicFilters) {
  struct Case {
    float filter;
    std::vector<std::size_t> head;
  };
  const Case cases[] = {
      {1, {1, 3, 5, 7, 9, 11, 13}},
      {2, {1, 2, 4, 8, 16, 32, 64}},
      {3, {1, 2, 3, 5, 7, 11, 13}},
      {4, {1, 3, 4, 6, 8, 9, 12}},
      {7, {1, 2, 3, 4, 5, 6, 7}},  // unknown filters keep every harmonic
  };
  for (const Case& c : cases) {
    const auto got = present(run_kind("additive", {100, 0, c.filter, 3, 0, 0}, 0.5f), 0.0f);
    EXPECT_EQ(first(got, c.head.size()), c.head) << "filter " << c.filter;
  }
}

TEST(AdditiveKind, BuildStartsWithHalfAFundamental) {
  const Frame f = run_kind("additive", {16, 0, 0, 0, 0, 0}, 0.0f);
  EXPECT_EQ(f[1], Complex(0.0f, -0.5f));
  EXPECT_EQ(f[2], Complex{});
}

TEST(VocalKind, HarmonicsStopAtTwelveKilohertz) {
  const Frame f = run_kind("vocal", {0, 300, 10, 0.5f, 0, 0}, 0.3f);
  EXPECT_NE(f[40], Complex{});
  EXPECT_EQ(f[41], Complex{});
}

TEST(VocalKind, ClampsAndSequenceSelection) {
  // A pitch below 40 Hz is taken as 40 Hz; sequences wrap modulo 10.
  EXPECT_EQ(run_kind("vocal", {0, 20, 10, 0.5f, 0, 0}, 0.4f), run_kind("vocal", {0, 40, 10, 0.5f, 0, 0}, 0.4f));
  EXPECT_EQ(run_kind("vocal", {13, 120, 9, 0.5f, 0, 0}, 0.4f), run_kind("vocal", {3, 120, 9, 0.5f, 0, 0}, 0.4f));
  // At x = 1 "a i" has arrived at i, as "u i u" has at its middle.
  EXPECT_EQ(run_kind("vocal", {7, 120, 9, 0.5f, 0, 0}, 1.0f), run_kind("vocal", {3, 120, 9, 0.5f, 0, 0}, 0.5f));
}

TEST(MorphKind, EndsAreTheBaseWaves) {
  Frame saw = testing::zero_frame(), square = testing::zero_frame();
  base_wave_spectrum(0, saw, kFrameBins);
  base_wave_spectrum(1, square, kFrameBins);
  EXPECT_EQ(run_kind("morph", {0, 1, 0, 0, 0, 0}, 0.0f), saw);
  EXPECT_EQ(run_kind("morph", {0, 1, 0, 0, 0, 0}, 1.0f), square);
  // Shift and stretch do nothing yet at x = 0 (a saw's bins are all (0, -|A|)).
  EXPECT_EQ(run_kind("morph", {0, 1, 1, 1, 0, 0}, 0.0f), saw);
  const Frame stretched = run_kind("morph", {0, 1, 3, 1, 0, 0}, 0.0f);
  for (std::size_t k = 1; k < kFrameBins; ++k) ASSERT_NEAR(stretched[k].imag(), saw[k].imag(), 1e-6f) << k;
  // Shifting by 24 * amt moves the saw's partials up: harmonic 25 now holds the fundamental.
  const Frame shifted = run_kind("morph", {0, 3, 1, 1, 0, 0}, 1.0f);
  EXPECT_NEAR(shifted[25].imag(), -1.0f, 1e-6f);
  EXPECT_NEAR(shifted[1].imag(), -0.5f, 1e-6f);  // only half of the sine B
}

TEST(CombKind, PeriodFloor) {
  EXPECT_EQ(run_kind("comb", {0, 1, 1, 2, 0, 0}, 0.5f), run_kind("comb", {0, 1.5f, 1.5f, 2, 0, 0}, 0.5f));
  // A comb of period 4 with a sharp exponent nearly cuts harmonic 2 and passes harmonic 4.
  const Frame f = run_kind("comb", {0, 4, 4, 1, 0, 0}, 0.0f);
  EXPECT_NEAR(std::abs(f[2]), 0.08f / 2.0f, 1e-6f);
  EXPECT_NEAR(std::abs(f[4]), 1.08f / 4.0f, 1e-6f);
}

TEST(WalkKind, SteadyFundamentalUnderTheWalk) {
  const std::array<float, 6> p{5, 8, 20, 1, 0, 0};
  const Frame f = run_kind("walk", p, 0.7f);
  // Bin 1 is the walk's own partial (along its phase) plus a fundamental of 0.5.
  const Complex own = f[1] - Complex(0.0f, -0.5f);
  const float phase = kTwoPi * hash01(7u * 5u + 1u);
  EXPECT_NEAR(own.real() * -std::cos(phase) - own.imag() * std::sin(phase), 0.0f, 1e-6f);
  EXPECT_LE(std::abs(own), 1.0f);
  EXPECT_EQ(present(f, 0.0f).back(), 8u);
}

TEST(BandKind, EnergyFollowsTheCentre) {
  for (float x : {0.0f, 1.0f}) {
    const Frame f = run_kind("band", {20, 200, 4, 3, 0, 0}, x);
    const auto got = present(f, 0.0f);
    const float centre = x == 0.0f ? 20.0f : 200.0f;
    for (std::size_t k : got) EXPECT_NEAR(static_cast<float>(k), centre, 13.0f) << x;
  }
}

TEST(MetalKind, PartialCountAndRange) {
  EXPECT_EQ(run_kind("metal", {3, 100, 2, 400, 2, 0}, 0.8f), run_kind("metal", {3, 60, 2, 400, 2, 0}, 0.8f));
  EXPECT_NE(run_kind("metal", {3, 59, 2, 400, 2, 0}, 1.0f), run_kind("metal", {3, 60, 2, 400, 2, 0}, 1.0f));
  EXPECT_EQ(run_kind("metal", {3, 20, 10, 0, 2, 0}, 0.8f), run_kind("metal", {3, 20, 10, 12, 2, 0}, 0.8f));
  // At x = 0 only the fundamental sounds: every partial's fade-in level is 0.
  EXPECT_EQ(present(run_kind("metal", {3, 20, 10, 300, 2, 0}, 0.0f), 0.0f), (std::vector<std::size_t>{1}));
}

TEST(OrganKind, RegistrationsAndClick) {
  Frame pure = testing::zero_frame();
  pure[1] = Complex(0.0f, -1.0f);
  EXPECT_EQ(run_kind("organ", {0, 4, 0, 0, 0, 0}, 0.0f), pure);
  EXPECT_EQ(run_kind("organ", {9, 2, 0.5f, 0, 0, 0}, 0.3f), run_kind("organ", {7, 2, 0.5f, 0, 0, 0}, 0.3f));
  const Frame click = run_kind("organ", {0, 0, 1, 0, 0, 0}, 0.0f);
  EXPECT_NEAR(std::abs(click[20]), 0.03f, 1e-6f);
  EXPECT_NEAR(std::abs(click[59]), 0.03f, 1e-6f);
  EXPECT_EQ(click[21], Complex{});
}

TEST(GrowlKind, FoldIsBandLimitedAndFundamentalAddsAfter) {
  for (float path : {0.0f, 3.0f, 7.0f, 12.0f}) {
    const Frame f = run_kind("growl", {path, 2.5f, 0, 0, 0, 0}, 0.6f);
    for (std::size_t k = 700; k < kFrameBins; ++k) ASSERT_EQ(f[k], Complex{}) << k;
    EXPECT_GT(testing::peak(f), 0.0f);
    const Frame with = run_kind("growl", {path, 2.5f, 0.7f, 0, 0, 0}, 0.6f);
    EXPECT_NEAR((with[1] - f[1]).imag(), -0.7f, 1e-6f);
    EXPECT_EQ(with[2], f[2]);
  }
  EXPECT_EQ(run_kind("growl", {12, 2, 0.3f, 0, 0, 0}, 0.2f), run_kind("growl", {4, 2, 0.3f, 0, 0, 0}, 0.2f));
}

}  // namespace
}  // namespace hm::recipes
