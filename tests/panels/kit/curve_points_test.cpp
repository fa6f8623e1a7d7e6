// The curve point builders: counts, ends and the worked values of the chorus curve, the Orvo
// mark's waves and the Voltarn string.
#include "panels/kit/curve_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <cmath>

namespace hm {
namespace {

const Rect kPlot{{52, 34}, {452, 234}};  // 400 x 200

TEST(CurvePoints, ChorusCurveSpansThePlotAndKeepsHalfAMillisecond) {
  // 12 ms ± 3: the axis of the panel runs 8 .. 16 ms.
  auto pts = chorus_delay_points(kPlot, 8.0f, 16.0f, 12.0f, 3.0f, 2.0f, 0.0f, 200);
  ASSERT_EQ(pts.size(), 201u);
  EXPECT_EQ(pts.front().x, 52.0f);
  EXPECT_EQ(pts.back().x, 452.0f);
  EXPECT_FLOAT_EQ(pts.front().y, 134.0f);  // sin 0: the base delay at mid height
  EXPECT_NEAR(pts[25].y, 234.0f - 200.0f * 7.0f / 8.0f, 1e-3f);  // a quarter cycle in: 15 ms
  EXPECT_NEAR(pts[75].y, 234.0f - 200.0f * 1.0f / 8.0f, 1e-3f);  // three quarters: 9 ms
  // A quarter cycle ahead starts at the top of its swing.
  EXPECT_FLOAT_EQ(chorus_delay_points(kPlot, 8.0f, 16.0f, 12.0f, 3.0f, 2.0f, 0.25f, 200).front().y, 59.0f);

  // No depth: flat at the delay.
  pts = chorus_delay_points(kPlot, 8.0f, 16.0f, 12.0f, 0.0f, 2.0f, 0.0f, 40);
  EXPECT_TRUE(std::all_of(pts.begin(), pts.end(), [](ImVec2 p) { return p.y == 134.0f; }));
  // Troughs below 0.5 ms are cut flat there; on an axis from 0 that is above the bottom edge.
  pts = chorus_delay_points(kPlot, 0.0f, 15.0f, 1.0f, 10.0f, 2.0f, 0.0f, 200);
  const float lowest = std::max_element(pts.begin(), pts.end(), [](ImVec2 a, ImVec2 b) { return a.y < b.y; })->y;
  EXPECT_FLOAT_EQ(lowest, 234.0f - 200.0f * 0.5f / 15.0f);
  // Values outside the axis stay on the plot's edges.
  pts = chorus_delay_points(kPlot, 10.0f, 12.0f, 11.0f, 5.0f, 2.0f, 0.0f, 200);
  EXPECT_FLOAT_EQ(pts[25].y, 34.0f);
  EXPECT_FLOAT_EQ(pts[75].y, 234.0f);
}

TEST(CurvePoints, NoCountNoPoints) {
  EXPECT_TRUE(chorus_delay_points(kPlot, 8.0f, 16.0f, 12.0f, 3.0f, 2.0f, 0.0f, 0).empty());
  EXPECT_TRUE(orvo_mark_wave_points(50, 50, 20, 0, 0, 30, 0).empty());
  EXPECT_TRUE(voltarn_string_points(50, 50, 30, -3).empty());
  EXPECT_EQ(chorus_delay_points(kPlot, 8.0f, 16.0f, 12.0f, 3.0f, 2.0f, 0.0f, 1).size(), 2u);
}

TEST(CurvePoints, OrvoWaves) {
  const float cx = 100.0f, cy = 100.0f, r = 40.0f;
  for (int k = 0; k < 3; ++k) {
    const float yc = cy + (0.02f + 0.22f * static_cast<float>(k)) * r;
    const float hw = std::sqrt(std::max(r * r - (yc - cy) * (yc - cy), 0.0f)) - 2.0f;
    const auto pts = orvo_mark_wave_points(cx, yc, hw, k, 0.0f, r, 22);
    ASSERT_EQ(pts.size(), 23u);
    EXPECT_FLOAT_EQ(pts.front().x, cx - hw);
    EXPECT_FLOAT_EQ(pts.back().x, cx + hw);
    for (const ImVec2& p : pts) EXPECT_LE(std::fabs(p.y - yc), 0.07f * r + 1e-4f);
  }
  // Wave 0 at phase 0 starts on its centre line and first swings up (y grows downwards).
  const auto w0 = orvo_mark_wave_points(cx, 100.8f, 36.0f, 0, 0.0f, r, 22);
  EXPECT_FLOAT_EQ(w0.front().y, 100.8f);
  EXPECT_LT(w0[2].y, 100.8f);
  // A phase of 2 is a whole turn: the same wave.
  const auto turned = orvo_mark_wave_points(cx, 100.8f, 36.0f, 0, 2.0f, r, 22);
  for (std::size_t i = 0; i < w0.size(); ++i) EXPECT_NEAR(turned[i].y, w0[i].y, 1e-4f);
}

TEST(CurvePoints, VoltarnString) {
  const float cx = 60.0f, cy = 60.0f, r = 30.0f;
  const auto pts = voltarn_string_points(cx, cy, r, 28);
  ASSERT_EQ(pts.size(), 29u);
  EXPECT_FLOAT_EQ(pts.front().x, cx - 0.62f * r);
  EXPECT_FLOAT_EQ(pts.back().x, cx + 0.62f * r);
  EXPECT_FLOAT_EQ(pts.front().y, cy + 1.5f);
  EXPECT_NEAR(pts.back().y, cy + 1.5f, 1e-5f);
  // The largest swing is the first one, upwards: y above the rest line there.
  const auto top = std::min_element(pts.begin(), pts.end(), [](ImVec2 a, ImVec2 b) { return a.y < b.y; });
  const auto bottom = std::max_element(pts.begin(), pts.end(), [](ImVec2 a, ImVec2 b) { return a.y < b.y; });
  EXPECT_LT(top - pts.begin(), bottom - pts.begin());
  EXPECT_GT((cy + 1.5f) - top->y, bottom->y - (cy + 1.5f));
  // e = 1/6 of the way (i about 4.67): the envelope has just risen; i = 5 sits near the crest.
  EXPECT_LT(pts[5].y, cy + 1.5f - 0.3f * 0.48f * r);
}

}  // namespace
}  // namespace hm
