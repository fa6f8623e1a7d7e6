// The chip strip in headless frames: chips that fit, and a drag that starts on one.
#include <gtest/gtest.h>

#include <array>

#include "panels/orvo/modview/source_chips.h"
#include "panels/support/imgui_harness.h"

namespace hm {
namespace {

TEST(OrvoSourceChips, ADragOnAChipBecomesThePayload) {
  testing::ImGuiHarness ui;
  OrvoPanelState state;
  ModSnapshot snapshot;
  const std::array<std::size_t, 7> sources = {1, 5, 6, 9, 15, 16, 20};
  const auto frame = [&](float x, float y, bool down) {
    ui.mouse(x, y, down);
    return ui.frame([&] { orvo_source_chips(ImGui::GetWindowDrawList(), state, snapshot, {{10, 10}, {310, 200}}, sources); });
  };
  // Chip 5 (source 16) is the second row's second chip: x 10 + 76.25, y 10 + 29.
  const float x = 10 + 76.25f + 30, y = 10 + 29 + 12;
  frame(x, y, false);
  frame(x, y, true);
  for (int i = 1; i <= 4; ++i) frame(x + 10.0f * i, y + 5.0f * i, true);
  EXPECT_TRUE(state.source_drag.on);
  EXPECT_EQ(state.source_drag.source, 16u);
  EXPECT_FLOAT_EQ(state.source_drag.origin.x, 10 + 76.25f + 71.25f / 2);
  EXPECT_FLOAT_EQ(state.source_drag.origin.y, 10 + 29 + 12);

  // 50 points tall: only the first row is drawn, so the second row cannot be dragged.
  OrvoPanelState low;
  const auto low_frame = [&](float fx, float fy, bool down) {
    ui.mouse(fx, fy, down);
    return ui.frame([&] { orvo_source_chips(ImGui::GetWindowDrawList(), low, snapshot, {{10, 10}, {310, 60}}, sources); });
  };
  const int drawn_low = low_frame(x, y, false)->TotalVtxCount;
  low_frame(x, y, true);
  for (int i = 1; i <= 4; ++i) low_frame(x + 10.0f * i, y + 5.0f * i, true);
  EXPECT_FALSE(low.source_drag.on);
  EXPECT_LT(drawn_low, frame(0, 0, false)->TotalVtxCount);
}

}  // namespace
}  // namespace hm
