/*
 * Pins down the building blocks that recipes share: hash noise, float-to-integer conversion, the
 * way partials and base waves are written into bins, and the transform from one cycle to a
 * spectrum. They all write to a frame the caller has zeroed, with harmonic k in bin k. The last
 * test covers the driver that picks a recipe by its kind string.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dsp/orvo/recipes/recipe_core.h"
#include "engine/dsp/orvo/recipes/recipe_driver.h"
#include "engine/dsp/orvo/recipes/recipe_frames.h"

namespace hm::recipes {
namespace {

using testing::Frame;
using testing::zero_frame;

TEST(RecipeCore, HashNoiseIsAFractionOfTwentyFourBits) {
  EXPECT_NEAR(hash01(0), 0.3186303f, 1e-6f);
  EXPECT_NEAR(hash01(1), 0.7783489f, 1e-6f);
  for (std::uint32_t n : {0u, 1u, 2u, 977u, 52073u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    const float v = hash01(n);
    EXPECT_GE(v, 0.0f);
    EXPECT_LT(v, 1.0f);
    // Multiplying by 2^24 only shifts the exponent and loses nothing, so a whole result proves
    // that v is a multiple of 1 / 2^24.
    const float scaled = v * 16777216.0f;
    EXPECT_EQ(scaled, std::floor(scaled)) << n;
  }
}

TEST(RecipeCore, WholePartsSaturate) {
  EXPECT_EQ(whole(2.9f), 2u);
  EXPECT_EQ(whole(-3.5f), 0u);
  EXPECT_EQ(whole(NAN), 0u);
  // Converting a float outside the target's range is undefined in C++, so whole and seed_of have
  // to clamp: negative values and NaN go to 0, too large ones to the type's maximum.
  EXPECT_EQ(whole(1e30f), UINT64_MAX);
  EXPECT_EQ(seed_of(1e20f), UINT32_MAX);
}

TEST(RecipeCore, PartialConvention) {
  Frame f = zero_frame();
  add_partial(f, 2, 0.5f, 0.0f);
  add_partial(f, 3, 2.0f, kPi / 2.0f);
  add_partial(f, 0, 1.0f);     // outside 1..1023: skipped
  add_partial(f, 1024, 1.0f);  // likewise
  // Amplitude a at phase p is stored as a * (sin p, -cos p). Phase 0 gives (0, -0.5) here, and 2
  // at a quarter turn gives (2, 0), up to the rounding of kPi / 2.
  EXPECT_EQ(f[2], Complex(0.0f, -0.5f));
  EXPECT_NEAR(f[3].real(), 2.0f, 1e-6f);
  EXPECT_NEAR(f[3].imag(), 0.0f, 1e-6f);
  EXPECT_EQ(f[0], Complex{});
}

TEST(RecipeCore, BaseWaves) {
  Frame sine = zero_frame();
  base_wave_spectrum(3, sine, kFrameBins);
  EXPECT_EQ(sine[1], Complex(0.0f, -1.0f));
  for (std::size_t k = 2; k < kFrameBins; ++k) ASSERT_EQ(sine[k], Complex{}) << k;

  Frame saw = zero_frame(), beyond = zero_frame();
  base_wave_spectrum(0, saw, kFrameBins);
  base_wave_spectrum(9, beyond, kFrameBins);
  // An index past the known waves falls back to the saw, whose harmonic k has amplitude 1 / k.
  EXPECT_EQ(saw, beyond);
  EXPECT_NEAR(saw[4].imag(), -0.25f, 1e-7f);

  Frame tri = zero_frame();
  base_wave_spectrum(2, tri, kFrameBins);
  EXPECT_NEAR(tri[3].imag(), 1.0f / 9.0f, 1e-7f);
  EXPECT_NEAR(tri[5].imag(), -1.0f / 25.0f, 1e-7f);
  EXPECT_EQ(tri[4], Complex{});

  // len limits the harmonics: below 2 even the sine adds nothing.
  Frame short_saw = zero_frame(), no_sine = zero_frame();
  base_wave_spectrum(0, short_saw, 10);
  base_wave_spectrum(3, no_sine, 1);
  EXPECT_NE(short_saw[9], Complex{});
  // len is an exclusive limit: 10 fills bins 1 to 9, and 1 leaves no room even for bin 1.
  EXPECT_EQ(short_saw[10], Complex{});
  EXPECT_EQ(no_sine[1], Complex{});
}

TEST(RecipeCore, CycleToBinsOfAThreeCycleSine) {
  std::vector<float> cycle(kCycleSamples);
  for (std::size_t n = 0; n < kCycleSamples; ++n)
    cycle[n] = static_cast<float>(std::sin(2.0 * M_PI * 3.0 * static_cast<double>(n) / 16384.0));
  Frame f = zero_frame();
  // A marker in bin 0 shows that the transform leaves this bin as it was.
  f[0] = Complex(7.0f, 7.0f);
  cycle_to_bins(cycle, f, kFrameBins);
  EXPECT_EQ(f[0], Complex(7.0f, 7.0f));
  EXPECT_NEAR(f[3].real(), 0.0f, 1e-4f);
  // A sine of amplitude 1 must come out with magnitude 1 in sine phase, the same form add_partial
  // writes, so both kinds of recipe have matching levels.
  EXPECT_NEAR(f[3].imag(), -1.0f, 1e-4f);
  for (std::size_t k = 1; k < kFrameBins; ++k)
    if (k != 3) {
      ASSERT_LT(std::abs(f[k]), 1e-4f) << k;
    }
}

TEST(RecipeDriver, UnknownOrCapitalisedKindWritesNothing) {
  // Kinds match exactly, so capitals, an empty string or a trailing space are refused, and the
  // frame must then stay untouched.
  for (const char* kind : {"Additive", "ADDITIVE", "", "noise", "fm "}) {
    Frame f = zero_frame();
    EXPECT_FALSE(run_param_recipe(kind, {64, 1, 0, 0, 0, 0}, 0.5f, f)) << kind;
    EXPECT_EQ(f, zero_frame()) << kind;
  }
  for (const char* kind : {"additive", "morph", "fold", "sync", "pd", "crush", "comb", "walk", "band", "vocal",
                           "fm", "growl", "metal", "organ", "chip"}) {
    Frame f = zero_frame();
    EXPECT_TRUE(run_param_recipe(kind, {1, 1, 1, 1, 1, 1}, 0.5f, f)) << kind;
    EXPECT_GT(testing::peak(f), 0.0f) << kind;
  }
}

}  // namespace
}  // namespace hm::recipes
