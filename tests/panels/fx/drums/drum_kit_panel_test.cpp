// The Drum Kit panel: pads that glow from the device's readouts and fade over frames, the kit
// row, the knobs, note names, and frames at odd sizes.
#include "panels/fx/drums/drum_kit_panel.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/registry/registry.h"
#include "panels/fx/vocal_rhythm/panel_frames.h"
#include "panels/widgets/value_format.h"

namespace hm {
namespace {

using E = EditorEvent;

TEST(DrumKitGlow, HoldsAHitThenFades) {
  float held = 0.0f;
  EXPECT_EQ(drum_pad_glow(held, 0.0f), 0.0f);
  EXPECT_EQ(drum_pad_glow(held, 1.0f), 1.0f);
  std::vector<float> shown;
  for (int frame = 1; frame <= 10; ++frame) shown.push_back(drum_pad_glow(held, 0.0f));
  EXPECT_EQ(shown[4], 1.0f) << "fully lit 5 frames later";
  EXPECT_LT(shown[5], 1.0f);
  EXPECT_LT(shown[9], 0.5f) << "below half after 10 frames";
  EXPECT_GT(shown[8], 0.5f);
  EXPECT_EQ(drum_pad_fill(rgb(0xE3A545), 0.0f), mix_toward(rgb(0x2A2E33), rgb(0xE3A545), 0.1f));
  EXPECT_EQ(drum_pad_fill(rgb(0xE3A545), 1.0f), mix_toward(rgb(0x2A2E33), rgb(0xE3A545), 0.85f));
  EXPECT_EQ(format_value(UnitKind::Note, kDrumPads[0].note), "C2");
  EXPECT_EQ(format_value(UnitKind::Note, kDrumPads[4].note), "F#2");
}

// In 1040 x 618: the pad card (10, 10)-(1030, 412), the kit row (50, 17)-(354, 37) in four
// cells of 76 px, the first knob row at y 448 with 44 px knobs 106 px apart from x 308.
class DrumKitPanelTest : public testing::PanelFrameTest {
 protected:
  DrumKitPanelTest() : PanelFrameTest("drums") {}
};

TEST_F(DrumKitPanelTest, KitRowAndKnobs) {
  inst.store_param(inst.index("kit"), 2.6);  // rounds to Dusty
  click({316, 27});
  EXPECT_TRUE(inst.drain().empty()) << "Dusty is already selected";
  click({164, 27});
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(pos("kit")), E::set(pos("kit"), 1), E::end(pos("kit"))}));
  const double decay = testing::one_gesture_value(drag({414, 448}, {414, 420}), pos("decay"));
  EXPECT_GT(decay, device_info("drums")->params[*inst.find_param("decay")].default_value);
}

TEST_F(DrumKitPanelTest, PadsGlowFromTheDevicesReadouts) {
  scopes.meters = testing::struck("drums", 0, 36, 42);
  frame(0, 0, false);
  const DrumKitGlow* glow = scopes.find_panel_state<DrumKitGlow>();
  ASSERT_NE(glow, nullptr);
  for (std::size_t i = 0; i < kDrumPads.size(); ++i) EXPECT_EQ(glow->level[i], scopes.meters->value(i)) << i;
  EXPECT_GT(glow->level[0], 0.1f);
  EXPECT_GT(glow->level[4], 0.1f);
  EXPECT_EQ(glow->level[1], 0.0f);
  const float kick = glow->level[0];
  scopes.meters = nullptr;  // the device gone: the pads fade
  frame(0, 0, false);
  EXPECT_FLOAT_EQ(scopes.find_panel_state<DrumKitGlow>()->level[0], 0.86f * kick);
  EXPECT_TRUE(inst.drain().empty());
}

TEST_F(DrumKitPanelTest, OddSizesIdleAndPlaying) {
  frames_at_odd_sizes();
  scopes.meters = testing::struck("drums", 0, 38);
  frames_at_odd_sizes();
}

}  // namespace
}  // namespace hm
