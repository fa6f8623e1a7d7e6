// Scripted pointer input on the Orvo knob and small controls over a fake Orvo instance: what
// they send the host as gestures and which commands they run; the picture cache over frames;
// every piece at odd sizes.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <functional>

#include "engine/dsp/orvo/mod/mod_targets.h"
#include "engine/dsp/orvo/mod/param_table.h"
#include "panels/orvo/controls.h"
#include "panels/orvo/knob.h"
#include "panels/orvo/orvo_gallery.h"
#include "panels/orvo/orvo_widgets.h"
#include "panels/orvo/table_picture.h"
#include "panels/support/panel_edits.h"

namespace hm {
namespace {

std::size_t row(std::string_view name) { return *orvo_param_index(name); }

class OrvoInput : public testing::PanelEditTest {
 protected:
  OrvoInput() : PanelEditTest("orvo") { editor.command_log.emplace(); }
  void draw(PanelCtx& ctx) override {
    if (body) body(ctx);
  }
  // One knob of `name` at (100, 100), size 48, reading `snapshot` (rebuilt from the instance's
  // values each frame when `live`).
  void knob(std::string_view name, bool live = false) {
    body = [this, name, live](PanelCtx& ctx) {
      if (live) snapshot = build_mod_snapshot(ctx.command_context().params, snapshot.values, 0, 0, ctx.now);
      orvo_knob(ctx, state, snapshot, 100, 100, 48, "plugin", ctx.command_context(), row(name), "CAP", orvo_colour::accent);
    };
  }
  // The active modulation rows of the instance's values.
  std::vector<ModRow> instance_rows() {
    ParamMap map;
    for (std::size_t i = 0; i < inst.param_count(); ++i) map[std::string(inst.param_name(i))] = inst.load_param(i);
    return orvo_mod_rows(map, 0, kOrvoModSlots);
  }
  std::vector<RunCommand>& commands() { return *editor.command_log; }
  // Right-clicks the knob at (100, 100) and answers the content origin of the menu it opened.
  ImVec2 open_menu() {
    frame(100, 100, false);
    ImGui::GetIO().MouseDown[1] = true;
    frame(100, 100, false);
    ImGui::GetIO().MouseDown[1] = false;
    frame(100, 100, false);
    frame(100, 100, false);
    ImGuiContext& g = *ImGui::GetCurrentContext();
    EXPECT_FALSE(g.OpenPopupStack.empty());
    if (g.OpenPopupStack.empty() || !g.OpenPopupStack.back().Window) return {};
    return g.OpenPopupStack.back().Window->DC.CursorStartPos;
  }
  // The centre of the menu's button in row `index`, after `labels` text rows.
  static ImVec2 menu_button(ImVec2 origin, int index, int labels = 0) {
    const ImGuiStyle& s = ImGui::GetStyle();
    const float button = ImGui::GetFrameHeight(), line = ImGui::GetTextLineHeight();
    return {origin.x + 10, origin.y + labels * (line + s.ItemSpacing.y) + index * (button + s.ItemSpacing.y) + button / 2};
  }
  void set_slot(std::size_t slot, double src, double dst, double amt) {
    set(OrvoParamTable[kOrvoModFirstRow + 4 * slot].name, src);
    set(OrvoParamTable[kOrvoModFirstRow + 4 * slot + 1].name, dst);
    set(OrvoParamTable[kOrvoModFirstRow + 4 * slot + 2].name, amt);
  }

  OrvoPanelState state;
  ModSnapshot snapshot = [] {
    ModSnapshot s;
    s.valid = true;
    return s;
  }();
  std::function<void(PanelCtx&)> body;
};

TEST_F(OrvoInput, KnobDragIsOneGestureOfTaggedValues) {
  knob("filter1_cutoff");
  set("filter1_cutoff", 632.46);
  const std::vector<EditorEvent> events = drag({100, 100}, 0, -38);  // a fifth of the travel up
  ASSERT_GE(events.size(), 3u);
  const auto p = pos("filter1_cutoff");
  EXPECT_EQ(events.front(), EditorEvent::begin(p));
  EXPECT_EQ(events.back(), EditorEvent::end(p));
  double last = 0;
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    ASSERT_EQ(events[i].kind, EditorEventKind::SetValue) << i;
    EXPECT_EQ(events[i].param, p);
    EXPECT_GT(events[i].value, last);
    last = events[i].value;
  }
  EXPECT_DOUBLE_EQ(last, 2520.0);  // position 0.5 to 0.7 (2523.8 Hz), snapped to 10 Hz
  EXPECT_TRUE(commands().empty());
}

TEST_F(OrvoInput, DoubleClickResetsOnlyOffTheDefaultTheMenusResetAlways) {
  knob("filter1_res");
  auto double_click = [&] {
    for (int i = 0; i < 30; ++i) frame(100, 100, false);  // apart from any click before
    frame(100, 100, false);
    frame(100, 100, true);
    frame(100, 100, false);
    frame(100, 100, true);
    frame(100, 100, false);
    return testing::gesture_edits(inst.drain());
  };
  EXPECT_TRUE(double_click().empty());
  set("filter1_res", 0.6);
  EXPECT_EQ(double_click(), (Edit{{pos("filter1_res"), default_of("filter1_res")}}));

  inst.drain();
  const ImVec2 origin = open_menu();
  EXPECT_TRUE(inst.drain().empty());
  EXPECT_EQ(click(menu_button(origin, 0, 1)), (Edit{{pos("filter1_res"), default_of("filter1_res")}}));
  EXPECT_TRUE(commands().empty());
}

TEST_F(OrvoInput, DroppedSourcesAddRowsOnlyWhereNew) {
  const std::size_t cutoff = row("filter1_cutoff");
  knob("filter1_cutoff");
  auto drop = [&](std::size_t source) {
    state.source_drag = {true, source, {10, 10}};
    frame(102, 98, true);
    frame(102, 98, false);
    state.source_drag = {};
  };
  drop(15);
  drop(7);
  ASSERT_EQ(commands().size(), 2u);
  EXPECT_EQ(commands()[0].name, "synth_patch");
  EXPECT_EQ(commands()[0].args, orvo_mod_patch_args("plugin", 15, "filter1_cutoff", 0.3));
  EXPECT_EQ(commands()[1].args, orvo_mod_patch_args("plugin", 7, "filter1_cutoff", 0.2));
  inst.drain();  // the rows the two commands wrote

  snapshot.rows = {ModRow{0, 6, cutoff, 0.4, 0}};
  drop(6);  // already there
  EXPECT_EQ(commands().size(), 2u);
  // A release away from the knob sends nothing either.
  state.source_drag = {true, 5, {10, 10}};
  frame(300, 300, true);
  frame(300, 300, false);
  EXPECT_EQ(commands().size(), 2u);

  ASSERT_FALSE(orvo_destination_of_row(row("voices")));
  inst.drain();
  knob("voices");
  drop(5);
  EXPECT_EQ(commands().size(), 2u);
  EXPECT_TRUE(inst.drain().empty());
}

TEST_F(OrvoInput, RemoveSendsThePatchOnlyForThePairsOwnSlot) {
  const std::size_t cutoff = row("filter1_cutoff");
  const double dst = static_cast<double>(*orvo_destination_of_row(cutoff));
  knob("filter1_cutoff");

  // Slot 2 is the pair's first slot: the command clears it.
  set_slot(2, 5, dst, -0.25);
  snapshot.rows = {ModRow{2, 5, cutoff, -0.25, 0}};
  click(menu_button(open_menu(), 0));
  ASSERT_EQ(commands().size(), 1u);
  EXPECT_EQ(commands()[0].args, orvo_mod_patch_args("plugin", 5, "filter1_cutoff", 0));

  // A leftover inactive slot 0 holds the same pair: the command would clear it and keep slot
  // 2, so slot 2's four rows go back to their defaults instead, in one write.
  set_slot(0, 5, dst, 0);
  inst.drain();
  const Edit edit = click(menu_button(open_menu(), 0));
  EXPECT_EQ(commands().size(), 1u);
  Edit expected;
  for (std::size_t f = 0; f < 4; ++f) {
    const ParamSpec& s = OrvoParamTable[kOrvoModFirstRow + 8 + f];
    expected[pos(s.name)] = s.default_value;
  }
  EXPECT_EQ(edit, expected);
}

TEST_F(OrvoInput, DroppedAndRemovedRowsReachTheInstance) {
  const std::size_t cutoff = row("filter1_cutoff");
  knob("filter1_cutoff", true);
  state.source_drag = {true, 6, {10, 10}};
  frame(100, 100, true);
  frame(100, 100, false);
  state.source_drag = {};
  std::vector<ModRow> rows = instance_rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].src, 6u);
  EXPECT_EQ(rows[0].dst, cutoff);
  EXPECT_DOUBLE_EQ(rows[0].amt, 0.2);

  // Behind a leftover inactive slot of the same pair, the clicked row still goes.
  const double dst = static_cast<double>(*orvo_destination_of_row(cutoff));
  set_slot(0, 6, dst, 0);
  set_slot(5, 6, dst, 0.3);
  ASSERT_EQ(instance_rows().size(), 1u);
  click(menu_button(open_menu(), 0));
  EXPECT_TRUE(instance_rows().empty());
  EXPECT_EQ(inst.load_param(pos("mod1_amt")), 0.0);

  // With no leftover the command takes it off.
  set_slot(0, 0, 0, 0);
  set_slot(2, 16, dst, -0.4);
  click(menu_button(open_menu(), 0));
  EXPECT_TRUE(instance_rows().empty());
  EXPECT_EQ(commands().back().args, orvo_mod_patch_args("plugin", 16, "filter1_cutoff", 0));
}

TEST_F(OrvoInput, SmallControlsSendWholeGestures) {
  const Rect box{{40, 40}, {90, 60}};
  body = [&](PanelCtx& ctx) { orvo_number_box(ctx, box, ctx.command_context(), row("osc1_octave")); };
  set("osc1_octave", -3);
  std::vector<EditorEvent> events = drag(box.centre(), 0, -110);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), EditorEvent::end(pos("osc1_octave")));
  EXPECT_DOUBLE_EQ(inst.load_param(pos("osc1_octave")), 4.0);
  // A double click sends the default even at the default.
  set("osc1_octave", 0);
  frame(65, 50, false);
  frame(65, 50, true);
  frame(65, 50, false);
  frame(65, 50, true);
  frame(65, 50, false);
  EXPECT_EQ(testing::gesture_edits(inst.drain()), (Edit{{pos("osc1_octave"), 0.0}}));

  body = [&](PanelCtx& ctx) { orvo_percent_box(ctx, box, ctx.command_context(), row("osc1_detune")); };
  set("osc1_detune", 0.35);
  drag(box.centre(), 0, -15);
  EXPECT_NEAR(inst.load_param(pos("osc1_detune")), 0.45, 1e-9);

  for (std::string_view name : {"osc1_on", "filter1_on"}) {
    bool was = true;
    body = [&](PanelCtx& ctx) {
      was = name == "osc1_on" ? orvo_lamp(ctx, box, ctx.command_context(), row(name), orvo_colour::accent)
                              : orvo_latch(ctx, box, ctx.command_context(), row(name), "ON", orvo_colour::accent);
    };
    inst.store_param(pos(name), 0.5);  // exactly a half is off
    EXPECT_EQ(click(box.centre()), (Edit{{pos(name), 1.0}})) << name;
    EXPECT_FALSE(was) << name;
  }

  // An option row from 1 hides option 0: the first shown option sends 1.
  body = [&](PanelCtx& ctx) {
    orvo_enum_dropdown(ctx, box, ctx.command_context(), row("fx_pump_rate"), orvo_colour::accent);
  };
  EXPECT_EQ(pick(box, 0), (Edit{{pos("fx_pump_rate"), 1.0}}));
  EXPECT_EQ(pick(box, 2), (Edit{{pos("fx_pump_rate"), 3.0}}));
  EXPECT_TRUE(commands().empty());
}

TEST_F(OrvoInput, NonFiniteValuesChangeNothing) {
  body = [&](PanelCtx& ctx) {
    orvo_send_param(ctx, row("osc1_level"), std::nan(""));
    orvo_send_param(ctx, row("osc1_level"), INFINITY);
  };
  frame(0, 0, false);
  EXPECT_TRUE(inst.drain().empty());
}

TEST_F(OrvoInput, IdleFramesRebuildNoPicture) {
  set("osc1_table", 20);  // a table of 48 frames or more, so the frame index moves
  set("osc1_pos", 0.5);
  const Rect r{{20, 20}, {260, 140}};
  body = [&](PanelCtx& ctx) { orvo_osc_picture(ctx, state, snapshot, r, 0, orvo_colour::accent, true); };
  for (int i = 0; i < 5; ++i) frame(0, 0, false);
  EXPECT_EQ(state.picture_cache.misses(), 1u);
  EXPECT_EQ(state.picture_cache.hits(), 4u);
  set("osc1_pos", 0.505);  // the same frame
  frame(0, 0, false);
  EXPECT_EQ(state.picture_cache.misses(), 1u);
  set("osc1_pos", 0.9);
  frame(0, 0, false);
  EXPECT_EQ(state.picture_cache.misses(), 2u);
  ImGui::GetIO().DisplayFramebufferScale = {2, 2};  // a new display scale redraws
  frame(0, 0, false);
  EXPECT_EQ(state.picture_cache.misses(), 3u);
  ImGui::GetIO().DisplayFramebufferScale = {1, 1};
  frame(0, 0, false);
  EXPECT_EQ(state.picture_cache.misses(), 4u);

  // Modulated position: the live frame is drawn each frame, the stack still comes from the cache.
  const int quiet = vertices;
  snapshot.rows = {ModRow{0, 5, row("osc1_pos"), 0.3, 0}};
  snapshot.values[5] = 1.0f;
  frame(0, 0, false);
  EXPECT_GT(vertices, quiet);
  EXPECT_EQ(state.picture_cache.misses(), 4u);
}

TEST_F(OrvoInput, ThePictureCacheStartsOverAtTheKeyPastItsLimit) {
  const TablePreview& preview = *orvo_table_preview(state, 0);
  body = [&](PanelCtx&) {
    const ImDrawList& dl = *ImGui::GetWindowDrawList();
    for (std::uint64_t id = 0; id < 161; ++id)
      state.picture_cache.shape(dl, 1.0f, id, 7, [&](ImDrawList& s) { paint_table_stack(s, {{0, 0}, {50, 30}}, preview, 0, orvo_colour::accent, true); });
  };
  frame(0, 0, false);
  EXPECT_EQ(state.picture_cache.size(), 161u);
  body = [&](PanelCtx&) {
    state.picture_cache.paint(*ImGui::GetWindowDrawList(), 161, 7, [&](ImDrawList& s) { s.AddLine({0, 0}, {5, 5}, 0xFFFFFFFF); });
  };
  frame(0, 0, false);
  EXPECT_EQ(state.picture_cache.size(), 1u);
  EXPECT_EQ(state.picture_cache.misses(), 162u);
}

TEST_F(OrvoInput, EveryPieceDrawsAtOddSizes) {
  set("filter1_cutoff", 20000);
  snapshot = orvo_gallery_snapshot();
  for (const ImVec2 size : {ImVec2{1040, 640}, ImVec2{301, 177}, ImVec2{57, 33}, ImVec2{1, 1}}) {
    body = [&](PanelCtx& ctx) { draw_orvo_gallery(ctx, state, {{0, 0}, size}); };
    frame(0, 0, false);
    EXPECT_GT(vertices, 0);
    frame(size.x * 0.3f, size.y * 0.3f, false);
  }
  // Degenerate rectangles and sizes: nothing aborts.
  body = [&](PanelCtx& ctx) {
    const CommandContext& cmd = ctx.command_context();
    for (const Rect r : {Rect{{10, 10}, {10, 10}}, Rect{{30, 30}, {20, 25}}, Rect{{5, 5}, {8, 400}}}) {
      orvo_osc_picture(ctx, state, snapshot, r, 2, orvo_colour::accent, false);
      orvo_number_box(ctx, r, cmd, row("osc1_semi"));
      orvo_enum_dropdown(ctx, r, cmd, row("osc1_table"), orvo_colour::accent);
      orvo_segmented(r, ImGui::GetID("s"), {}, 3, orvo_colour::accent);
      orvo_tab_strip(r, ImGui::GetID("t"), {}, 0);
    }
    orvo_knob(ctx, state, snapshot, 50, 50, 0.5f, "plugin", cmd, row("filter1_cutoff"), "", orvo_colour::accent);
    orvo_knob(ctx, state, snapshot, 50, 50, 200, "plugin", cmd, row("filter1_cutoff"), "X", orvo_colour::accent);
    EXPECT_EQ(orvo_knob(ctx, state, snapshot, 50, 50, 40, "plugin", cmd, 9999, "", orvo_colour::accent), 0.0);
  };
  frame(50, 50, false);
  frame(50, 50, true);
  frame(50, 50, false);
}

}  // namespace
}  // namespace hm
