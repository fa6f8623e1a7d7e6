// The LFO card: the picture's laws, what it names as routed, the knob row, and scripted input on
// the shape selector and the step editor.
#include <gtest/gtest.h>

#include <functional>

#include "engine/dsp/orvo/mod/param_table.h"
#include "panels/orvo/mod/lfo_card.h"
#include "panels/orvo/synth/envelope.h"
#include "panels/support/panel_edits.h"

namespace hm {
namespace {

std::size_t row(std::string_view name) { return *orvo_param_index(name); }

TEST(OrvoLfoLaws, RandomShapesShowTheSameEightLevels) {
  const float expected[] = {-1.0f, 0.522f, 0.044f, -0.434f, -0.912f, 0.61f, 0.132f, -0.346f, -0.824f};
  for (std::uint64_t k = 0; k < 9; ++k) EXPECT_NEAR(orvo_lfo_display_hold(k), expected[k], 1e-6) << k;
  const std::array<float, 16> steps{};
  EXPECT_FLOAT_EQ(orvo_lfo_picture_value(5, 8, 0, steps, 0.0f), -1.0f);
  EXPECT_FLOAT_EQ(orvo_lfo_picture_value(5, 8, 0, steps, 0.13f), 0.522f);
  // Smooth eases between neighbours: halfway is the mean.
  EXPECT_NEAR(orvo_lfo_picture_value(6, 8, 0, steps, 1.0f / 16.0f), (-1.0f + 0.522f) / 2.0f, 1e-6);
  EXPECT_NEAR(orvo_lfo_picture_value(0, 8, 0, steps, 0.25f), 1.0f, 1e-6);  // sine through the engine's shape
  std::array<float, 16> drawn{};
  drawn[2] = 0.75f;
  EXPECT_FLOAT_EQ(orvo_lfo_picture_value(7, 4, 0, drawn, 0.6f), 0.75f);  // step 2 of 4
}

TEST(OrvoLfoLaws, RateOnlyWhileFreeRunning) {
  const auto captions = [](bool synced) {
    std::vector<std::string_view> out;
    for (const LfoKnob& k : orvo_lfo_knobs(synced)) out.push_back(k.caption);
    return out;
  };
  EXPECT_EQ(captions(false), (std::vector<std::string_view>{"RATE", "PHASE", "FADE IN", "SMOOTH", "STEPS"}));
  EXPECT_EQ(captions(true), (std::vector<std::string_view>{"PHASE", "FADE IN", "SMOOTH", "STEPS"}));
  EXPECT_EQ(orvo_lfo_knobs(false).front().offset, 1u);
  EXPECT_EQ(orvo_lfo_knobs(true).back().offset, 8u);
}

TEST(OrvoLfoLaws, RoutingNamesTheDrivenRowsInRowOrder) {
  const std::size_t cutoff = row("filter1_cutoff"), pos = row("osc2_pos");
  const std::vector<ModRow> rows = {{0, 6, cutoff, 0.3, 0}, {1, 5, pos, 0.1, 0}, {2, 6, pos, -0.2, 0}, {3, 6, cutoff, 0.1, 9}};
  EXPECT_EQ(orvo_lfo_routing_text(orvo_lfo_targets(rows, 2)), "NOT ROUTED YET");
  EXPECT_EQ(orvo_lfo_routing_text(orvo_lfo_targets(rows, 1)), "\xE2\x86\x92 FILTER1_CUTOFF, OSC2_POS, FILTER1_CUTOFF");
  ModSnapshot s;
  s.values[7] = -0.5f;
  EXPECT_EQ(orvo_lfo_activity(s), (std::array<float, 4>{}));  // not valid: no activity
  s.valid = true;
  EXPECT_EQ(orvo_lfo_activity(s), (std::array<float, 4>{0, 0, 0.5f, 0}));
}

class OrvoLfoCard : public testing::PanelEditTest {
 protected:
  OrvoLfoCard() : PanelEditTest("orvo") {
    editor.command_log.emplace();
    snapshot.valid = true;
  }
  void draw(PanelCtx& ctx) override {
    orvo_lfo_card(ctx, ImGui::GetWindowDrawList(), page, snapshot, card, "plugin", ctx.command_context());
  }
  // The card at (0, 0)-(600, 400): content (10, 28)-(590, 392), knobs of 40, display down to
  // 318, plot (22, 66)-(578, 308), its centre line at 187 and half height 121.
  Rect card{{0, 0}, {600, 400}};
  // Drags the handle of the column at x up by the half height: one gesture of `name`, its last value.
  double dragged(float x, std::string_view name) {
    const std::vector<EditorEvent> events = drag({x, 187.0f}, 0.0f, -121.0f);
    EXPECT_GE(events.size(), 3u);
    if (events.size() < 3) return 0.0;
    EXPECT_EQ(events.front(), EditorEvent::begin(pos(name)));
    EXPECT_EQ(events.back(), EditorEvent::end(pos(name)));
    return events[events.size() - 2].value;
  }
  OrvoPanelState page;
  ModSnapshot snapshot;
};

TEST_F(OrvoLfoCard, DisplaySizesFollowTheCard) {
  const Rect d = orvo_lfo_display({{10, 28}, {590, 392}});
  testing::expect_rect(d, 10, 56, 590, 318, "display");
}

TEST_F(OrvoLfoCard, StepHandlesSpanTheFirstCycleAndMoveByTheHalfHeight) {
  set("lfo1_shape", 7);
  set("lfo1_steps", 4);
  set("lfo1_s2", -0.5);
  // Four columns of 69.5 over the left half; column 1 is centred at 22 + 1.5 x 69.5.
  EXPECT_NEAR(dragged(126.25f, "lfo1_s2"), 0.5, 1e-9);
  set("lfo1_s2", 0.0);
  ui.shift(true);
  EXPECT_NEAR(dragged(126.25f, "lfo1_s2"), 0.2, 1e-9);
  ui.shift(false);
  // The right half is the second cycle's picture: nothing to drag there.
  EXPECT_TRUE(drag({400.0f, 187.0f}, 0.0f, -60.0f).empty());
  // The drag clamps to the row's range.
  set("lfo1_s1", 0.8);
  EXPECT_DOUBLE_EQ(dragged(56.75f, "lfo1_s1"), 1.0);
}

TEST_F(OrvoLfoCard, ShapeTabsAndSelectedShape) {
  // Eight cells over (10, 28)-(590, 50): "Steps" is the last.
  EXPECT_EQ(click({560, 39}), (Edit{{pos("lfo1_shape"), 7.0}}));
  set("lfo1_shape", 7);
  EXPECT_TRUE(click({560, 39}).empty());  // already selected
  click({120, 14});                          // the second tab
  EXPECT_EQ(page.lfo_tab, 1u);
  EXPECT_EQ(click({118, 39}), (Edit{{pos("lfo2_shape"), 1.0}}));
  page.lfo_tab = 9;  // out of range reads as LFO 4
  EXPECT_EQ(click({118, 39}), (Edit{{pos("lfo4_shape"), 1.0}}));
}

TEST_F(OrvoLfoCard, LatchesOfTheSideColumn) {
  // The side column starts 150 left of 590; the latches lie from 324 + 26 to 324 + 48.
  set("lfo1_retrig", 1.0);
  set("lfo1_poly", 0.0);
  EXPECT_EQ(click({476, 361}), (Edit{{pos("lfo1_retrig"), 0.0}}));
  EXPECT_EQ(click({554, 361}), (Edit{{pos("lfo1_poly"), 1.0}}));
}

TEST_F(OrvoLfoCard, OddSizesDrawWithoutFault) {
  set("lfo1_shape", 7);
  set("lfo1_steps", 99);  // read as 16
  const Rect sizes[] = {{{0, 0}, {1, 1}}, {{5, 5}, {90, 60}}, {{0, 0}, {333, 151}}, {{3, 7}, {1201, 97}}};
  for (const Rect& r : sizes) {
    card = r;
    frame(0, 0, false);
    frame(r.centre().x, r.centre().y, true);
    frame(r.centre().x, r.centre().y + 30, true);
    frame(r.centre().x, r.centre().y + 30, false);
  }
  inst.drain();
  EXPECT_TRUE(editor.command_log->empty());
}

}  // namespace
}  // namespace hm
