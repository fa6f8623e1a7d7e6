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
#include "panels/druvon/pad_controls.h"
#include "panels/druvon/pad_curves.h"
#include "panels/druvon/pad_editor.h"
#include "panels/druvon/pad_eq_graph.h"
#include "panels/druvon/pad_grid.h"
#include "panels/druvon/pad_sample_view.h"
#include "panels/widgets/text.h"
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
  // Presses at `at`, moves by (dx, dy) over four frames and lets go; answers the commands sent.
  std::vector<RunCommand> drag_commands(ImVec2 at, float dx, float dy) {
    commands();
    drag(at, dx, dy);
    return commands();
  }
  // After a pause, so that no earlier press makes it a third click.
  void double_click(ImVec2 at) {
    for (int i = 0; i < 20; ++i) frame(at.x, at.y, false);
    for (bool down : {false, true, false, true, false}) frame(at.x, at.y, down);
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

// Every command of a drag is one pad setting tagged with the same "ui-" gesture.
void expect_one_gesture(const std::vector<RunCommand>& sent) {
  ASSERT_FALSE(sent.empty());
  const Json tag = sent.front().args.value("gesture", Json());
  ASSERT_TRUE(tag.is_string());
  EXPECT_EQ(tag.get<std::string>().rfind("ui-", 0), 0u);
  for (const RunCommand& c : sent) {
    EXPECT_EQ(c.name, "druvon_pad_set");
    EXPECT_EQ(c.args.value("gesture", Json()), tag);
  }
}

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

// Files dragged over the window, not yet dropped: the pad under the pointer is outlined in the
// accent with "DROP TO REPLACE"; nothing is sent, selected or taken.
TEST_F(PadGridTest, FilesDraggedOverMarkThePadUnderThePointer) {
  pads = make_pads(4);
  const Rect cell = pad_cell(inner(), 2), other = pad_cell(inner(), 1);
  const ImVec2 corner{cell.min.x + 3, cell.min.y + 3}, other_corner{other.min.x + 3, other.min.y + 3};
  const ImVec2 label{cell.centre().x, cell.centre().y + 4};
  editor.files_dragged_over = true;
  for (int i = 0; i < 2; ++i) frame(cell.centre().x, cell.centre().y, false);
  EXPECT_TRUE(painted_near(druvon_color::accent, corner, 5.0f));
  EXPECT_TRUE(painted_near(druvon_color::accent, label, 40.0f));
  EXPECT_FALSE(painted_near(druvon_color::accent, other_corner, 5.0f));
  EXPECT_TRUE(commands().empty());
  EXPECT_FALSE(editor.dropped_files);
  EXPECT_FALSE(st.has_selection);
  // On the cell's edge it still counts; once the drag leaves, the pad is drawn as before.
  frame(cell.max.x, cell.min.y, false);
  EXPECT_TRUE(painted_near(druvon_color::accent, corner, 5.0f));
  editor.files_dragged_over = false;
  frame(cell.centre().x, cell.centre().y, false);
  EXPECT_FALSE(painted_near(druvon_color::accent, corner, 5.0f));
  EXPECT_FALSE(painted_near(druvon_color::accent, label, 40.0f));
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


// A playable kit over the pads: every hit `seconds` long, 200 peak pairs of a decaying tone.
std::shared_ptr<PlayableKit> playable_kit(std::span<const PadDef> pads, double seconds) {
  auto kit = std::make_shared<PlayableKit>();
  kit->note_map.fill(kNoKitPad);
  for (const PadDef& p : pads) {
    KitPad pad;
    pad.note = p.note;
    pad.name = p.name;
    for (const LayerDef& l : p.layers) {
      KitLayer layer;
      layer.vel_lo = l.vel[0];
      layer.vel_hi = l.vel[1];
      for (std::size_t r = 0; r < l.rr.size(); ++r) {
        KitRoundRobin hit;
        hit.duration_s = seconds;
        for (int i = 0; i < 200; ++i) {
          const float a = 0.8f * std::exp(-i / 40.0f);
          hit.overview.emplace_back(-a, a);
        }
        hit.peak = 0.8f;
        layer.round_robins.push_back(std::move(hit));
      }
      pad.layers.push_back(std::move(layer));
    }
    kit->note_map[p.note] = static_cast<std::uint16_t>(kit->pads.size());
    kit->pads.push_back(std::move(pad));
  }
  return kit;
}

// The pad editor in 740 x 700: a 182 px sample view, the hit map under it, rows of 122.67 px
// with 40 px knobs in columns of 76.44 px from x 8.
class PadEditorTest : public PadGridTest {
 protected:
  PadEditorTest() {
    rect = {{0, 0}, {740, 700}};
    pads = make_pads(2, 2, 3);
    pads[0].layers[0].rr[0].files = {{"Room", "/kit/room.wav"}, {"Close", "/kit/snare-close.wav"}};
    kit = playable_kit(pads, 1.0);
    st.pad_gr_db.assign(128, 0.0f);
  }
  void draw(PanelCtx& ctx) override {
    draw_pad_editor(ctx, ImGui::GetWindowDrawList(), st, rect, "plugin", pads, note, kit.get(), loading);
  }
  static constexpr float kTop = 310, kLeft = 8, kRight = 732, kUnit = (724.0f - 36) / 9, kRow = 368.0f / 3;
  static constexpr float kKnob = 40, kExtra = (kRow - 40 - 44) * 0.4f;
  // The centre of knob i of a row of n in the columns [from, from + columns) of row 1 or 2.
  static ImVec2 knob(int row, float from, float columns, std::size_t n, std::size_t i) {
    const float y = kTop + (row - 1) * (kRow + 4);
    const float x0 = kLeft + from * kUnit + (row == 1 ? 12.0f * (from == 0 ? 0 : from == 2 ? 1 : from == 5 ? 2 : 3) : 0);
    return {pad_knob_x(x0, x0 + columns * kUnit, kKnob, n, i), y + 14 + kExtra + 22};
  }
  // Where the PLAYS section of row 2 starts, and its half width.
  static float plays_x() { return kLeft + 5 * kUnit + 18; }
  static float plays_h() { return (std::min(kRight - plays_x(), 420.0f) - 8) / 2; }
  static float row2() { return kTop + kRow + 4; }
  static Rect eq_plot() {
    const float y3 = kTop + 2 * (kRow + 4);
    return {{kLeft + 2, y3 + 16}, {kLeft + std::clamp(0.28f * 724, 180.0f, 300.0f), 690}};
  }

  std::shared_ptr<PlayableKit> kit;
  std::uint8_t note = 36;
  bool loading = false;
};

TEST_F(PadEditorTest, KnobsSendWholeSemitonesTenthsWithShiftAndTheKitValueOnDoubleClick) {
  const ImVec2 tune = knob(1, 0, 2, 2, 0);
  auto sent = drag_commands(tune, 0, -20);  // 48 st over 190 px
  expect_one_gesture(sent);
  EXPECT_EQ(sent.back().args["pad"], 36);
  EXPECT_EQ(sent.back().args["set"], (Json{{"tune_st", 5.0}}));
  for (const RunCommand& c : sent) {
    const double v = c.args["set"]["tune_st"].get<double>();
    EXPECT_EQ(v, std::round(v));
  }
  ui.shift(true);
  sent = drag_commands(tune, 0, -25);  // 1000 px with Shift
  ui.shift(false);
  expect_one_gesture(sent);
  EXPECT_NEAR(sent.back().args["set"]["tune_st"].get<double>(), 1.2, 1e-9);
  // Another drag takes another serial.
  const Json first = drag_commands(tune, 0, -20).front().args["gesture"];
  EXPECT_NE(drag_commands(tune, 0, -20).front().args["gesture"], first);

  // A double click sends the kit's value only when the pad departs from it.
  double_click(tune);
  EXPECT_TRUE(commands().empty());
  st.view_state.pads[36]["tune_st"] = 3;
  double_click(tune);
  sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"pad", 36}, {"set", Json{{"tune_st", 0.0}}}}));
  st.view_settings.pads[36] = default_pad_values();
  st.view_settings.pads[36][2] = 3;  // the kit's own tuning
  double_click(tune);
  EXPECT_TRUE(commands().empty());

  // The choke knob's steps are whole groups.
  EXPECT_EQ(pad_knob_value(16, pad_knob_position(16, -1), false), -1.0);
  EXPECT_EQ(pad_knob_value(16, 1.3 / 17, false), 0.0);
  EXPECT_EQ(pad_knob_value(16, 1.0, true), 16.0);
  EXPECT_EQ(pad_knob_value(2, 0.5 + 0.6 / 48, false), 1.0);
  EXPECT_NEAR(pad_knob_value(2, 0.5 + 0.57 / 48, true), 0.6, 1e-12);
}

TEST_F(PadEditorTest, TogglesModesAndChokeSendTheirValues) {
  const float sx = plays_x(), h = plays_h(), y2 = row2();
  const float tw = (h - 12) / 3;
  const ImVec2 rev{sx + h + 8 + tw / 2, y2 + 27};
  tap(rev);
  auto sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"pad", 36}, {"set", Json{{"reverse", 1.0}}}}));
  st.view_state.pads[36]["reverse"] = 1;
  tap(rev);
  EXPECT_EQ(commands().at(0).args["set"], (Json{{"reverse", 0.0}}));
  tap({sx + h + 8 + 2 * (tw + 6) + tw / 2, y2 + 27});  // Solo
  EXPECT_EQ(commands().at(0).args["set"], (Json{{"solo", 1.0}}));
  tap({sx + 0.75f * h, y2 + 27});  // Gated
  EXPECT_EQ(commands().at(0).args["set"], (Json{{"gated", 1.0}}));

  // Choke 12 shows as Group 8; picking Group 8 sends 8, the first option -1, "None" 0.
  EXPECT_EQ(choke_option(12), 9u);
  EXPECT_EQ(choke_option(-1), 0u);
  EXPECT_EQ(choke_option(-1.4), 0u);
  const Rect box{{sx + 86, y2 + 48}, {sx + 1.4f * h, y2 + 68}};
  st.view_state.pads[36]["choke"] = 12;
  for (const auto& [option, value] : {std::pair{9, 8.0}, {0, -1.0}, {1, 0.0}}) {
    commands();
    pick(box, option);
    sent = commands();
    ASSERT_EQ(sent.size(), 1u) << option;
    EXPECT_EQ(sent[0].args["set"], (Json{{"choke", value}})) << option;
  }
  // The kit's choke group: a stored 0 counts as group 100.
  PadDef pad = pads[0];
  EXPECT_EQ(shown_choke_group(-1, pad), 0);
  EXPECT_FALSE(kit_choke_group(pad));
  pad.choke = 0;
  EXPECT_EQ(shown_choke_group(-1, pad), 100);
  EXPECT_EQ(kit_choke_group(pad), 100);
  pad.choke = 3;
  EXPECT_EQ(shown_choke_group(-1, pad), 3);
  EXPECT_EQ(shown_choke_group(12, pad), 12);
}

TEST_F(PadEditorTest, ReleaseShowsOnlyWhenGated) {
  const ImVec2 release = knob(2, 0, 5, 5, 4);
  EXPECT_TRUE(drag_commands(release, 0, -30).empty());  // four knobs, none there
  st.view_state.pads[36]["gated"] = 1;
  const auto sent = drag_commands(release, 0, -30);
  expect_one_gesture(sent);
  EXPECT_TRUE(sent.back().args["set"].contains("release_ms"));
}

TEST_F(PadEditorTest, HeaderButtonsPlayPickAndReset) {
  float right = 740;
  ImVec2 play, replace, addrr, reset_here;
  ui.frame([&] {  // the widths need the fonts of a frame
    const auto next = [&](std::string_view label) {
      const float width = text_width(FontFamily::proportional, 11.0f, label) + 18;
      const ImVec2 c{right - width / 2, 13};
      right -= width + 6;
      return c;
    };
    play = next("Play");
    replace = next("Replace sample\xE2\x80\xA6");
    addrr = next("Add round robin\xE2\x80\xA6");
    reset_here = next("Reset pad");
  });
  tap(play);
  auto sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].args, (Json{{"track", "plugin"}, {"pad", 36}, {"velocity", 110}}));
  EXPECT_GT(st.clicked_at[36], 0.0);
  note = 37;
  tap(replace);
  EXPECT_EQ(st.pick_note, 37);
  ASSERT_TRUE(editor.file_request);
  EXPECT_EQ(editor.file_request->id, "dru_pick_replace");
  EXPECT_EQ(editor.file_request->title, "A sample for Pad 2");
  EXPECT_EQ(editor.file_request->extensions,
            (std::vector<std::string>{"wav", "aif", "aiff", "flac", "mp3", "ogg", "m4a"}));
  tap(addrr);
  EXPECT_EQ(editor.file_request->id, "dru_pick_rr");
  EXPECT_EQ(editor.file_request->title, "Another hit for Pad 2");
  EXPECT_TRUE(commands().empty());
  // No sample of the user's: "Reset pad" takes the place of "Kit sample".
  tap(reset_here);
  EXPECT_EQ(commands().at(0).args, (Json{{"track", "plugin"}, {"pad", 37}, {"reset", true}}));
  Assign mine;
  mine.note = 37;
  mine.file = "/a/mine.wav";
  st.view_state.samples.push_back(mine);
  st.selected_hit = std::pair<std::size_t, std::size_t>{0, 0};
  tap(reset_here);
  EXPECT_EQ(commands().at(0).args, (Json{{"track", "plugin"}, {"pad", 37}, {"remove", true}}));
  EXPECT_FALSE(st.selected_hit);
  // No pad on the note: nothing drawn, nothing sent.
  note = 90;
  frame(0, 0, false);
  EXPECT_EQ(vertices, 0);
  tap(play);
  EXPECT_TRUE(commands().empty());
}

TEST_F(PadEditorTest, StartMarkerStaysWithinItsRange) {
  const ImVec2 marker{10, 120};  // the start at 0 is the inner area's left edge
  auto sent = drag_commands(marker, 2000, 0);
  expect_one_gesture(sent);
  for (const RunCommand& c : sent) EXPECT_LE(c.args["set"]["start_ms"].get<double>(), 500.0);
  EXPECT_EQ(sent.back().args["set"], (Json{{"start_ms", 500.0}}));
  // A tenth of the inner width over a one-second hit is 100 ms.
  sent = drag_commands(marker, 72, 0);
  EXPECT_NEAR(sent.back().args["set"]["start_ms"].get<double>(), 100.0, 1e-9);
  st.view_state.pads[36]["start_ms"] = 100;
  sent = drag_commands({10 + 72, 120}, -2000, 0);
  EXPECT_EQ(sent.back().args["set"], (Json{{"start_ms", 0.0}}));
}

TEST_F(PadEditorTest, EqHandleSendsFrequencyAndGainTogether) {
  const Rect plot = eq_plot();
  const FreqAxis axis = pad_eq_axis(plot);
  const ImVec2 bell{axis.x_of(400), pad_eq_gain_y(plot, 0)};
  const auto sent = drag_commands(bell, 10, -20);
  expect_one_gesture(sent);
  const double v = eq_handle_drag(plot, pad_eq_bands()[1], eq_handle_value(400, 0), 10, -20, false);
  EXPECT_EQ(sent.back().args["set"],
            (Json{{"eq_mid1_hz", eq_handle_freq(v)}, {"eq_mid1_db", eq_handle_sent_gain(v)}}));
  const double gain = sent.back().args["set"]["eq_mid1_db"].get<double>();
  EXPECT_NEAR(gain * 10, std::round(gain * 10), 1e-9);  // to 0.1 dB
  EXPECT_GT(gain, 0.0);
  // A double click sends the mix's values, even when the pad has them already.
  st.view_settings.pads[36] = default_pad_values();
  st.view_settings.pads[36][20] = 120.5;
  st.view_settings.pads[36][21] = 3;
  frame(0, 0, false);
  const ImVec2 low{axis.x_of(120), pad_eq_gain_y(plot, 3)};
  EXPECT_TRUE(painted_near(druvon_color::accent, low, 5.0f));  // drawn at 120 Hz, +3 dB
  commands();
  double_click(low);
  const auto reset = commands();
  ASSERT_EQ(reset.size(), 1u);
  EXPECT_EQ(reset[0].args, (Json{{"track", "plugin"}, {"pad", 36}, {"set", Json{{"eq_low_hz", 120.5}, {"eq_low_db", 3.0}}}}));
}

TEST_F(PadEditorTest, WithoutTheHitTheViewSaysWhetherTheKitIsLoading) {
  kit.reset();
  frame(0, 0, false);
  const int no_sample = vertices;  // "No sample"
  loading = true;
  frame(0, 0, false);
  EXPECT_GT(vertices, no_sample);  // "Loading samples…", a longer text
  // The kit without the pad's layer is the same as no kit.
  loading = false;
  kit = playable_kit(std::span(pads).subspan(1), 1.0);
  frame(0, 0, false);
  EXPECT_EQ(vertices, no_sample);
}

TEST_F(PadEditorTest, RawVeilsTheProcessingRowAndDrawsAtOddSizes) {
  st.view_state.raw = true;
  frame(0, 0, false);
  const float y3 = kTop + 2 * (kRow + 4);
  EXPECT_TRUE(painted_near(Rgba{0x0B, 0x0D, 0x0F, 0xB7}, {6, y3 - 2}, 4.0f));
  st.view_state.raw = false;
  frame(0, 0, false);
  EXPECT_FALSE(painted_near(Rgba{0x0B, 0x0D, 0x0F, 0xB7}, {6, y3 - 2}, 4.0f));

  // Every variant at sizes down to nothing: a stale selection, no kit, a kit still loading.
  const std::vector<Rect> rects = {{{0, 0}, {740, 700}}, {{3, 7}, {380, 400}}, {{0, 0}, {120, 90}},
                                   {{10, 10}, {11, 11}}, {{0, 0}, {1400, 1000}}};
  st.selected_hit = std::pair<std::size_t, std::size_t>{5, 9};
  for (const bool raw : {false, true}) {
    st.view_state.raw = raw;
    st.view_state.pads[36]["gated"] = raw ? 1 : 0;
    st.view_state.pads[36]["reverse"] = raw ? 1 : 0;
    st.view_state.pads[36]["decay_ms"] = raw ? 10 : 10000;
    st.view_state.pads[36]["start_ms"] = raw ? 500 : 0;
    for (const bool with_kit : {true, false}) {
      const auto keep = kit;
      if (!with_kit) kit.reset();
      loading = !with_kit;
      frames_at(rects);
      kit = keep;
    }
  }
  pads[0].layers.clear();
  frames_at(rects);
}

TEST_F(HitMapTest, OneHitModeStopsAtTheEighthHit) {
  pad = make_pads(1, 1, 10)[0];
  values[38] = 8;
  // Ten hits of 1 px: the tenth one plays and shows as the eighth.
  const HitColumn col = hit_column(8, 252, 1, 127, 10);
  ASSERT_FLOAT_EQ(col.cell_height, 1.0f);
  tap({(col.xl + col.xr) / 2, 10 + 26 + 9 * 3 + 0.25f});
  const auto sent = commands();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].args["set"], (Json{{"hit", 8.0}}));
  EXPECT_EQ(sent[1].args, (Json{{"track", "plugin"}, {"pad", 36}, {"velocity", 127}, {"hit", 8}}));
  EXPECT_EQ(*st.selected_hit, (std::pair<std::size_t, std::size_t>{0, 7}));
  // "One hit" from the tenth hit shown picks the eighth too.
  values[38] = 0;
  shown = 9;
  tap({260 - 178 + 127, 10 + 12});
  EXPECT_EQ(commands().at(0).args["set"], (Json{{"hit", 8.0}}));
}

class KnobRowTest : public PadGridTest {
 protected:
  void draw(PanelCtx& ctx) override {
    static constexpr PadKnobItem kItems[] = {{30, "THRESH"}, {31, "RATIO"}};
    pad_knob_row(ctx, ImGui::GetWindowDrawList(), st, {{0, 0}, {60, 80}}, 24, "plugin", 36, kItems,
                 druvon_color::accent, texts);
  }
  KnobTexts texts = KnobTexts::Always;
};

TEST_F(KnobRowTest, NarrowColumnsShowTheTextsOfTheKnobUnderThePointerOnly) {
  frame(300, 300, false);
  const int always = vertices;
  texts = KnobTexts::WhileHot;
  frame(300, 300, false);
  const int bare = vertices;
  EXPECT_LT(bare, always);
  frame(pad_knob_x(0, 60, 24, 2, 1), 14, false);  // over RATIO
  EXPECT_GT(vertices, bare);
  EXPECT_LT(vertices, always);
}

TEST(PadControls, KnobRowLayoutAndHeaderButtons) {
  EXPECT_FLOAT_EQ(pad_knob_x(0, 300, 36, 3, 0), 74.0f);  // columns of 76 px, centred
  EXPECT_FLOAT_EQ(pad_knob_x(0, 300, 36, 3, 2), 226.0f);
  EXPECT_FLOAT_EQ(pad_knob_x(20, 320, 36, 1, 0), 170.0f);
  EXPECT_FLOAT_EQ(pad_knob_x(0, 90, 36, 3, 1), 45.0f);  // narrower than the knobs want: 30 px each
  EXPECT_EQ(pad_set_value(2, 7), (Json{{"tune_st", 7.0}}));
  EXPECT_EQ(pad_set_value(0, std::nan("")), (Json{{"level_db", nullptr}}));
  testing::ImGuiHarness ui;
  ui.frame([] {
    HeaderRow row{0, 600};
    header_button(row, "Play", "play");
    const float play_left = 600 - (text_width(FontFamily::proportional, 11.0f, "Play") + 18);
    EXPECT_FLOAT_EQ(row.right, play_left - 6);
    header_button(row, "Reset pad", "reset");
    EXPECT_FLOAT_EQ(row.right, play_left - 6 - (text_width(FontFamily::proportional, 11.0f, "Reset pad") + 18) - 6);
  });
}

TEST(PadValueText, RulesByRowAndUnit) {
  const struct {
    std::size_t row;
    double v;
    const char* text;
  } cases[] = {
      {1, 0.004, "C"},          {1, -0.25, "L25"},       {1, 1, "R100"},         {7, 9999.5, "full"},
      {7, 9999.4, "10.00 s"},   {10, 19990, "off"},      {10, 19989, "20.0 kHz"}, {10, 3500, "3.50 kHz"},
      {11, 20.5, "off"},        {11, 21, "21.0 Hz"},     {22, 400, "400 Hz"},    {16, -1, "kit"},
      {16, 0, "none"},          {16, 5, "5"},            {16, std::nan(""), "none"}, {0, 0.04, "0.0 dB"},
      {0, -0.05, "-0.1 dB"},    {21, 3.5, "+3.5 dB"},    {30, -12, "-12.0 dB"},  {2, 7.005, "+7 st"},
      {2, 7.02, "+7.0 st"},     {2, 0.03, "0 st"},       {2, -12, "-12 st"},     {2, 0.5, "+0.5 st"},
      {3, 15, "+15 ct"},        {3, -0.3, "+0 ct"},      {24, 1, "Q 1.0"},       {31, 1.0, "off"},
      {31, 1.5, "1.5:1"},       {37, 2, "tube"},         {37, 5, ""},            {4, 12.5, "12.5 ms"},
      {6, 250, "250 ms"},       {8, 1500, "1.50 s"},     {12, 0.5, "50 %"},      {15, 1, "100 %"},
      {17, 0, "0 %"},           {14, 0.75, "75 %"},
  };
  for (const auto& c : cases) EXPECT_EQ(pad_value_text(c.row, c.v), c.text) << c.row << " " << c.v;
}

TEST(PadCurves, EnvelopeEqAndWaveform) {
  const Rect r{{10, 20}, {250, 120}};
  PadEnvelope env;
  env.start_frac = 0.25f;
  env.shown_s = 1.0f;
  const auto points = envelope_curve_points(r, env);
  static_assert(kEnvelopePoints == 241);
  for (std::size_t i = 0; i < 60; ++i) EXPECT_FLOAT_EQ(points[i].y, 20 + 0.47f * 100) << i;
  EXPECT_FLOAT_EQ(points[60].y, 20.0f);  // attack 0: full level at the start point
  EXPECT_FLOAT_EQ(points[240].x, 250.0f);
  env.decay_s = 0.5f;
  EXPECT_NEAR(envelope_curve_points(r, env)[240].y, 20 + (1 - std::exp(-6.9078f * 0.75f / 0.5f)) * 47, 1e-3);

  // No sections: flat on the centre line; a +6 dB bell at 400 Hz peaks there at 6 dB.
  const Rect plot{{0, 0}, {404, 112}};
  const FreqAxis axis = pad_eq_axis(plot);
  const auto flat = eq_response_points(plot, axis, {}, 200);
  ASSERT_EQ(flat.size(), 201u);
  for (const ImVec2& p : flat) EXPECT_FLOAT_EQ(p.y, 56.0f);
  EXPECT_FLOAT_EQ(flat.front().x, 2.0f);
  EXPECT_FLOAT_EQ(flat.back().x, 402.0f);
  const BiquadCoeffs bell = biquad_design(BiquadKind::Peak, 48000.0f, 400.0f, 1.0f, 6.0f);
  const auto curve = eq_response_points(plot, axis, std::span(&bell, 1), 400);
  const auto top = std::min_element(curve.begin(), curve.end(), [](ImVec2 a, ImVec2 b) { return a.y < b.y; });
  EXPECT_NEAR(top->y, 56 - 6.0f / 18 * 50, 0.05f);
  EXPECT_NEAR(top->x, axis.x_of(400), 1.5f);
  const BiquadCoeffs deep = biquad_design(BiquadKind::Peak, 48000.0f, 400.0f, 1.0f, -40.0f);
  const auto cut = eq_response_points(plot, axis, std::span(&deep, 1), 400);
  EXPECT_FLOAT_EQ(std::max_element(cut.begin(), cut.end(), [](ImVec2 a, ImVec2 b) { return a.y < b.y; })->y,
                  56 + 50.0f);  // limited to -18 dB

  // Waveform: one pair paints nothing; two pairs in 1 px make two columns; silence is flat.
  const std::vector<std::pair<float, float>> one = {{-1, 1}}, two = {{-0.5f, 0.5f}, {0.2f, 0.4f}};
  EXPECT_TRUE(waveform_outline(r, one, 1, false, unit_gain, env).top.empty());
  const WaveformOutline narrow = waveform_outline({{0, 0}, {1, 100}}, two, 1, false, unit_gain, env);
  ASSERT_EQ(narrow.top.size(), 2u);
  EXPECT_FLOAT_EQ(narrow.bottom[1].y, 50.0f);  // a pair above zero still reaches the centre line
  EXPECT_FLOAT_EQ(narrow.top[1].y, 50 - 0.4f * 47);
  const std::vector<std::pair<float, float>> silence(300, {0.0f, 0.0f});
  const WaveformOutline quiet = waveform_outline(r, silence, 1, false, unit_gain, env);
  ASSERT_EQ(quiet.top.size(), 240u);
  for (std::size_t j = 0; j < quiet.top.size(); ++j) EXPECT_EQ(quiet.top[j].y, quiet.bottom[j].y);
  // Loud: cut at 94 % of the half height. Reversed: the last pair comes first.
  std::vector<std::pair<float, float>> ramp;
  for (int i = 0; i < 300; ++i) ramp.emplace_back(-i / 300.0f, i / 300.0f);
  const WaveformOutline loud = waveform_outline(r, ramp, 100, false, unit_gain, env);
  EXPECT_FLOAT_EQ(loud.top.back().y, 70 - 47.0f);
  EXPECT_FLOAT_EQ(loud.bottom.back().y, 70 + 47.0f);
  const WaveformOutline back = waveform_outline(r, ramp, 1, true, unit_gain, env);
  EXPECT_NEAR(back.top.front().y, 70 - 299 / 300.0f * 47, 1e-3);
  EXPECT_GE(waveform_outline(r, std::vector<std::pair<float, float>>(5000, {-1, 1}), 1, false, unit_gain, env)
                .top.size(),
            2u);
  EXPECT_EQ(waveform_outline({{0, 0}, {4000, 10}}, ramp, 1, false, unit_gain, env).top.size(), 1600u);
  testing::ImGuiHarness ui;
  ImDrawData* data = ui.frame([&] {
    draw_waveform_peaks(ImGui::GetWindowDrawList(), r, one, 1, false, unit_gain, env, druvon_color::accent);
  });
  EXPECT_EQ(data->TotalVtxCount, 0);
}

}  // namespace
}  // namespace hm
