// The MOD view: where its cards go, the matrix's columns and free slot, and scripted input on the
// matrix rows and the ADD row over a fake Orvo instance.
#include <gtest/gtest.h>

#include "engine/dsp/orvo/mod/options.h"
#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/patch/mod_rows.h"
#include "panels/orvo/knob.h"
#include "panels/orvo/mod/mod_view.h"
#include "panels/support/panel_edits.h"

namespace hm {
namespace {

std::size_t row(std::string_view name) { return *orvo_param_index(name); }

TEST(OrvoModLayout, SourcesCardStackingAndColumns) {
  // A body 620 high has no sources card; 621 has one, 29 x ceil(22 / 5) + 36 = 181 high at W 400.
  EXPECT_FALSE(orvo_mod_view_layout({{0, 0}, {400, 620}}).sources);
  const ModViewLayout tall = orvo_mod_view_layout({{0, 0}, {400, 621}});
  ASSERT_TRUE(tall.sources);
  EXPECT_FLOAT_EQ(tall.sources->height(), 181.0f);
  EXPECT_FLOAT_EQ(tall.matrix.max.y, 621.0f - 181.0f - 10.0f);

  const ModViewLayout stacked = orvo_mod_view_layout({{0, 0}, {899, 500}});
  EXPECT_TRUE(stacked.stacked);
  const float U = 0.62f * (500.0f - 10.0f);  // no sources card: the matrix runs to y1
  testing::expect_rect(stacked.envelope, 0, 0, 444.5f, U, "envelope");
  testing::expect_rect(stacked.lfo, 454.5f, 0, 899, U, "lfo");
  testing::expect_rect(stacked.matrix, 0, U + 10.0f, 899, 500, "matrix");

  const ModViewLayout side = orvo_mod_view_layout({{0, 0}, {900, 500}});
  EXPECT_FALSE(side.stacked);
  const float xL = 0.54f * 890.0f;
  testing::expect_rect(side.envelope, 0, 0, xL, 245, "envelope");
  testing::expect_rect(side.lfo, 0, 255, xL, 500, "lfo");
  testing::expect_rect(side.matrix, xL + 10.0f, 0, 900, 500, "matrix");

  EXPECT_FALSE(orvo_matrix_columns({{0, 0}, {520, 300}}).wide);
  const MatrixColumns wide = orvo_matrix_columns({{10, 0}, {531, 300}});
  EXPECT_TRUE(wide.wide);
  EXPECT_FLOAT_EQ(wide.source_width, 99.0f);  // round(521 x 0.19)
  EXPECT_FLOAT_EQ(wide.via_left, 115.0f);
  EXPECT_FLOAT_EQ(wide.depth_right, 531.0f - 28.0f - 82.0f);
}

TEST(OrvoModLayout, FreeSlotScrollAndAddValues) {
  std::vector<ModRow> rows;
  for (std::size_t s = 0; s < 32; ++s) rows.push_back({s, 1, row("osc1_pos"), 0.5, 0});
  EXPECT_FALSE(orvo_free_mod_slot(rows));
  rows.erase(rows.begin() + 20);
  rows.erase(rows.begin() + 5);
  EXPECT_EQ(orvo_free_mod_slot(rows), 5u);  // the lowest, not the last removed

  EXPECT_EQ(orvo_clamp_mod_scroll(50.0f, 3, 200.0f), 0.0f);  // fewer rows than fit
  EXPECT_EQ(orvo_clamp_mod_scroll(500.0f, 10, 200.0f), 80.0f);
  EXPECT_EQ(orvo_clamp_mod_scroll(std::nanf(""), 10, 200.0f), 0.0f);

  EXPECT_EQ(orvo_mod_add_values(2, 7, 0.0), (Json{{"mod3_dst", 7.0}, {"mod3_amt", 0.25}}));
  EXPECT_EQ(orvo_mod_add_values(2, 7, -0.6), (Json{{"mod3_dst", 7.0}, {"mod3_amt", -0.6}}));
}

TEST(OrvoModLayout, ADraggedSlotAtZeroStaysListed) {
  ParamMap values;
  values["mod3_src"] = 5;
  values["mod3_dst"] = 3;
  values["mod3_amt"] = 0.0;
  const std::vector<ModRow> active = {{0, 1, row("osc1_pos"), 0.5, 0}, {7, 2, row("osc1_pos"), 0.5, 0}};
  EXPECT_EQ(orvo_listed_mod_rows(active, values, std::nullopt).size(), 2u);
  const std::vector<ModRow> kept = orvo_listed_mod_rows(active, values, 2);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[1].slot, 2u);
  EXPECT_EQ(kept[1].src, 5u);
  EXPECT_EQ(kept[1].amt, 0.0);
  values["mod3_src"] = 0;  // no source: nothing to keep
  EXPECT_EQ(orvo_listed_mod_rows(active, values, 2).size(), 2u);
}

class OrvoMatrix : public testing::PanelEditTest {
 protected:
  OrvoMatrix() : PanelEditTest("orvo") { editor.command_log.emplace(); }
  void draw(PanelCtx& ctx) override {
    const CommandContext& command = ctx.command_context();
    ModSnapshot snapshot;
    snapshot.rows = orvo_mod_rows(command.params, 0, 32);
    snapshot.valid = true;
    shown = snapshot.rows.size();
    orvo_mod_matrix(ctx, ImGui::GetWindowDrawList(), page, snapshot, card, "plugin", command);
  }
  void slot(std::size_t s, std::string_view src, std::string_view dst, double amt, double via = 0) {
    const std::string n = "mod" + std::to_string(s + 1);
    set(n + "_src", static_cast<double>(*orvo_enum_index(row(n + "_src"), src)));
    set(n + "_dst", static_cast<double>(*orvo_enum_index(row(n + "_dst"), dst)));
    set(n + "_amt", amt);
    set(n + "_via", via);
  }
  static std::optional<std::size_t> orvo_enum_index(std::size_t r, std::string_view word);
  // The card at (0, 0)-(700, 500): content (10, 28)-(690, 492), wide. Columns: source 10..139,
  // via 145..240, destination 246..430, depth 438..580; row j's centre at 60 + 28 j.
  Rect card{{0, 0}, {700, 500}};
  OrvoPanelState page;
  std::size_t shown = 0;
};

std::optional<std::size_t> OrvoMatrix::orvo_enum_index(std::size_t r, std::string_view word) {
  const auto options = orvo_enum_options(r);
  for (std::size_t i = 0; options && i < options->size(); ++i)
    if ((*options)[i] == word) return i;
  return std::nullopt;
}

TEST_F(OrvoMatrix, RowDropDownsSetTheirSlotRows) {
  slot(3, "lfo1", "filter1_cutoff", 0.4, 12);
  frame(0, 0, false);
  // "none" as a source does nothing; as a via it clears the via.
  EXPECT_TRUE(pick({{22, 49}, {139, 71}}, 0).empty());
  EXPECT_EQ(pick({{145, 49}, {240, 71}}, 0), (Edit{{pos("mod4_via"), 0.0}}));
  EXPECT_EQ(pick({{22, 49}, {139, 71}}, 2), (Edit{{pos("mod4_src"), 2.0}}));
  EXPECT_EQ(pick({{246, 49}, {430, 71}}, 3), (Edit{{pos("mod4_dst"), 3.0}}));
  EXPECT_TRUE(editor.command_log->empty());
}

TEST_F(OrvoMatrix, TheCrossRemovesItsOwnRow) {
  slot(0, "env2", "osc1_pos", 0.3);
  slot(1, "lfo2", "filter1_res", -0.2);
  frame(0, 0, false);
  ASSERT_EQ(shown, 2u);
  click({682, 88});  // row 1's cross
  ASSERT_EQ(editor.command_log->size(), 1u);
  EXPECT_EQ(editor.command_log->front().name, "synth_patch");
  EXPECT_EQ(editor.command_log->front().args, orvo_mod_patch_args("plugin", 6, "filter1_res", 0));
  EXPECT_EQ(editor.command_log->front().args["mods"][0]["amount"], Json(0));
  inst.drain();
  frame(0, 0, false);
  EXPECT_EQ(shown, 1u);
  EXPECT_EQ(inst.load_param(pos("mod1_amt")), 0.3);
}

TEST_F(OrvoMatrix, AddFillsTheLowestFreeSlotInOneWrite) {
  slot(0, "env2", "osc1_pos", 0.3);
  slot(2, "lfo1", "osc1_pos", 0.3);
  frame(0, 0, false);
  // The ADD row's destination box: (10 + 40 + 318, 466)-(10 + 40 + 636, 490).
  EXPECT_EQ(pick({{368, 466}, {686, 490}}, 2), (Edit{{pos("mod2_dst"), 2.0}, {pos("mod2_amt"), 0.25}}));
  EXPECT_TRUE(editor.command_log->empty());

  for (std::size_t s = 0; s < 32; ++s) slot(s, "macro1", "osc1_pos", 0.1);
  frame(0, 0, false);
  EXPECT_TRUE(pick({{368, 466}, {686, 490}}, 2).empty());  // full: the message instead
}

TEST_F(OrvoMatrix, ADepthDragCrossesZeroAndTheRowGoesWhenLeftThere) {
  slot(0, "lfo1", "osc1_pos", 0.1);
  // The bar runs 438..580 (142 points for a change of 2); the toolkit floors the pointer, so the
  // drags go by whole points: 35 to the left is -0.493.
  const std::vector<EditorEvent> events = drag({509, 60}, -35.0f, 0.0f);
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), EditorEvent::begin(pos("mod1_amt")));
  EXPECT_EQ(events.back(), EditorEvent::end(pos("mod1_amt")));
  EXPECT_NEAR(events[events.size() - 2].value, -0.39, 1e-9);
  EXPECT_EQ(shown, 1u);

  // Through 0 and on: the row stays while the drag lasts, so the drag goes on to the other sign.
  set("mod1_amt", 0.1);
  inst.drain();
  const auto press_and_move = [&](std::initializer_list<float> xs) {
    for (int i = 0; i < 30; ++i) frame(509, 60, false);  // no double click with the press before
    frame(509, 60, true);
    for (float x : xs) {
      frame(x, 60, true);
      frame(x, 60, true);
      frame(x, 60, true);
    }
    const float last = *(xs.end() - 1);
    frame(last, 60, false);
    frame(last, 60, false);
  };
  press_and_move({502.0f, 481.0f});
  // 0 on the way (7 points), then 28 points: -0.29
  EXPECT_NEAR(inst.load_param(pos("mod1_amt")), -0.29, 1e-9);

  // Left at 0: the row goes with the drag's end, and its cross is gone with it.
  set("mod1_amt", 0.1);
  press_and_move({502.0f});
  EXPECT_EQ(inst.load_param(pos("mod1_amt")), 0.0);
  EXPECT_EQ(shown, 0u);
  inst.drain();
  click({682, 60});
  EXPECT_TRUE(editor.command_log->empty());
}

TEST_F(OrvoMatrix, DoubleClickSetsAQuarter) {
  slot(0, "lfo1", "osc1_pos", 0.7);
  for (int i = 0; i < 30; ++i) frame(560, 60, false);
  frame(560, 60, true);
  frame(560, 60, false);
  frame(560, 60, true);
  frame(560, 60, false);
  EXPECT_EQ(testing::gesture_edits(inst.drain()), (Edit{{pos("mod1_amt"), 0.25}}));
}

TEST_F(OrvoMatrix, OddSizesAndScrolling) {
  for (std::size_t s = 0; s < 32; ++s) slot(s, "lfo3", "osc1_pos", 0.05 * static_cast<double>(s % 5 + 1));
  page.mod_scroll = 1e9f;
  frame(300, 200, false);
  EXPECT_FLOAT_EQ(page.mod_scroll, 32 * 28.0f - (492.0f - 34.0f - 48.0f));
  const Rect sizes[] = {{{0, 0}, {1, 1}}, {{0, 0}, {60, 40}}, {{4, 9}, {521, 111}}, {{0, 0}, {1700, 1100}}};
  for (const Rect& r : sizes) {
    card = r;
    frame(0, 0, false);
    frame(r.centre().x, r.centre().y, false);
    EXPECT_GE(page.mod_scroll, 0.0f);
  }
  EXPECT_TRUE(inst.drain().empty());
}

}  // namespace
}  // namespace hm
