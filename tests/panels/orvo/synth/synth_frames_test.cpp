// The SYNTH view, the wavetable picker and the envelope card in headless frames over a fake Orvo
// instance: what their controls send the host, what they change in the panel state, and frames
// at odd and tiny sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/patch/describe.h"
#include "panels/orvo/synth/envelope.h"
#include "panels/orvo/synth/synth_view.h"
#include "panels/orvo/synth/table_picker.h"
#include "panels/support/panel_edits.h"

namespace hm {
namespace {

// Drives the synth panel with simulated mouse input. A test sets the rectangle and picks a body
// (the whole view, the picker or the envelope card), and each frame then runs that body over the
// fake instance. Parameter writes come back as edits or raw events, while changes of view, tab or
// scroll are read from the panel state. The bodies see state, snapshot and rectangle through the
// fixture, so a test can change them between frames. Click positions must be worked out for the
// rectangle being drawn.
class OrvoSynthFrames : public testing::PanelEditTest {
 protected:
  OrvoSynthFrames() : PanelEditTest("orvo") { editor.command_log.emplace(); }
  void draw(PanelCtx& ctx) override {
    // A frame run before a test has picked a body draws nothing.
    if (body) body(ctx);
  }
  void view() {
    body = [this](PanelCtx& ctx) {
      orvo_synth_view(ctx, ImGui::GetWindowDrawList(), state, snapshot, rect, "plugin", ctx.command_context());
    };
  }
  void picker(std::size_t osc) {
    // The oscillator is captured by value because the body runs in later frames, after this call
    // has returned.
    body = [this, osc](PanelCtx& ctx) {
      orvo_table_picker(ctx, ImGui::GetWindowDrawList(), state, rect, "plugin", ctx.command_context(), osc);
    };
  }
  void envelope_card() {
    body = [this](PanelCtx& ctx) {
      orvo_env_lfo_section(ctx, ImGui::GetWindowDrawList(), state, snapshot, rect, "plugin", ctx.command_context());
    };
  }
  std::vector<EditorEvent> double_click(ImVec2 p) {
    // Thirty quiet frames come first so that an earlier click is too old for ImGui to pair with
    // the first press here.
    for (int i = 0; i < 30; ++i) frame(p.x, p.y, false);
    frame(p.x, p.y, true);
    frame(p.x, p.y, false);
    frame(p.x, p.y, true);
    frame(p.x, p.y, false);
    return inst.drain();
  }
  // The envelope card's graph and its geometry for the values now set.
  EnvGeometry card_graph(std::size_t env) {
    // These insets and the knob size have to match the card's own sums, or the drags miss their
    // handles. For a 600 x 300 card the content is 264 high, 0.17 x 264 = 44.9 is cut to 42, and
    // the graph gets 264 - 34 - 42 = 188.
    const Rect c{{rect.min.x + 10, rect.min.y + 28}, {rect.max.x - 10, rect.max.y - 8}};
    const float p = std::clamp(0.17f * c.height(), 32.0f, 42.0f);
    const Rect graph{c.min, {c.max.x, c.max.y - 34.0f - p}};
    EnvValues v{};
    const std::size_t first = kOrvoEnvFirstRow + kOrvoEnvRows * env;
    // The values are filled in parameter row order, which is the order env_geometry expects them
    // in.
    for (std::size_t i = 0; i < 8; ++i) v[i] = static_cast<float>(inst.load_param(pos(OrvoParamTable[first + i].name)));
    return env_geometry(graph, first, v);
  }

  std::function<void(PanelCtx&)> body;
  OrvoPanelState state;
  ModSnapshot snapshot;
};

TEST_F(OrvoSynthFrames, APickWritesTableAndSwitchInOneWriteAndStaysOpen) {
  rect = {{0, 0}, {1000, 600}};
  state.table_picker_open = true;
  state.table_picker_osc = 2;
  picker(2);
  // Content from (10, 28); the first "analog" row (Saw, table 1) is the second under the title.
  const Edit e = click({60, 28 + 18 + 18 + 8});
  // The index 2 is zero-based, so the writes go to osc3, and the table must come before the
  // switch.
  EXPECT_EQ(e, (Edit{{pos("osc3_table"), 1.0}, {pos("osc3_on"), 1.0}}));
  EXPECT_TRUE(state.table_picker_open);
  // "Done" closes and resets the scroll.
  state.table_picker_scroll = 40.0f;
  click({1000 - 46, 15});
  EXPECT_FALSE(state.table_picker_open);
  EXPECT_EQ(state.table_picker_scroll, 0.0f);
}

TEST_F(OrvoSynthFrames, PickerScrollStopsAtTheEndAndDoubleClickCloses) {
  // The 1400 is the sum of the section rows, 370 + 424 + 370 + 154 + 82, and the 364 is the height
  // less 28 above and 8 below.
  rect = {{0, 0}, {500, 400}};  // 3 columns: 1400 points of sections in 364 visible
  state.table_picker_open = true;
  picker(0);
  ImGui::GetIO().MouseWheel = -1.0f;  // one notch: 40 points, as in every Orvo list
  frame(100, 200, false);
  EXPECT_FLOAT_EQ(state.table_picker_scroll, 40.0f);
  ImGui::GetIO().MouseWheel = -5000.0f;
  frame(100, 200, false);
  ImGui::GetIO().MouseWheel = 0.0f;
  // The scroll ends where the last row meets the bottom edge, at 1036, however far the wheel
  // turns.
  EXPECT_FLOAT_EQ(state.table_picker_scroll, 1400.0f - 364.0f);
  // Back to the top, because the click position below counts from an unscrolled list.
  state.table_picker_scroll = 0.0f;
  set("osc1_table", 3.0);
  // The table was set to 3 so that picking table 0 is a real change. Two presses still have to
  // come out as one pair of writes.
  const auto events = double_click({60, 28 + 18 + 8});
  EXPECT_FALSE(state.table_picker_open);
  EXPECT_EQ(testing::gesture_edits(events), (Edit{{pos("osc1_table"), 0.0}, {pos("osc1_on"), 1.0}}));
}

TEST_F(OrvoSynthFrames, EnvelopeHandlesDragAndReset) {
  rect = {{0, 0}, {600, 300}};
  state.env_tab = 1;  // ENV 2
  envelope_card();
  set("env2_attack_ms", 0.0);
  // Handles move with the values, so the geometry is worked out again after each change and before
  // each grab.
  EnvGeometry g = card_graph(1);
  const auto events = drag({g.attack_end, g.top}, g.quarter, 0.0f);
  // A gesture is a begin, at least one value and an end. The size is asserted first because the
  // last value is read at size - 2.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), EditorEvent::begin(pos("env2_attack_ms")));
  // A drag of one quarter carries the attack from 0 through its whole range, to 10000 ms.
  EXPECT_EQ(events[events.size() - 2].value, 10000.0);
  EXPECT_EQ(events.back(), EditorEvent::end(pos("env2_attack_ms")));

  set("env2_decay_ms", 1234.0);
  g = card_graph(1);
  // A double click puts the decay back to its default of 400, whatever it held before.
  EXPECT_EQ(testing::gesture_edits(double_click({g.decay_end, g.sustain_y})), (Edit{{pos("env2_decay_ms"), 400.0}}));

  // The sustain bar dragged far above the plot stops at 1.
  g = card_graph(1);
  // The bar is grabbed halfway along, away from the decay handle at its left end. Three plot
  // heights would add 3 to the sustain, so the value sent has to be limited.
  const auto up = drag({(g.decay_end + g.sustain_end) / 2, g.sustain_y}, 0.0f, -3.0f * g.height);
  ASSERT_GE(up.size(), 3u);
  EXPECT_EQ(up[up.size() - 2].value, 1.0);
}

TEST_F(OrvoSynthFrames, TilesAndChipsChangeTheView) {
  rect = {{0, 0}, {1260, 730}};
  view();
  set("fx_delay_on", 1.0);
  const SynthViewLayout l = orvo_synth_layout(rect);
  const Rect inner{{l.effects.min.x + 10, l.effects.min.y + 28}, {l.effects.max.x - 10, l.effects.max.y - 8}};
  click({inner.min.x + 10, inner.min.y + 10});
  EXPECT_EQ(state.view, 2);
  // The focus is the effect's index in the rack, 7 for the delay, and not the place of its tile,
  // which is first here.
  EXPECT_EQ(state.fx_focus, std::optional<std::size_t>(7));
  // The body draws the synth view whatever the state says, so the view is put back by hand to make
  // the next change visible.
  state.view = 0;
  click({l.modulation.max.x - 70, l.modulation.min.y + 14});
  EXPECT_EQ(state.view, 1);
  state.view = 0;
  // A wavetable box opens the picker for its oscillator, and a filter tab label selects it.
  state.table_picker_scroll = 12.0f;
  EXPECT_TRUE(click({l.osc[1].min.x + 130, l.osc[1].min.y + 14}).empty());  // no parameter changes
  EXPECT_TRUE(state.table_picker_open);
  EXPECT_EQ(state.table_picker_osc, 1u);
  EXPECT_EQ(state.table_picker_scroll, 0.0f);
  click({l.filter.min.x + 36 + 89 + 40, l.filter.min.y + 14});
  EXPECT_EQ(state.filter_tab, 1u);
  // The routing control sends its choice as one gesture.
  EXPECT_EQ(click({l.filter.max.x - 80, l.filter.min.y + 14}), (Edit{{pos("routing"), 1.0}}));
}

TEST_F(OrvoSynthFrames, LampsLatchesAndBoxesSendOneGestureEach) {
  rect = {{0, 0}, {1260, 730}};
  view();
  const SynthViewLayout l = orvo_synth_layout(rect);
  set("osc2_on", 0.0);
  set("soft_clip", 1.0);
  set("sub_on", 0.5);  // exactly 0.5 is off
  set("filter_balance", 0.8);
  EXPECT_EQ(click({l.osc[1].min.x + 38, l.osc[1].min.y + 14}), (Edit{{pos("osc2_on"), 1.0}}));
  EXPECT_EQ(click({l.amp.max.x - 32, l.amp.min.y + 14}), (Edit{{pos("soft_clip"), 0.0}}));
  EXPECT_EQ(click({l.sub.min.x + 38, l.sub.min.y + 14}), (Edit{{pos("sub_on"), 1.0}}));
  EXPECT_EQ(click({l.filter.min.x + 36, l.filter.min.y + 14}), (Edit{{pos("filter1_on"), 1.0}}));
  // The balance was set to 0.8 beforehand, so the double click has something to reset.
  const ImVec2 balance{l.filter.max.x - 31, l.filter.min.y + 14};
  EXPECT_EQ(testing::gesture_edits(double_click(balance)), (Edit{{pos("filter_balance"), default_of("filter_balance")}}));
  EXPECT_EQ(click({l.osc[0].max.x - 50, l.osc[0].min.y + 14}), Edit{});  // a drop-down only opens
}

TEST_F(OrvoSynthFrames, RackOrderKeepsIndexOrderOnTies) {
  view();
  // All units get the same position and then pump alone moves to 1. Pump, index 16, must come
  // first and the other sixteen must keep their index order, which a sort that shuffles ties would
  // break.
  for (std::size_t i = 0; i < kOrvoRackEffects; ++i) set("fx_" + std::string(orvo_rack_unit_name(i)) + "_pos", 5.0);
  set("fx_pump_pos", 1.0);
  std::array<std::size_t, kOrvoRackEffects> order{};
  std::vector<std::size_t> on;
  set("fx_eq_on", 1.0);
  set("fx_tape_on", 1.0);
  // The context exists only while a frame runs, so the body copies its results out into the test's
  // locals.
  body = [&](PanelCtx& ctx) {
    order = orvo_panel_rack_order(ctx);
    on = orvo_active_effects(order, ctx);
  };
  frame(0, 0, false);
  EXPECT_EQ(order[0], 16u);
  for (std::size_t i = 1; i < kOrvoRackEffects; ++i) EXPECT_EQ(order[i], i - 1);
  EXPECT_EQ(on, (std::vector<std::size_t>{5, 14}));
}

TEST_F(OrvoSynthFrames, MovingModulationRebuildsNoCachedPicture) {
  rect = {{0, 0}, {1260, 730}};
  set("filter1_on", 1.0);
  set("mod1_src", 5.0);
  set("mod1_dst", 1.0);  // LFO 1 to osc1_pos
  set("mod1_amt", 0.5);
  set("mod2_src", 5.0);
  set("mod2_dst", 33.0);  // and to filter1_cutoff
  set("mod2_amt", 0.5);
  snapshot.valid = true;
  // The rows repeat the two routings set above: source 5 to each target at 0.5.
  snapshot.rows = {{0, 5, *orvo_param_index("osc1_pos"), 0.5, 0}, {1, 5, *orvo_param_index("filter1_cutoff"), 0.5, 0}};
  view();
  // Two frames first, so that the pictures are built before the misses are counted.
  frame(0, 0, false);
  frame(0, 0, false);
  const auto misses = state.picture_cache.misses();
  for (int i = 0; i < 20; ++i) {
    // Source 5 swings between -1 and 1 from frame to frame. If the modulated value were part of a
    // picture's key, nearly every frame would add misses.
    snapshot.values[5] = std::sin(0.3f * static_cast<float>(i));
    frame(0, 0, false);
  }
  EXPECT_EQ(state.picture_cache.misses(), misses);
  // A changed value does rebuild.
  set("filter1_cutoff", 2000.0);
  frame(0, 0, false);
  EXPECT_GT(state.picture_cache.misses(), misses);
}

TEST_F(OrvoSynthFrames, OddAndTinySizesDrawWithoutAsserts) {
  // The last rectangle has its maximum left of and above its minimum, so it is -30 by -30 and the
  // layouts must cope with negative sizes.
  const Rect sizes[] = {{{0, 0}, {1260, 730}}, {{3, 5}, {907, 611}}, {{0, 0}, {761, 401}}, {{0, 0}, {120, 90}},
                        {{10, 10}, {11, 11}},  {{50, 50}, {20, 20}}};
  snapshot.valid = true;
  snapshot.values[5] = 0.8f;
  set("filter1_on", 1.0);
  set("filter2_on", 1.0);
  set("osc1_unison", 5.0);
  set("mod1_src", 5.0);
  set("mod1_dst", 1.0);
  set("mod1_amt", 0.5);
  set("fx_reverb_on", 1.0);
  view();
  frames_at(sizes);
  state.table_picker_open = true;
  picker(1);
  frames_at(sizes);
  envelope_card();
  frames_at(sizes);
  set("filter1_on", 0.0);
  set("filter2_on", 0.0);
  view();
  frames_at(sizes);
}

}  // namespace
}  // namespace hm
