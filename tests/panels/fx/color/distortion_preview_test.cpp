/*
 * Checks distortion_curve_preview(type, x, drive in dB) against closed forms, one group of type
 * numbers per test. Most tests sweep x through across(), then pin single points where a curve
 * steps, folds or levels off. Most expected values multiply the shaped g * x by 1 / sqrt(g), with
 * g = 10^(dB / 20).
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/dsp/color/saturation_curves.h"
#include "panels/fx/color/distortion_preview.h"

namespace hm {
namespace {

// x across -1..1 as the generic panel samples it.
template <class F>
void across(F f) {
  // 401 points, 0.005 apart; i = 0, 200 and 400 give exactly -1, 0 and 1.
  for (int i = 0; i <= 400; ++i) f(-1.0f + static_cast<float>(i) / 200.0f);
}

TEST(DistortionPreview, BitCrushStepsShrinkWithDrive) {
  across([](float x) {
    EXPECT_EQ(distortion_curve_preview(5, x, 0), std::round(x * 4096.0f) / 4096.0f) << x;
    const float m = std::exp2(2.5f);  // 36 dB: 2.5 bits, steps of about 0.177
    EXPECT_FLOAT_EQ(distortion_curve_preview(5, x, 36), std::round(x * m) / m) << x;
  });
  // 0.1 x 5.657 = 0.566 rounds up to one step, while 0.08 gives 0.453 and rounds to 0.
  EXPECT_NEAR(distortion_curve_preview(5, 0.1f, 36), 0.1768f, 1e-4f);
  EXPECT_EQ(distortion_curve_preview(5, 0.08f, 36), 0.0f);
  EXPECT_EQ(distortion_curve_preview(5, -0.09f, 36), -distortion_curve_preview(5, 0.09f, 36));
}

TEST(DistortionPreview, FoldIsTheIdentityUndrivenAndFoldsBackWhenDriven) {
  across([](float x) { EXPECT_NEAR(distortion_curve_preview(4, x, 0), x, 1e-6f) << x; });
  // 6 dB (g = 2): the line folds back at g x = 1, so x = 0.75 lands at 2 - 1.5.
  const float g = std::pow(10.0f, 6.0f / 20.0f), e = 1.0f / std::sqrt(g);
  // g x is about 0.5, short of the fold, so only the gain and the scale e apply.
  EXPECT_NEAR(distortion_curve_preview(4, 0.25f, 6), e * g * 0.25f, 1e-6f);
  EXPECT_NEAR(distortion_curve_preview(4, 0.75f, 6), e * (2.0f - g * 0.75f), 1e-6f);
  EXPECT_NEAR(distortion_curve_preview(4, -0.75f, 6), -e * (2.0f - g * 0.75f), 1e-6f);
}

TEST(DistortionPreview, FoldsNeverScaleBelowAThird) {
  for (unsigned type : {4u, 7u}) {
    float peak = 0;
    across([&](float x) { peak = std::max(peak, std::fabs(distortion_curve_preview(type, x, 36))); });
    EXPECT_NEAR(peak, 0.35f, 1e-3f) << type;  // 1/sqrt(63) = 0.126 would be smaller
  }
}

TEST(DistortionPreview, IdentityAndTheSaturatorCurves) {
  across([](float x) {
    for (float db : {0.0f, 12.0f, 36.0f}) {
      EXPECT_EQ(distortion_curve_preview(8, x, db), x);
      const float g = std::pow(10.0f, db / 20.0f);
      // Exact equality holds only while the preview evaluates this same float expression.
      for (unsigned t = 0; t < 4; ++t)
        EXPECT_EQ(distortion_curve_preview(t, x, db), 1.0f / std::sqrt(g) * saturation_curve(t, g * x)) << t;
    }
  });
}

TEST(DistortionPreview, RationalCurvesPassThroughZeroAndStayBounded) {
  for (unsigned type : {6u, 9u, 100u}) {
    EXPECT_NEAR(distortion_curve_preview(type, 0.0f, 24), 0.0f, 1e-7f) << type;
    across([&](float x) { EXPECT_LE(std::fabs(distortion_curve_preview(type, x, 0)), 1.2f * 1.47f) << type; });
  }
  // The negative half of type 6 reaches -1.2 (of the halved drive) where 0.5 g x = -3.
  EXPECT_NEAR(distortion_curve_preview(6, -1.0f, 20), -1.2f / std::sqrt(10.0f), 1e-5f);
  // exp(-16) is about 1e-7, below the tolerance: the positive half has levelled off at 1, giving
  // 0.316 against -0.379 on the negative side.
  EXPECT_NEAR(distortion_curve_preview(6, 1.0f, 20), (1.0f - std::exp(-16.0f)) / std::sqrt(10.0f), 1e-5f);
}

}  // namespace
}  // namespace hm
