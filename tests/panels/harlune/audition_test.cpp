// The mouse audition shared by the chord pads and the trigger keys: what it sends while a
// widget is held, let go, or another is pressed, and the note-off of a state dropped mid-chord.
#include "panels/harlune/audition.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/commands/running_instances.h"
#include "engine/device/events.h"
#include "engine/dsp/tap/tap.h"
#include "engine/harlune/device.h"
#include "panels/support/imgui_harness.h"

namespace hm {
namespace {

struct Sent {
  std::size_t slot;
  bool on;
};

class AuditionTest : public ::testing::Test {
 protected:
  AuditionTest() {
    register_running_instance(device.instance());
    editor.command_log.emplace();
  }
  std::vector<Sent> sent() {
    std::vector<Sent> out;
    for (const RunCommand& c : *editor.command_log) {
      EXPECT_EQ(c.name, "harlune_audition");
      EXPECT_EQ(c.args["track"], "plugin");
      if (c.args["on"].get<bool>()) {
        EXPECT_EQ(c.args["velocity"], 100);
      }
      out.push_back({c.args["slot"].get<std::size_t>(), c.args["on"].get<bool>()});
    }
    editor.command_log->clear();
    return out;
  }
  // The slots the device sounds after one block.
  std::uint32_t lit_after_block() {
    EventBuffer out(4096);
    device.process_events(64, ProcessContext{}, {}, false, out);
    return static_cast<std::uint32_t>(device.meters()->value(harlune_readout::kSlotsLow));
  }
  void press(bool down, std::size_t slot) {
    PanelCtx ctx{inst, editor, device.meters(), 1.0};
    press_audition(ctx, down, "plugin", audition, slot);
  }

  HarluneDevice device;
  testing::FakeInstance inst{"harlune"};
  PanelEditorState editor;
  AuditionState audition;
};

TEST_F(AuditionTest, HoldReleaseAndASecondWidget) {
  press(true, 2);
  press(true, 2);  // still held: nothing more
  auto s = sent();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(s[0].on && s[0].slot == 2);
  EXPECT_EQ(lit_after_block(), 1u << 2);

  press(false, 5);  // another widget not held: leaves this audition alone
  EXPECT_TRUE(sent().empty());

  press(true, 5);  // a second widget ends the first before it starts
  s = sent();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_TRUE(!s[0].on && s[0].slot == 2);
  EXPECT_TRUE(s[1].on && s[1].slot == 5);
  EXPECT_EQ(lit_after_block(), 1u << 5);

  press(false, 5);
  s = sent();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(!s[0].on && s[0].slot == 5);
  EXPECT_FALSE(audition.running);
  EXPECT_EQ(lit_after_block(), 0u);
}

TEST_F(AuditionTest, DroppingTheStateMidChordEndsIt) {
  auto held = std::make_unique<AuditionState>();
  {
    PanelCtx ctx{inst, editor, device.meters(), 1.0};
    press_audition(ctx, true, "plugin", *held, 3);
  }
  EXPECT_EQ(lit_after_block(), 1u << 3);
  // Moved into another record, it is still one audition: the moved-from record sends nothing.
  AuditionState moved = std::move(*held);
  held.reset();
  EXPECT_EQ(lit_after_block(), 1u << 3);
  { AuditionState gone = std::move(moved); }
  EXPECT_EQ(lit_after_block(), 0u);
  // Nothing running: dropping it again sends nothing, and a device gone meanwhile is no fault.
  AuditionState idle;
  {
    auto other = std::make_unique<HarluneDevice>();
    register_running_instance(other->instance());
    PanelCtx ctx{inst, editor, other->meters(), 1.0};
    press_audition(ctx, true, "plugin", idle, 1);
  }
  end_audition_now(idle);
  EXPECT_FALSE(idle.running);
}

}  // namespace
}  // namespace hm
