// Filter response curves on a frequency axis: the point count, the x of each frequency and the
// level mapping of both forms.
#include "panels/kit/filter_curve.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/dsp/orvo/filter/orvo_filter_response.h"

namespace hm {
namespace {

const Rect kPlot{{10, 20}, {310, 140}};  // 300 x 120

OrvoFilterSettings lowpass(float cutoff, float res = 0.0f) {
  OrvoFilterSettings s;
  s.kind = 0;
  s.cutoff = cutoff;
  s.resonance = res;
  return s;
}

TEST(FilterCurve, PointsSpanTwentyHertzToTwentyKilohertzOnTheAxis) {
  const FreqAxis axis{kPlot, 16.0, 24000.0};
  const auto pts = filter_curve_points(axis, lowpass(1000.0f), -42.0f, 24.0f, kPlot);
  ASSERT_EQ(pts.size(), 121u);
  EXPECT_FLOAT_EQ(pts.front().x, axis.x_of(20.0));
  EXPECT_NEAR(pts.back().x, axis.x_of(20000.0), 1e-3);
  EXPECT_NEAR(pts[40].x, axis.x_of(200.0), 1e-3);
  // 0 dB at 20 Hz: 42 of 66 dB above the floor, 4 points in from the bottom.
  EXPECT_NEAR(pts.front().y, 136.0f - 112.0f * 42.0f / 66.0f, 0.01f);
  // A notch's -180 dB sits on the floor.
  OrvoFilterSettings notch = lowpass(1000.0f);
  notch.kind = 5;
  for (const auto& pt : filter_curve_points(axis, notch, -42.0f, 24.0f, kPlot)) EXPECT_LE(pt.y, 136.0f);
}

TEST(FilterCurve, FixedFormIgnoresMorphAndMixAndSpansMinus36To24) {
  const FreqAxis axis{kPlot, 16.0, 24000.0};
  OrvoFilterSettings s = lowpass(2000.0f, 1.0f);
  const auto plain = filter_curve_points_fixed(axis, s, kPlot);
  s.mix = 0.2f;
  s.morph = 0.8f;
  const auto moved = filter_curve_points_fixed(axis, s, kPlot);
  ASSERT_EQ(moved.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(moved[i].y, plain[i].y) << i;
  ASSERT_EQ(plain.size(), 141u);
  EXPECT_NEAR(plain.front().y, 140.0f - 120.0f * 36.0f / 60.0f, 0.01f);  // 0 dB
  // The resonant peak (+29 dB) clips at the top; far above the cutoff the curve rests on the bottom.
  EXPECT_FLOAT_EQ(plain[93].y, 20.0f);  // 1968 Hz
  EXPECT_FLOAT_EQ(plain.back().y, 140.0f);
}

}  // namespace
}  // namespace hm
