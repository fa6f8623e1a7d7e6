/*
 * Checks the icon geometry as plain numbers first, then the vertices that draw_icon really adds to
 * a window's draw list. The drawing tests run inside a harness frame, since they need a current
 * window. Each notes the vertex count before drawing and reads only from there on, so vertices
 * already in the list don't count.
 */
#include "panels/icons/icons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "panels/support/imgui_harness.h"

namespace hm {
namespace {

TEST(Icons, ScaleAndStrokePerRectangle) {
  struct Case {
    float w, h, scale, stroke;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The shorter side over 20 gives the scale, held to 0.75 .. 1.5, and 1.5 times that gives the
  // stroke, held to 1.2 .. 2.2. 10x40 gives 0.5, raised to 0.75, and a stroke of 1.125, raised to
  // 1.2. A NaN side is passed over for the other one.
  const Case cases[] = {{20, 20, 1.0f, 1.5f}, {16, 16, 0.8f, 1.2f}, {10, 40, 0.75f, 1.2f},
                        {60, 60, 1.5f, 2.2f}, {nan, 30, 1.5f, 2.2f}, {24, nan, 1.2f, 1.8f}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(icon_scale(c.w, c.h), c.scale) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(icon_stroke_width(icon_scale(c.w, c.h)), c.stroke) << c.w << "x" << c.h;
  }
}

TEST(Icons, ArcSegments) {
  const float pi = 3.14159265f;
  EXPECT_EQ(icon_arc_segments(-0.4f * pi, 0.4f * pi), 11);
  EXPECT_EQ(icon_arc_segments(0, 0.5f), 3);
  const auto pts = icon_arc_points(0, 0, 2, 0, pi / 2);
  EXPECT_EQ(pts.size(), static_cast<std::size_t>(icon_arc_segments(0, pi / 2) + 1));
  EXPECT_NEAR(pts.back().y, 2, 1e-5);  // clockwise: a quarter turn points down
}

TEST(Icons, EveryKindDrawsInsideItsBox) {
  testing::ImGuiHarness ui;
  ui.frame([] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (int k = 0; k < kIconCount; ++k) {
      const int before = dl->VtxBuffer.Size;
      const ImVec2 min{100, 100}, max{120, 120};
      draw_icon(dl, min, max, static_cast<IconKind>(k), palette::text);
      ASSERT_GT(dl->VtxBuffer.Size, before) << "kind " << k;
      for (int v = before; v < dl->VtxBuffer.Size; ++v) {
        const ImVec2 p = dl->VtxBuffer[v].pos;
        // ±6.5 units, a few kinds to 9, plus half a stroke and anti-aliasing fringe.
        EXPECT_LT(std::fabs(p.x - 110), 11.5f) << "kind " << k;
        EXPECT_LT(std::fabs(p.y - 110), 11.5f) << "kind " << k;
      }
    }
  });
}

TEST(Icons, StepGridDimsUnlitCellsAlphaToo) {
  testing::ImGuiHarness ui;
  ui.frame([] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const int before = dl->VtxBuffer.Size;
    const Rgba half = with_alpha(rgb(0xFFFFFF), 0.5f);  // 127 in every channel
    draw_icon(dl, {0, 0}, {20, 20}, IconKind::StepGrid2, half);
    bool dim_seen = false;
    for (int v = before; v < dl->VtxBuffer.Size; ++v) {
      const ImU32 c = dl->VtxBuffer[v].col;
      // Looks for one such vertex, not all of them, because lit cells keep the full alpha.
      if ((c >> 24) == 44) dim_seen = true;  // round(127 * 0.35)
    }
    EXPECT_TRUE(dim_seen);
  });
}

}  // namespace
}  // namespace hm
