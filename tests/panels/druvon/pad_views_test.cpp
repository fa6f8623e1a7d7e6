// The Druvon pad grid, knob rows, pad editor, sample view, hit map and EQ graph drawn headless
// over kits made here, and what their clicks, drags and drops send.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dsp/druvon/druvon_state.h"
#include "engine/dsp/druvon/rows.h"
#include "panels/druvon/druvon_pieces.h"
#include "panels/druvon/hit_map.h"
#include "panels/druvon/pad_eq_graph.h"
#include "panels/druvon/pad_grid.h"
#include "panels/druvon/pad_sample_view.h"
#include "panels/support/panel_edits.h"

namespace hm {
namespace {

// n pads from note 36 up, pad k with `layers` layers of `hits` round robins each.
std::vector<PadDef> make_pads(std::size_t n, std::size_t layers = 1, std::size_t hits = 1) {
  std::vector<PadDef> pads;
  for (std::size_t k = 0; k < n; ++k) {
    PadDef p;
    p.note = static_cast<std::uint8_t>(36 + k);
    p.name = "Pad " + std::to_string(k + 1);
    for (std::size_t l = 0; l < layers; ++l) {
      LayerDef layer;
      layer.vel[0] = static_cast<std::uint8_t>(1 + 127 * l / layers);
      layer.vel[1] = static_cast<std::uint8_t>(127 * (l + 1) / layers);
      layer.rr.resize(hits);
      p.layers.push_back(layer);
    }
    pads.push_back(p);
  }
  return pads;
}

class PadGridTest : public testing::PanelEditTest {
 protected:
  PadGridTest() : PanelEditTest("druvon") {
    editor.command_log.emplace();
    st.hit_flash.assign(128, 0.0f);
    st.clicked_at.assign(128, -10.0);
    rect = {{0, 0}, {400, 400}};
  }
  void draw(PanelCtx& ctx) override {
    draw_pad_grid(ctx, ImGui::GetWindowDrawList(), st, rect, "plugin", pads, selected);
  }
  Rect inner() const { return {{rect.min.x + 8, rect.min.y + 24}, {rect.max.x - 8, rect.max.y - 6}}; }
  // A click whose audition notes are let through (no gestures to check).
  void tap(ImVec2 p) {
    for (bool down : {false, true, false}) frame(p.x, p.y, down);
    inst.drain();
  }
  std::vector<RunCommand> commands() {
    std::vector<RunCommand> out = std::move(*editor.command_log);
    editor.command_log.emplace();
    return out;
  }
  bool painted_near(Rgba colour, ImVec2 at, float radius) {
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l)
      for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
        if (v.col == im(colour) && std::hypot(v.pos.x - at.x, v.pos.y - at.y) <= radius) return true;
    return false;
  }

  DruvonPanelState st;
  std::vector<PadDef> pads;
  std::uint8_t selected = 36;
};

TEST_F(PadGridTest, BanksOfSixteenFromTheBottomLeft) {
  EXPECT_EQ(note_name(36), "C2");
  EXPECT_EQ(note_name(61), "C#4");
  EXPECT_EQ(note_name(0), "C-1");
  const Rect in = inner();
  testing::expect_rect(pad_cell(in, 0), in.min.x, in.max.y - (in.height() - 18) / 4, in.min.x + (in.width() - 18) / 4,
                       in.max.y, "first pad at the bottom left");
  EXPECT_FLOAT_EQ(pad_cell(in, 15).max.x, in.max.x);
  EXPECT_FLOAT_EQ(pad_cell(in, 15).min.y, in.min.y);

  for (const std::size_t n : {16u, 17u, 48u}) {
    pads = make_pads(n);
    st.bank = 2;  // a bank the smaller kits lack goes back to the first
    frame(0, 0, false);
    EXPECT_EQ(st.bank, n == 48 ? 2u : 0u) << n;
  }
  // 17 pads: banks A and B; B holds the seventeenth pad alone, at the bottom left.
  pads = make_pads(17);
  frame(0, 0, false);
  click({rect.max.x - 10 - 13, rect.min.y + 13});  // "B"
  EXPECT_EQ(st.bank, 1u);
  commands();
  tap(pad_cell(inner(), 0).centre());
  auto sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].args["pad"], 52);
  EXPECT_EQ(st.selected_pad, 52);
  tap(pad_cell(inner(), 1).centre());  // an empty outline takes no click
  EXPECT_TRUE(commands().empty());
}

TEST_F(PadGridTest, ClickHeightSetsTheVelocity) {
  pads = make_pads(4);
  st.selected_hit = std::pair<std::size_t, std::size_t>{0, 0};
  const Rect cell = pad_cell(inner(), 2);
  EXPECT_EQ(pad_click_velocity(cell, cell.min.y), 127);
  EXPECT_EQ(pad_click_velocity(cell, cell.max.y), 40);
  EXPECT_EQ(pad_click_velocity(cell, cell.centre().y), 84);
  // The toolkit takes the pointer to whole points: the cell runs from 306 to 394.
  ASSERT_FLOAT_EQ(cell.min.y, 306.0f);
  ASSERT_FLOAT_EQ(cell.max.y, 394.0f);
  for (const auto& [y, velocity] : {std::pair{306.0f, 127}, {393.0f, 41}, {350.0f, 84}}) {
    tap({cell.centre().x, y});
    const auto sent = commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "druvon_audition");
    EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"pad", 38}, {"velocity", velocity}}));
  }
  EXPECT_EQ(st.selected_pad, 38);
  EXPECT_FALSE(st.selected_hit);
  EXPECT_GT(st.clicked_at[38], 0.0);
}

TEST_F(PadGridTest, DropsGoToThePadUnderThePointer) {
  pads = make_pads(4);
  const Rect cell = pad_cell(inner(), 1);
  editor.dropped_files = std::vector<std::string>{"/a/one.wav", "/a/two.wav", "/a/three.wav"};
  frame(cell.centre().x, cell.centre().y, false);
  EXPECT_TRUE(painted_near(druvon_color::accent, {cell.centre().x, cell.centre().y + 4}, 40.0f));  // DROP TO REPLACE
  auto sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].name, "druvon_sample_assign");
  EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"pad", 37}, {"file", "/a/one.wav"}}));
  EXPECT_FALSE(editor.dropped_files);
  EXPECT_EQ(st.selected_pad, 37);
  // In the gap between two cells: taken, nothing sent.
  editor.dropped_files = std::vector<std::string>{"/a/one.wav"};
  frame(cell.max.x + 3, cell.centre().y, false);
  EXPECT_TRUE(commands().empty());
  EXPECT_FALSE(editor.dropped_files);
  // Outside the grid: left for others.
  editor.dropped_files = std::vector<std::string>{"/a/one.wav"};
  frame(rect.max.x + 50, rect.centre().y, false);
  EXPECT_TRUE(commands().empty());
  EXPECT_TRUE(editor.dropped_files);
}

TEST_F(PadGridTest, TagsDimsDotsAndCompactCells) {
  pads = make_pads(3);
  st.view_state.pads[37]["solo"] = 1;
  st.view_state.pads[38]["mute"] = 1;
  st.view_state.pads[38]["solo"] = 1;
  st.any_solo = true;
  Assign mine;
  mine.note = 36;
  mine.file = "/a/mine.wav";
  st.view_state.samples.push_back(mine);
  // Seven layers on the first pad, the last of nine hits: five rows of dots, the top one of six.
  pads[0] = make_pads(1, 7, 2)[0];
  pads[0].layers.back().rr.resize(9);
  rect = {{0, 0}, {400, 24 + 6 + 4 * 52 + 18}};  // cells of 52 px
  frame(0, 0, false);
  const Rect c0 = pad_cell(inner(), 0), c1 = pad_cell(inner(), 1), c2 = pad_cell(inner(), 2);
  ASSERT_FLOAT_EQ(c0.height(), 52.0f);
  const Rgba dot{88, 94, 102, 204};
  const float block = 30.0f, line = c0.max.y - 13.0f;
  EXPECT_TRUE(painted_near(dot, {c0.max.x - 9 - block + 1.5f + 25, line + 10 - 20}, 1.6f));  // row 5, dot 6
  EXPECT_FALSE(painted_near(dot, {c0.max.x - 9 - block + 1.5f + 30, line + 10 - 20}, 1.6f));
  EXPECT_FALSE(painted_near(dot, {c0.max.x - 9 - block + 1.5f, line + 10 - 25}, 1.6f));  // no sixth row
  EXPECT_TRUE(painted_near(Rgba{217, 163, 61, 229}, {c0.min.x + 8, c0.min.y + 30}, 12.0f));  // YOUR SAMPLE
  const Rgba solo = rgb(0xD9B83C), mute = rgb(0xC97A3A);
  EXPECT_TRUE(painted_near(solo, {c1.max.x - 8, c1.min.y + 5}, 2.5f));
  EXPECT_FALSE(painted_near(solo, {c0.max.x - 8, c0.min.y + 5}, 2.5f));
  EXPECT_TRUE(painted_near(solo, {c2.max.x - 8, c2.min.y + 5}, 2.5f));  // S at the right,
  EXPECT_TRUE(painted_near(mute, {c2.max.x - 24, c2.min.y + 5}, 2.5f));  // M 16 px to its left
  // The unsoloed pad is dim: its bottom bar fades.
  EXPECT_TRUE(painted_near(Rgba{36, 27, 10, 38}, {c0.min.x + 1, c0.max.y - 2}, 0.5f));
  EXPECT_TRUE(painted_near(Rgba{133, 99, 37, 140}, {c1.min.x + 1, c1.max.y - 2}, 0.5f));
  // 51 px: the name alone.
  rect.max.y -= 4;
  frame(0, 0, false);
  ASSERT_FLOAT_EQ(pad_cell(inner(), 0).height(), 51.0f);
  EXPECT_FALSE(painted_near(dot, {pad_cell(inner(), 0).max.x - 9 - block + 1.5f, pad_cell(inner(), 0).max.y - 13}, 20.0f));
}


class HitMapTest : public PadGridTest {
 protected:
  void draw(PanelCtx& ctx) override {
    draw_layer_hit_map(ctx, ImGui::GetWindowDrawList(), st, 0, 260, 10, "plugin", pad, values, shown);
  }
  PadDef pad = make_pads(1, 2, 4)[0];  // velocities 1..63 and 64..127, four hits each
  PadValues values = default_pad_values();
  std::size_t shown = 2;
};

TEST_F(HitMapTest, CellsSelectPlayAndInOneHitModePick) {
  // Layer 1 (64..127), hit 2: a cell of (28 - 6) / 4 px from y 10 + 26 + 7.5.
  const HitColumn col = hit_column(8, 252, 64, 127, 4);
  const ImVec2 cell{(col.xl + col.xr) / 2, 10 + 26 + 1 * (col.cell_height + 2) + col.cell_height / 2};
  tap(cell);
  auto sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].name, "druvon_audition");
  EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"pad", 36}, {"velocity", 127}, {"hit", 2}}));
  ASSERT_TRUE(st.selected_hit);
  EXPECT_EQ(*st.selected_hit, (std::pair<std::size_t, std::size_t>{1, 1}));
  EXPECT_GT(st.clicked_at[36], 0.0);

  values[38] = 3;  // one-hit mode: the click also makes the hit the pad's
  tap(cell);
  sent = commands();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].name, "druvon_pad_set");
  EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"pad", 36}, {"set", Json{{"hit", 2.0}}}}));
  EXPECT_EQ(sent[1].name, "druvon_audition");

  // The mode selector: "One hit" takes the shown hit + 1 and plays; "Cycle hits" sends 0 alone.
  values[38] = 0;
  tap({260 - 178 + 127, 10 + 12});
  sent = commands();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"pad", 36}, {"set", Json{{"hit", 3.0}}}}));
  EXPECT_EQ(sent[1].args, (Json{{"track", "plugin"}, {"pad", 36}, {"velocity", 110}}));
  values[38] = 2;
  tap({260 - 178 + 42, 10 + 12});
  sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"pad", 36}, {"set", Json{{"hit", 0.0}}}}));
}

TEST(PadSampleView, SpanTicksAndEnvelope) {
  EXPECT_FLOAT_EQ(pad_time_tick_step(0.2f), 0.025f);
  EXPECT_FLOAT_EQ(pad_time_tick_step(0.05f), 0.01f);
  EXPECT_FLOAT_EQ(pad_time_tick_step(30.0f), 5.0f);
  EXPECT_EQ(sounding_text(85.04f), "85.0 ms");
  EXPECT_EQ(sounding_text(120.4f), "120 ms");
  EXPECT_EQ(sounding_text(1250.0f), "1.25 s");
  PadValues v = default_pad_values();  // decay off: the whole hit
  PadSampleSpan s = pad_sample_span(v, 1.0, 100);
  EXPECT_EQ(s.columns, 100u);
  EXPECT_FLOAT_EQ(s.envelope.shown_s, 1.0f);
  EXPECT_FLOAT_EQ(pad_envelope_gain(s.envelope, 0.5f), 1.0f);
  v[2] = 12;    // an octave up plays twice as fast
  v[7] = 100;   // a 0.1 s decay
  s = pad_sample_span(v, 1.0, 100);
  EXPECT_FLOAT_EQ(s.ratio, 2.0f);
  EXPECT_NEAR(s.end_s, 0.23f, 1e-6);
  EXPECT_EQ(s.columns, 23u);
  EXPECT_NEAR(pad_envelope_gain(s.envelope, 0.1f / s.envelope.shown_s), std::exp(-6.9078f * 0.05f / 0.1f), 1e-5);
  v[7] = 10;  // very short: at least 5 % shows
  EXPECT_EQ(pad_sample_span(v, 1.0, 100).columns, 5u);
  v[4] = 100;  // the start point: nothing before it
  s = pad_sample_span(v, 1.0, 100);
  EXPECT_FLOAT_EQ(pad_envelope_gain(s.envelope, 0.0f), 0.0f);
}

TEST(PadHitMap, ColumnsAndModes) {
  const HitColumn one = hit_column(0, 252, 1, 127, 4);
  EXPECT_FLOAT_EQ(one.cell_height, 5.5f);
  EXPECT_TRUE(one.compact);
  EXPECT_FLOAT_EQ(one.xl, 1.0f);
  EXPECT_FLOAT_EQ(one.xr, 251.0f);
  const HitColumn wide = hit_column(0, 252, 43, 84, 1);
  EXPECT_FALSE(wide.compact);
  EXPECT_FLOAT_EQ(wide.xl, (43 - 1.5f) / 126 * 252 + 1);
  PadValues v = default_pad_values();
  v[38] = 6;
  EXPECT_EQ(pad_hit_mode(v), 6);
  v[38] = -1;
  EXPECT_EQ(pad_hit_mode(v), 0);
}

TEST(PadEqGraph, HandleValuesAndDrags) {
  const double v = eq_handle_value(120.5, 3.0);
  EXPECT_DOUBLE_EQ(eq_handle_freq(v), 120.0);
  EXPECT_NEAR(eq_handle_gain(v), 3.0, 1e-9);
  EXPECT_DOUBLE_EQ(eq_handle_sent_gain(eq_handle_value(400, 2.34)), 2.3);
  EXPECT_DOUBLE_EQ(eq_handle_sent_gain(eq_handle_value(400, -5.66)), -5.7);
  const Rect plot{{0, 0}, {204, 112}};  // half height less 6: 50
  const PadEqBand& low = pad_eq_bands()[0];
  const double up = eq_handle_drag(plot, low, eq_handle_value(100, 0), 0, -20, true);
  EXPECT_DOUBLE_EQ(eq_handle_freq(up), 100.0);
  EXPECT_NEAR(eq_handle_gain(up), 0.25 * 20 / 50 * 18, 1e-9);
  const double far = eq_handle_drag(plot, low, eq_handle_value(100, 0), 500, 500, false);
  EXPECT_DOUBLE_EQ(eq_handle_freq(far), 500.0);  // the row's top
  EXPECT_NEAR(eq_handle_gain(far), -18.0, 1e-9);
  EXPECT_FLOAT_EQ(pad_eq_gain_y(plot, 18), 6.0f);
}

}  // namespace
}  // namespace hm
