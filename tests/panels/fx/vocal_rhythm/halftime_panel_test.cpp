// The halftime panel: read curves, grid, the capped note at the device's real limit, and the
// pattern cells, mode buttons and beat-length knobs driven by synthetic pointer input.
#include "panels/fx/vocal_rhythm/halftime_panel.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/registry/registry.h"
#include "panel_frames.h"

namespace hm {
namespace {

using E = EditorEvent;

TEST(HalftimeView, ReadCurvesGridAndTexts) {
  EXPECT_DOUBLE_EQ(halftime_read_curve(0, 0.25, 0.5), 0.25);
  EXPECT_DOUBLE_EQ(halftime_read_curve(1, 0.25, 0.6), 0.6 - 0.5);
  EXPECT_DOUBLE_EQ(halftime_read_curve(2, 0.0625, 0.01), -0.01);  // below "start" in the first slice
  EXPECT_DOUBLE_EQ(halftime_read_curve(2, 0.25, 0.3), 0.25 - 0.05);
  EXPECT_DOUBLE_EQ(halftime_read_curve(3, 0.25, 1.0), 0.4);  // L / 2.5 travelled
  EXPECT_EQ(halftime_grid_divisions(2, 0.0625), 16);
  EXPECT_EQ(halftime_grid_divisions(1, 0.005), 64);
  EXPECT_EQ(halftime_grid_divisions(1, 1.0), 1);
  EXPECT_EQ(halftime_grid_divisions(0, 0.0625), 4);
  EXPECT_EQ(halftime_grid_divisions(3, 0.0625), 4);
  // The note names the limit the device really applies: 0.45 of its history less one sample.
  EXPECT_EQ(halftime_capped_text(48000.0f), "WINDOW CAPPED AT 4.9 S");
  EXPECT_EQ(halftime_capped_text(44100.0f), "WINDOW CAPPED AT 5.3 S");
  EXPECT_EQ(halftime_capped_text(96000.0f), "WINDOW CAPPED AT 4.9 S");
  EXPECT_EQ(halftime_mode_text(3).short_name, "TAPE STOP");
  EXPECT_EQ(halftime_cell_fill(rgb(0xE3A545), false), (Rgba{0x70, 0x5B, 0x3A, 255}));
  EXPECT_EQ(halftime_cell_fill(rgb(0xE3A545), true), (Rgba{0xB5, 0x87, 0x41, 255}));
}

// The panel in 1040 x 618: display (12, 12)-(850, 516) with the pattern strip in its last
// 30 px, side (858, 12)-(1028, 516), strip (12, 524)-(1028, 606) with 40 px knobs.
class HalftimePanelTest : public testing::PanelFrameTest {
 protected:
  HalftimePanelTest() : PanelFrameTest("halftime") {}
  // Knob slots: 26 % of the strip for the switch, then four of 0.74 x 1016 / 4.
  float knob_x(int i) const { return 12.0f + 0.26f * 1016.0f + (i + 0.5f) * 0.74f * 1016.0f / 4.0f; }
  // Drags a strip knob vertically by dy; answers the last value sent.
  double drag(ImVec2 p, float dy, std::uint32_t param) {
    return testing::final_value(PanelFrameTest::drag(p, {p.x, p.y + dy}), param);
  }
};

TEST_F(HalftimePanelTest, PatternCellsToggleTheirBit) {
  frame(0, 0, false);
  EXPECT_GT(vertices, 500);
  EXPECT_TRUE(inst.drain().empty());
  // Cell 8 spans x 76 + 7 x 96.75 .. + 92.75, y 486 .. 516.
  click({800, 500});
  EXPECT_EQ(value("pattern"), 127.0);
  click({800, 500});
  EXPECT_EQ(value("pattern"), 255.0);
  click({80, 500});
  EXPECT_EQ(value("pattern"), 254.0);
}

TEST_F(HalftimePanelTest, ModeButtonsSetOnlyAnotherMode) {
  // Inner side column from (866, 20): buttons 44 px high every 50 px from y 34.
  click({943, 56});  // halftime, already on
  EXPECT_TRUE(inst.drain().empty());
  click({943, 156});
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(pos("mode")), E::set(pos("mode"), 2), E::end(pos("mode"))}));
}

TEST_F(HalftimePanelTest, BeatKnobsSendTheListsOwnValues) {
  inst.store_param(inst.index("mode"), 1);
  // From 1/16 (entry 3) two entries down is 1/32: exactly 0.125, not 0.13.
  EXPECT_EQ(drag({knob_x(1), 554}, 45, pos("slice_beats")), 0.125);
  inst.store_param(inst.index("slice_beats"), 0.25);
  EXPECT_EQ(drag({knob_x(1), 554}, 70, pos("slice_beats")), 0.0625);
  inst.store_param(inst.index("slice_beats"), 0.25);
  EXPECT_EQ(drag({knob_x(1), 554}, -23, pos("slice_beats")), 0.375);
  EXPECT_EQ(drag({knob_x(0), 554}, -23, pos("length_beats")), 6.0);
  // In halftime mode the slice slot is a dead knob.
  inst.store_param(inst.index("mode"), 0);
  frame(knob_x(1), 554, false);
  frame(knob_x(1), 554, true);
  frame(knob_x(1), 520, true);
  frame(knob_x(1), 520, false);
  EXPECT_TRUE(inst.drain().empty());
}

TEST_F(HalftimePanelTest, DrawsTheRunningDevicesLevelAndReadHead) {
  frame(0, 0, false);
  const int idle = vertices;
  DeviceBox dev = create_device("halftime");
  dev->prepare(48000.0f, 1024);
  dev->apply_params({{"length_beats", 8}});
  std::vector<float> l(1024, 0.25f), r(1024, 0.25f);
  ProcessContext ctx;
  ctx.playing = true;
  ctx.tempo = 60;
  for (int b = 0; b < 100; ++b, ctx.position += 1024) dev->process(l, r, ctx);
  scopes.meters = dev->meters();
  ASSERT_EQ(scopes.meters->value(5), 1.0f);  // capped: the note shows
  frame(0, 0, false);
  EXPECT_GT(vertices, idle + 100);
  frame(0, 0, false, false);  // stopped: no bars, no playhead
  EXPECT_LT(vertices, idle + 100);
}

}  // namespace
}  // namespace hm
