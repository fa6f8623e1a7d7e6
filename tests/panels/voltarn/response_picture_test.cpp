// Voltarn's response picture: its bands, dB scales, matched ranges and veils, and the fall-back
// from learn curves to the cabinet curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "panels/support/imgui_harness.h"
#include "panels/voltarn/response_picture.h"

namespace hm {
namespace {

RigView cab_view(float peak, int instrument = 0) {
  RigView v;
  v.cab_db.fill(-20.0f);
  v.cab_db[20] = peak;  // 250 Hz, inside both ranges
  v.cab_db[59] = 40.0f;  // above every range: never sets the scale
  v.instrument = instrument;
  return v;
}

RigView learn_view(float peak, std::size_t size = 60) {
  RigView v = cab_view(30.0f);
  voltarn::Report r;
  r.target_env.assign(size, -10.0f);
  r.result_env.assign(size, -12.0f);
  r.result_env[24] = peak;
  v.report = r;
  return v;
}

TEST(ResponsePicture, BandsAndRanges) {
  const auto bands = match_band_indices(kPictureLowHz, kPictureHighHz);
  ASSERT_EQ(bands.size(), 54u);
  EXPECT_EQ(bands.front(), 2u);
  EXPECT_EQ(bands.back(), 55u);
  EXPECT_EQ(match_band_indices(25, 25), std::vector<std::size_t>{0});  // both ends included
  EXPECT_EQ(matched_range_text(matched_range(cab_view(0))), "MATCHED 75 HZ \xE2\x80\x93 9 KHZ");
  EXPECT_EQ(matched_range_text(matched_range(cab_view(0, 1))), "MATCHED 30 HZ \xE2\x80\x93 5 KHZ");
  EXPECT_FLOAT_EQ(picture_x(30, 100, 400), 100.0f);
  EXPECT_FLOAT_EQ(picture_x(16000, 100, 400), 400.0f);
}

TEST(ResponsePicture, Scales) {
  const struct {
    RigView view;
    double top, bottom;
  } cases[] = {
      {cab_view(0.0f), 12, -30},   {cab_view(-1.5f), 6, -36},  {learn_view(2.0f), 12, -42},
      {learn_view(-11.0f), 0, -54},  // the record's -10 is the largest
      {learn_view(2.0f, 59), 42, 0},  // 59 values: the cabinet's 30 dB sets the scale
  };
  for (const auto& c : cases) {
    const DbScale s = picture_scale(c.view);
    EXPECT_DOUBLE_EQ(s.top, c.top);
    EXPECT_DOUBLE_EQ(s.bottom, c.bottom);
  }
  EXPECT_FALSE(has_learn_curves(learn_view(2.0f, 59)));
  EXPECT_TRUE(has_learn_curves(learn_view(2.0f)));
  // Curves with nothing finite in range scale as 0 dB.
  RigView nulls = learn_view(2.0f);
  nulls.report->target_env.assign(60, NAN);
  nulls.report->result_env.assign(60, NAN);
  EXPECT_DOUBLE_EQ(picture_scale(nulls).top, 12.0);
  RigView nan_cab = cab_view(0);
  nan_cab.cab_db.fill(NAN);
  EXPECT_DOUBLE_EQ(picture_scale(nan_cab).top, 12.0);
}

TEST(ResponsePicture, PointsStayWithinFivePercentOfThePlot) {
  const std::array<float, 60> values = [] {
    std::array<float, 60> v{};
    v.fill(0.0f);
    v[10] = 100.0f;
    v[11] = -100.0f;
    v[12] = NAN;
    v[13] = 12.0f;
    v[14] = -30.0f;
    return v;
  }();
  const std::vector<std::size_t> bands{10, 11, 12, 13, 14};
  const auto pts = band_points(values, bands, {12, -30}, 0, 600, 100, 200);
  ASSERT_EQ(pts.size(), 5u);
  EXPECT_FLOAT_EQ(pts[0].y, 95.0f);
  EXPECT_FLOAT_EQ(pts[1].y, 205.0f);
  EXPECT_FLOAT_EQ(pts[2].y, 200.0f);
  EXPECT_FLOAT_EQ(pts[3].y, 100.0f);
  EXPECT_FLOAT_EQ(pts[4].y, 200.0f);
  for (const ImVec2& p : pts) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

// Every vertex the picture adds, in both modes and for every kind of view, is finite and
// inside the rect grown by the clip margin; the veils cover the ends of the axis.
TEST(ResponsePicture, DrawsFiniteGeometryInsideItsRect) {
  testing::ImGuiHarness ui({900, 500});
  RigView nulls = learn_view(2.0f);
  nulls.report->target_env.assign(60, NAN);
  const RigView views[] = {cab_view(0), learn_view(2), learn_view(2, 59), nulls, cab_view(0, 1)};
  for (const RigView& v : views) {
    for (bool full : {true, false}) {
      ui.frame([&] {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const int before = dl->VtxBuffer.Size;
        draw_response_picture(dl, {{50, 40}, {650, 300}}, v, full);
        ASSERT_GT(dl->VtxBuffer.Size, before);
        for (int i = before; i < dl->VtxBuffer.Size; ++i) {
          const ImVec2 p = dl->VtxBuffer[i].pos;
          ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
          // Echo copies rise up to 18 px above the curve, clipped only at draw time.
          EXPECT_GE(p.x, 40.0f);
          EXPECT_LE(p.x, 660.0f);
        }
      });
    }
  }
}

// The veils cover the axis outside the matched range, from 20 px above the plot to its bottom.
TEST(ResponsePicture, VeilsOutsideTheMatchedRange) {
  testing::ImGuiHarness ui({900, 500});
  const ImU32 veil = im(Rgba{5, 6, 7, 158});
  for (int instrument : {0, 1}) {
    for (bool full : {true, false}) {
      ui.frame([&] {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const int before = dl->VtxBuffer.Size;
        draw_response_picture(dl, {{50, 40}, {650, 300}}, cab_view(0, instrument), full);
        std::vector<ImVec2> corners;
        for (int i = before; i < dl->VtxBuffer.Size; ++i)
          if (dl->VtxBuffer[i].col == veil) corners.push_back(dl->VtxBuffer[i].pos);
        ASSERT_EQ(corners.size(), 8u);  // two rectangles
        const MatchedRange range = matched_range(cab_view(0, instrument));
        const float top = full ? 66 : 44, bottom = full ? 284 : 296;
        auto has = [&](ImVec2 p) {
          return std::any_of(corners.begin(), corners.end(),
                             [&](ImVec2 c) { return std::fabs(c.x - p.x) < 0.01f && std::fabs(c.y - p.y) < 0.01f; });
        };
        EXPECT_TRUE(has({50, top - 20}));
        EXPECT_TRUE(has({picture_x(range.lo, 50, 650), bottom}));
        EXPECT_TRUE(has({picture_x(range.hi, 50, 650), top - 20}));
        EXPECT_TRUE(has({650, bottom}));
      });
    }
  }
}

TEST(ResponsePicture, EchoAlphasFadeWithDistance) {
  testing::ImGuiHarness ui;
  ui.frame([] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const std::vector<ImVec2> pts{{0, 50}, {100, 60}};
    const int before = dl->VtxBuffer.Size;
    curve_echo(dl, pts, rgb(0x9CE6EE), 9, 2);
    ASSERT_GT(dl->VtxBuffer.Size, before);
    float highest = 1e9f;
    for (int i = before; i < dl->VtxBuffer.Size; ++i) highest = std::min(highest, dl->VtxBuffer[i].pos.y);
    EXPECT_NEAR(highest, 50.0f - 18.0f, 1.5f);
    // 0.13 / 36 of 255 truncates to 0: a sixth copy is not drawn.
    const int n = dl->VtxBuffer.Size;
    curve_echo(dl, pts, rgb(0x9CE6EE), 9, 0);
    glow_line(dl, std::vector<ImVec2>{{0, 0}}, rgb(0x9CE6EE), 1.4f);
    EXPECT_EQ(dl->VtxBuffer.Size, n);
  });
}

}  // namespace
}  // namespace hm
