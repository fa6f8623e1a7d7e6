// Calmyr's pattern section and full layout drawn headless at layout and odd sizes, idle and with
// a sequence running, and their edits (lane clicks, length, step recording from played keys) as
// the host receives them.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dsp/calmyr/calmyr_synth.h"
#include "engine/registry/registry.h"
#include "panels/calmyr/calmyr_sections.h"
#include "panels/calmyr/calmyr_widgets.h"
#include "panels/support/imgui_harness.h"
#include "panels/support/panel_edits.h"

namespace hm {
namespace {

class CalmyrPatternTest : public testing::PanelEditTest {
 protected:
  CalmyrPatternTest() : PanelEditTest("calmyr") {}

  void draw(PanelCtx& ctx) override {
    const TapSet* taps = meters.get();
    // The null check comes first, so without a device the section is drawn as asleep and with null
    // taps.
    const bool awake = taps && taps->value(kReadIdle) < 0.5f;
    if (full)
      calmyr_full_layout(ctx, ImGui::GetWindowDrawList(), rect, ctx.command_context(), state, taps, awake);
    else
      calmyr_pattern_section(ctx, ImGui::GetWindowDrawList(), rect, ctx.command_context(), state, taps);
  }

  // A fresh device with the panel's parameter values, its readouts shown to the panel.
  void start_device(bool sequence) {
    device = create_device("calmyr");
    device->prepare(48000.0f, 512);
    params = default_param_map(device_info("calmyr")->params);
    params["seq_on"] = sequence ? 1.0 : 0.0;
    device->apply_params(params);
    meters = device->meters();
  }

  // One block with a note-on (and, for a short key, its note-off).
  void play(int key, bool hold = false) {
    std::vector<float> left(512), right(512);
    // Sample offsets within one block of 512: the key goes down at 0 and up at 200. By the next
    // frame a short key is already released, so the recorder can't rely on seeing it held.
    const NoteEvent events[] = {{0, 0x90, static_cast<std::uint8_t>(key), 100, 3},
                                {200, 0x80, static_cast<std::uint8_t>(key), 0, 3}};
    ProcessContext pc;
    // A held key is made by passing just the first event.
    pc.events = {events, hold ? 1u : 2u};
    device->process(left, right, pc);
  }

  void run_blocks(int n) {
    std::vector<float> left(512), right(512);
    for (int i = 0; i < n; ++i) device->process(left, right, {});
  }

  // Measured from the right edge: in a section 800 wide the chip is clicked at x 618.
  ImVec2 rec_chip() const { return {rect.max.x - 182.0f, rect.min.y + 14.0f}; }

  bool full = false;
  CalmyrPanelState state;
  ParamMap params;
};

TEST_F(CalmyrPatternTest, DrawsAtLayoutAndOddSizesBothTabsIdleAndRunning) {
  const std::vector<Rect> pattern_rects = {{{0, 0}, {520, 300}}, {{3, 9}, {521, 301}},  {{0, 0}, {803, 377}},
                                           {{0, 0}, {97, 61}},   {{11, 5}, {287, 171}}, {{0, 0}, {1400, 520}}};
  // The first body is what a 1280 by 800 editor leaves after its margins of 10 and the 52 taken by
  // the header.
  const std::vector<Rect> bodies = {{{10, 62}, {1270, 790}}, {{10, 62}, {1250, 750}}, {{10, 62}, {1390, 790}},
                                    {{0, 0}, {1017, 390}},   {{7, 3}, {641, 401}}};
  set("seq_on", 1);
  set("seq_s3_note", -20);
  set("seq_s4_glide", 1);
  set("seq_s5_tie", 1);
  for (int running = 0; running < 2; ++running) {
    if (running) {
      start_device(true);
      play(60, true);
      run_blocks(30);
      // Makes sure the sequencer really runs; otherwise the second pass would only repeat the idle
      // one.
      ASSERT_GT(meters->value(kReadClockRunning), 0.5f);
    }
    for (const bool sequencer : {false, true}) {
      state.pattern_tab_sequencer = sequencer;
      full = false;
      frames_at(pattern_rects);
      full = true;
      for (const bool wide : {false, true}) {
        state.wide_pattern = wide;
        frames_at(bodies);
      }
    }
  }
  EXPECT_TRUE(inst.drain().empty());
}

TEST_F(CalmyrPatternTest, FullBandsDropModulationWhenWide) {
  // The body is 1260 by 728. The control band takes 0.56 of that height normally, ending at
  // 469.68, and 0.44 when wide, ending at 382.32.
  const Rect body{{10, 62}, {1270, 790}};
  const CalmyrBands plain = calmyr_full_bands(body, false);
  ASSERT_TRUE(plain.modulation.has_value());
  EXPECT_FLOAT_EQ(plain.pattern.max.x, 1270.0f);
  EXPECT_FLOAT_EQ(plain.control.max.y, 62.0f + 0.56f * 728.0f);
  const CalmyrBands wide = calmyr_full_bands(body, true);
  EXPECT_FALSE(wide.modulation.has_value());
  EXPECT_FLOAT_EQ(wide.control.max.y, 62.0f + 0.44f * 728.0f);
  // Above 520 the section still has its REC chip, as the next test shows, so going wide can't take
  // it away.
  EXPECT_GT(wide.pattern.width(), 520.0f);
}

TEST_F(CalmyrPatternTest, WideAndRecOnlyOnSequencerOverFiveHundredTwenty) {
  state.pattern_tab_sequencer = true;
  for (const float w : {520.0f, 521.0f}) {
    rect = {{0, 0}, {w, 300}};
    // Cleared each round because the chip is a toggle and would otherwise switch recording off.
    state.step_recording = false;
    click(rec_chip());
    EXPECT_EQ(state.step_recording, w > 520.0f) << w;
  }
  state.pattern_tab_sequencer = false;
  state.step_recording = false;
  // The section is still 521 wide here, so only the tab can be what stops the click.
  click(rec_chip());
  EXPECT_FALSE(state.step_recording);
}

TEST_F(CalmyrPatternTest, LaneAndLengthClicksWriteOneParameter) {
  state.pattern_tab_sequencer = true;
  rect = {{0, 0}, {800, 330}};
  // A step is 48.75 wide and the lanes start at 259, 15 apart. Step index 1 in lane 0 is clicked
  // at (83.125, 266.5).
  const float L = 10.0f, W = 780.0f, cw = W / 16.0f, gy1 = 330.0f - 8.0f - 67.0f;
  set("seq_length", 4);
  set("seq_s2_on", 1);
  const struct {
    int lane, step;
    std::string name;
    double to;
  } cases[] = {{0, 1, "seq_s2_on", 0}, {1, 9, "seq_s10_accent", 1}, {2, 15, "seq_s16_glide", 1}};
  // Lane clicks toggle: seq_s2_on was set to 1 and goes to 0, the others go from off to 1. Steps
  // 10 and 16 lie past the length of 4 and can be edited all the same.
  for (const auto& c : cases) {
    const ImVec2 at{L + (c.step + 0.5f) * cw, gy1 + 4.0f + 15.0f * c.lane + 7.5f};
    EXPECT_EQ(click(at), (Edit{{pos(c.name), c.to}})) << c.name;
  }
  // The strip under the lanes sets the length to the clicked step counted from 1, so index 11
  // gives 12.
  EXPECT_EQ(click({L + 11.5f * cw, gy1 + 57.0f}), (Edit{{pos("seq_length"), 12}}));
}

TEST_F(CalmyrPatternTest, StepRecordingFromPlayedKeys) {
  state.pattern_tab_sequencer = true;
  rect = {{0, 0}, {800, 330}};
  set("seq_length", 4);
  start_device(false);
  click(rec_chip());
  ASSERT_TRUE(state.step_recording);
  frame(0, 0, false);  // armed: the present count is taken, nothing written
  EXPECT_TRUE(inst.drain().empty());

  // The panel learns of a key from the readouts, so the block must be processed before the frame
  // that writes the step.
  const auto record = [&](int key) {
    play(key);
    frame(0, 0, false);
    return testing::gesture_edits(inst.drain());
  };
  // The first key becomes the root, hence note 0. The length stays 4 until more than four steps
  // are recorded.
  EXPECT_EQ(record(48), (Edit{{pos("seq_s1_note"), 0}, {pos("seq_s1_on"), 1}, {pos("seq_length"), 4}}));
  // Notes are offsets from the root 48, limited to 24 either way: 78 would be 30 and becomes 24,
  // and 20 below would be -28 and becomes -24.
  EXPECT_EQ(record(78), (Edit{{pos("seq_s2_note"), 24}, {pos("seq_s2_on"), 1}, {pos("seq_length"), 4}}));
  EXPECT_EQ(record(20), (Edit{{pos("seq_s3_note"), -24}, {pos("seq_s3_on"), 1}, {pos("seq_length"), 4}}));
  record(50);
  // 55 - 48 = 7. This is the fifth step, one past the length, so the length grows with it.
  EXPECT_EQ(record(55), (Edit{{pos("seq_s5_note"), 7}, {pos("seq_s5_on"), 1}, {pos("seq_length"), 5}}));
  frame(0, 0, false);  // no key since: no step
  EXPECT_TRUE(inst.drain().empty());

  // A device rebuilt by a preset load counts from 0 again: that re-arms, it writes no step.
  start_device(false);
  frame(0, 0, false);
  EXPECT_TRUE(inst.drain().empty());
  EXPECT_EQ(state.recorded_steps, 5u);
  // The root and the step count survive the new device: 60 - 48 = 12, written to step 6.
  EXPECT_EQ(record(60), (Edit{{pos("seq_s6_note"), 12}, {pos("seq_s6_on"), 1}, {pos("seq_length"), 6}}));

  // Ten keys fill steps 7 to 16. The last one ends recording by itself, so the key after it writes
  // nothing.
  for (int n = 7; n <= 16; ++n) record(48);
  EXPECT_FALSE(state.step_recording);
  EXPECT_EQ(state.recorded_steps, 16u);
  EXPECT_TRUE(record(50).empty());
}

TEST(CalmyrStepRecording, AdvancesOneStepPerChangedCount) {
  CalmyrPanelState s;
  EXPECT_FALSE(advance_step_recording(s, 3, 60, 16, std::nullopt));  // off
  s.step_recording = true;
  // The first count seen is only remembered; without that, keys played before recording began
  // would count as a step.
  EXPECT_FALSE(advance_step_recording(s, 3, 60, 16, std::nullopt));  // arms at 3
  EXPECT_FLOAT_EQ(s.last_note_count, 3.0f);
  // The count jumps from 3 to 7 but gives one step. On step 1 the key itself is the root, so the
  // 40 passed in is ignored and the note is 0.
  const auto first = advance_step_recording(s, 7, 62, 2, 40);  // several keys: only the latest
  ASSERT_TRUE(first);
  EXPECT_EQ(first->step, 1u);
  EXPECT_EQ(first->root, 62);
  EXPECT_EQ(first->note, 0);
  EXPECT_EQ(first->length, 2);
  const auto second = advance_step_recording(s, 8, 61, 2, std::nullopt);  // no root kept: the key itself
  ASSERT_TRUE(second);
  EXPECT_EQ(second->note, 0);
  // 61 - 62 = -1. The third step exceeds the length of 2 passed in, so the answer raises it to 3.
  const auto third = advance_step_recording(s, 9, 61, 2, 62);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->note, -1);
  EXPECT_EQ(third->length, 3);
}

}  // namespace
}  // namespace hm
