/*
 * Checks the tables that are computed by a function of position x, mostly against values known
 * from theory. Most tests render a whole spectrum through factory_frame and read single bins or
 * the list of present harmonics; the ramp and stairs tests call the recipe directly and look at
 * the samples of one cycle. Sine-phase partials appear as negative imaginary parts, which is why
 * many expected values carry a minus sign.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "engine/dsp/orvo/recipes/functions.h"
#include "engine/dsp/orvo/recipes/recipe_frames.h"

namespace hm::recipes {
namespace {

using testing::factory_frame;
using testing::Frame;
using testing::present;

// Calls the recipe without any transform after it, so exact sample values can be compared.
std::vector<float> cycle_of(RecipeFunction f, float x) {
  std::vector<float> out(kCycleSamples);
  f(x, out.data(), out.size());
  return out;
}

TEST(FunctionRows, BasicShapesSwitchAtRoundedThirds) {
  // The shape is 3x rounded to nearest: 0.16 gives 0.48 and stays on the sine, 0.17 gives 0.51 and
  // moves to the triangle.
  EXPECT_EQ(present(factory_frame(0, 0.16f), 0.0f), (std::vector<std::size_t>{1}));
  const Frame tri = factory_frame(0, 0.17f);
  EXPECT_NEAR(tri[3].imag(), 1.0f / 9.0f, 1e-7f);
  EXPECT_NEAR(tri[5].imag(), -1.0f / 25.0f, 1e-7f);
  Frame saw = testing::zero_frame(), square = testing::zero_frame();
  // base_wave_spectrum numbers its waves differently from the table: 0 is the saw and 1 the
  // square, while in the table they sit at 2/3 and 1.
  base_wave_spectrum(0, saw, kFrameBins);
  base_wave_spectrum(1, square, kFrameBins);
  EXPECT_EQ(factory_frame(0, 2.0f / 3.0f), saw);
  EXPECT_EQ(factory_frame(0, 1.0f), square);
}

TEST(FunctionRows, HarmonicsEnterWhereTheyShould) {
  struct Case {
    std::size_t row;
    float x;
    std::vector<std::size_t> harmonics;
  };
  std::vector<std::size_t> to64;
  for (std::size_t k = 1; k <= 64; ++k) to64.push_back(k);
  const Case cases[] = {
      {19, 0.0f, {1}},         // Harmonic Build
      {19, 1.0f, to64},        // ... 65 stays silent
      {16, 0.0f, {1}},         // Octaves
      {38, 0.0f, {1, 4}},      // Glass
      {38, 0.7f, {1, 4, 9, 13, 22, 31, 47}},
      {38, 6.0f / 7.0f, {1, 4, 9, 13, 22, 31, 47, 62}},
  };
  for (const Case& c : cases) {
    // With a floor of 0 any non-zero bin counts as present, so a harmonic that has not entered yet
    // must be exactly zero, not just quiet.
    EXPECT_EQ(present(factory_frame(c.row, c.x), 0.0f), c.harmonics) << c.row << " at " << c.x;
  }
  const Frame octaves = factory_frame(16, 1.0f);
  EXPECT_NEAR(octaves[64].imag(), -0.25f, 1e-7f);
  // Just before the end harmonic 64 is still below its final 0.25, so it fades in up to x = 1.
  EXPECT_LT(std::abs(factory_frame(16, 0.99f)[64]), 0.25f);
}

TEST(FunctionRows, SquarePwmWidth) {
  const Frame half = factory_frame(2, 0.0f);
  // A pulse of half the cycle has no even harmonics.
  for (std::size_t k = 2; k < kFrameBins; k += 2) ASSERT_LT(std::abs(half[k]), 1e-6f) << k;
  // Width 0.04 at x = 1: harmonic 25 falls on the first zero of the pulse's sinc.
  const Frame narrow = factory_frame(2, 1.0f);
  // A pulse of width w has harmonic k in proportion to sin(pi k w) / k, which is zero at k w = 1,
  // here 25 * 0.04.
  EXPECT_LT(std::abs(narrow[25]), 1e-4f * std::abs(narrow[1]));
}

TEST(FunctionRows, PureSinesAtTheStart) {
  for (std::size_t row : {27u, 32u}) {  // FM 1:1, FM Feedback
    const Frame f = factory_frame(row, 0.0f);
    EXPECT_NEAR(f[1].imag(), -1.0f, 1e-4f) << row;
    for (std::size_t k = 2; k < kFrameBins; ++k) ASSERT_LT(std::abs(f[k]), 1e-4f) << row << " bin " << k;
  }
}

TEST(FunctionRows, RoundedAnalogRamp) {
  for (float x : {0.0f, 1.0f}) {
    const auto c = cycle_of(rounded_analog_recipe, x);
    EXPECT_EQ(c.front(), 1.0f);
    // The last sample is one step short of the cycle's end, so it comes close to -1 without
    // reaching it. -1 itself would belong to the wrap back to 1.
    EXPECT_GT(c.back(), -1.0f);
    EXPECT_LT(c.back(), -0.99f);
  }
  // The bend: halfway through the cycle the stronger curve has fallen further.
  EXPECT_LT(cycle_of(rounded_analog_recipe, 1.0f)[8192], cycle_of(rounded_analog_recipe, 0.0f)[8192]);
}

TEST(FunctionRows, StairsSteps) {
  for (auto [x, steps] : {std::pair{1.0f, 3u}, std::pair{0.0f, 48u}}) {
    const auto c = cycle_of(stairs_recipe, x);
    // The set counts distinct floats, so all samples on one step must be identical to the bit.
    const std::set<float> levels(c.begin(), c.end());
    EXPECT_EQ(levels.size(), steps) << x;
    EXPECT_EQ(*levels.rbegin(), 1.0f);
    EXPECT_EQ(*levels.begin(), -1.0f);
  }
  const auto three = cycle_of(stairs_recipe, 1.0f);
  // Sample 8192 is the middle of the cycle and lies on the second of three steps, whose levels are
  // 1, 0 and -1.
  EXPECT_EQ(three[8192], 0.0f);
}

TEST(FunctionRows, VowelsAtHalfwaySingI) {
  // The vowel i: formants 270, 2290 and 3010 Hz over a 110 Hz voice.
  auto lorentz = [](double v, double f, double w) { return 1.0 / (1.0 + ((v - f) / w) * ((v - f) / w)); };
  const Frame f = factory_frame(21, 0.5f);
  for (std::size_t i : {1u, 2u, 3u, 10u, 21u, 27u, 40u}) {
    const double v = 110.0 * static_cast<double>(i);
    const double a = (lorentz(v, 270, 30) + 0.6 * lorentz(v, 2290, 2290.0 / 9) + 0.35 * lorentz(v, 3010, 3010.0 / 9)) /
                     std::pow(static_cast<double>(i), 0.6);
    EXPECT_NEAR(-f[i].imag(), a, 1e-5 * a + 1e-7) << i;
  }
}

TEST(FunctionRows, EveryRowMakesSound) {
  for (std::size_t row = 0; row < 52; ++row)
    for (float x : {0.0f, 0.5f, 1.0f}) {
      const Frame f = factory_frame(row, x);
      // peak skips bin 0, so a row holding nothing but a constant offset would count as silent.
      EXPECT_GT(testing::peak(f), 1e-3f) << row << " at " << x;
      for (const Complex& c : f) ASSERT_TRUE(std::isfinite(c.real()) && std::isfinite(c.imag())) << row;
    }
}

}  // namespace
}  // namespace hm::recipes
