/*
 * Pins the curves of saturation_curve by number, then the level correction that
 * auto_gain_compensation gives for the same mode indices. The curve tests work outwards from the
 * origin: slope, limits at large inputs, signs and NaN, then the region where the transistor
 * curve's power overflows. Limits are worked out from constants written in the tests, so a changed
 * bias or scale in a curve shows up as a shifted number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/dsp/color/saturation_curves.h"

namespace hm {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// All but the fuzz, whose power 0.6 of tanh(3x) rises steeply out of the origin.
TEST(SaturationCurve, CurvesPassThroughTheOriginWithUnitSlope) {
  for (std::uint8_t mode = 0; mode <= 9; ++mode) {
    EXPECT_NEAR(saturation_curve(mode, 0.0f), 0.0f, 1e-7f) << int(mode);
    if (mode == 3) continue;
    // A central difference cancels the even-order terms of the biased curves, so it gives the
    // slope at the origin itself.
    const float slope = (saturation_curve(mode, 1e-3f) - saturation_curve(mode, -1e-3f)) / 2e-3f;
    EXPECT_NEAR(slope, 1.0f, 0.02f) << int(mode);
  }
  // Modes 4 and 8 subtract a bias, which may leave a rounding residue at 0, so they get only the
  // 1e-7 bound above.
  for (std::uint8_t mode : {0, 1, 2, 3, 5, 6, 7}) EXPECT_EQ(saturation_curve(mode, 0.0f), 0.0f) << int(mode);
}

TEST(SaturationCurve, LimitsForHotInputs) {
  struct Case {
    std::uint8_t mode;
    float high, low, tol;
  };
  // 0.2913126 is tanh(0.3) and 0.9151371 is 1 - tanh(0.3)^2, its slope there: subtracting one and
  // dividing by the other puts a shifted tanh through the origin at unit slope. The low limit uses
  // -11.7 = -12 + 0.3, as inputs are held to 12 either way.
  const float tube_high = (1.0f - 0.2913126f) / 0.9151371f;
  const float tube_low = (std::tanh(-11.7f) - 0.2913126f) / 0.9151371f;
  for (const Case c : {Case{0, 1, -1, 0}, Case{1, 1, -1 / 0.7f, 1e-6f}, Case{2, 1, -1, 0}, Case{3, 1, -1, 0},
                       Case{4, tube_high, tube_low, 1e-6f}, Case{5, 1.05f, -0.95f, 2e-3f}, Case{6, 1, -1, 0},
                       Case{7, 1, -1 / 1.8f, 1e-6f}, Case{8, 0.425f, -0.575f, 1e-7f}}) {
    EXPECT_NEAR(saturation_curve(c.mode, 1e4f), c.high, c.tol) << int(c.mode);
    EXPECT_NEAR(saturation_curve(c.mode, -1e4f), c.low, c.tol) << int(c.mode);
  }
  EXPECT_NEAR(tube_high, 0.774f, 1e-3f);
  EXPECT_NEAR(tube_low, -1.411f, 1e-3f);
  EXPECT_EQ(saturation_curve(2, 3.0f), 1.0f);
  EXPECT_EQ(saturation_curve(2, -3.0f), -1.0f);
  for (std::uint8_t mode : {4, 6}) {
    EXPECT_EQ(saturation_curve(mode, 100.0f), saturation_curve(mode, 12.0f));
    EXPECT_EQ(saturation_curve(mode, -100.0f), saturation_curve(mode, -12.0f));
  }
  EXPECT_EQ(saturation_curve(7, -50.0f), saturation_curve(7, -20.0f));
  // 1.8 * 20 = 36, and exp(-36) is about 2e-16, too small to change 1 in single precision, so both
  // sides are -1/1.8.
  EXPECT_EQ(saturation_curve(7, -20.0f), (1.0f - std::exp(-36.0f)) / -1.8f);
  EXPECT_EQ(saturation_curve(9, 0.3f), saturation_curve(8, 0.3f));  // above 7: transistor
}

TEST(SaturationCurve, SignsCarryThroughAndNanTakesTheNegativeBranch) {
  // A negative base raised to 0.6 is NaN, so the fuzz has to carry the sign around its power.
  EXPECT_LT(saturation_curve(3, -1e-6f), 0.0f);
  EXPECT_GT(saturation_curve(3, 1e-6f), 0.0f);
  EXPECT_TRUE(std::isnan(saturation_curve(3, std::nanf(""))));
  EXPECT_TRUE(std::isnan(saturation_curve(1, std::nanf(""))));
}

// The eighth power overflows past |2x + 0.15| = 65536; the curve must still sit at its limits
// there, and keep the plain formula's values everywhere below.
TEST(SaturationCurve, TransistorReachesItsLimitsWhereTheEighthPowerOverflows) {
  for (float x : {32768.0f, 1e5f, 1e10f, 3e38f, kInf}) {
    EXPECT_EQ(saturation_curve(8, x), (1.0f - 0.15f) * 0.5f) << x;
    EXPECT_EQ(saturation_curve(8, -x), (-1.0f - 0.15f) * 0.5f) << x;
  }
  // 54 dB of drive (501x) on a +36 dBFS peak (63x) reaches u far past the overflow.
  EXPECT_NEAR(saturation_curve(8, 501.187f * 63.1f), 0.425f, 1e-7f);
  auto plain = [](float x) {
    const float u = 2.0f * x + 0.15f;
    return (u / std::pow(std::pow(std::fabs(u), 8.0f) + 1.0f, 0.125f) - 0.15f) * 0.5f;
  };
  // At x = 32000, u is 64000.15 and its eighth power about 2.8e38, still within float range. The
  // coarse sweep covers the long tails, the fine one below covers the knee.
  for (float x = -32000.0f; x <= 32000.0f; x += 3.7f) ASSERT_EQ(saturation_curve(8, x), plain(x)) << x;
  for (float x = -3.0f; x <= 3.0f; x += 0.001f) ASSERT_EQ(saturation_curve(8, x), plain(x)) << x;
}

TEST(AutoGain, OffTakesBackHalfTheDrive) {
  for (std::uint8_t mode = 0; mode <= 8; ++mode) {
    EXPECT_EQ(auto_gain_compensation(mode, 4.0f, false), 0.5f);
    EXPECT_EQ(auto_gain_compensation(mode, 1.0f, false), 1.0f);
  }
}

TEST(AutoGain, ValuesAtUnityAndRisingDrive) {
  const auto gain = [](float db) { return std::pow(10.0f, db / 20.0f); };
  struct Case {
    std::uint8_t mode;
    float drive_db, want, tol;
  };
  EXPECT_EQ(auto_gain_compensation(2, 1.0f, true), 1.0f);  // neither probe reaches the clip
  for (const Case c : {Case{0, 0, 1.009f, 1e-3f}, Case{1, 0, 1.064f, 1e-3f},
                       Case{3, 0, 0.235f, 1e-3f}, Case{0, 6, 0.519f, 1e-3f}, Case{0, 12, 0.284f, 1e-3f},
                       Case{0, 24, 0.136f, 1e-3f}, Case{7, 54, 0.146f, 1e-3f}, Case{8, 54, 0.227f, 1e-3f}}) {
    EXPECT_NEAR(auto_gain_compensation(c.mode, gain(c.drive_db), true), c.want, c.tol)
        << int(c.mode) << " at " << c.drive_db << " dB";
  }
  // At 54 dB the symmetric curves are all but square waves: near 0.11; the biased warm and
  // tube curves swing wider and settle a little lower.
  for (std::uint8_t mode : {0, 2, 3, 5, 6}) EXPECT_NEAR(auto_gain_compensation(mode, gain(54), true), 0.11f, 0.005f);
  for (std::uint8_t mode : {1, 4}) EXPECT_NEAR(auto_gain_compensation(mode, gain(54), true), 0.1f, 0.01f);
}

TEST(AutoGain, NeverLeavesItsRange) {
  for (std::uint8_t mode = 0; mode <= 8; ++mode)
    for (float g : {0.0f, 1e-6f, 0.01f, 1.0f, 1e3f, 1e6f, kInf, std::nanf("")}) {
      const float c = auto_gain_compensation(mode, g, true);
      // A NaN result would fail both comparisons, so these bounds also prove that a NaN or
      // infinite drive yields a finite gain.
      EXPECT_GE(c, 0.05f) << int(mode) << " " << g;
      EXPECT_LE(c, 4.0f) << int(mode) << " " << g;
    }
}

}  // namespace
}  // namespace hm
