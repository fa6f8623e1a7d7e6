// The FX view: captions, orders, the open effect and the layout; scripted clicks, double clicks
// and drags on the tiles and the move buttons over a fake Orvo instance.
#include <gtest/gtest.h>

#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/patch/describe.h"
#include "panels/orvo/fx/fx_cards.h"
#include "panels/orvo/fx/fx_view.h"
#include "panels/support/panel_edits.h"

namespace hm {
namespace {

std::size_t row(std::string_view name) { return *orvo_param_index(name); }

RackOrder identity() {
  RackOrder o{};
  for (std::size_t i = 0; i < o.size(); ++i) o[i] = i;
  return o;
}

TEST(OrvoFxLaws, Captions) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"fx_delay_ping_pong", "PING PONG"}, {"fx_shimmer_decay_s", "DECAY"}, {"fx_comp_threshold_db", "THRESHOLD"},
      {"fx_shifter_hz", "HZ"},             {"fx_eq_low_hz", "LOW"},         {"fx_eq_low_db", "LOW"}};
  for (const auto& [name, caption] : cases) {
    const std::size_t r = row(name);
    std::size_t effect = 0;
    while (kOrvoRackFirstRow + kOrvoRackOffsets[effect + 1] <= r) ++effect;
    EXPECT_EQ(orvo_fx_caption(r, effect), caption) << name;
  }
}

TEST(OrvoFxLaws, DropsMovesAndTheOrderCommand) {
  const RackOrder o = identity();
  RackOrder swapped = o;
  std::swap(swapped[3], swapped[4]);
  EXPECT_EQ(orvo_fx_drop_order(o, 3, 4), swapped);  // onto the right-hand neighbour: the two swap
  EXPECT_EQ(orvo_fx_drop_order(o, 4, 3), swapped);  // and onto the left-hand one
  const RackOrder to_end = *orvo_fx_drop_order(o, 0, 16);
  EXPECT_EQ(to_end[16], 0u);
  EXPECT_EQ(to_end[0], 1u);
  EXPECT_FALSE(orvo_fx_drop_order(o, 5, 5));
  EXPECT_FALSE(orvo_fx_move(o, 0, -1));
  EXPECT_FALSE(orvo_fx_move(o, 16, 1));
  EXPECT_EQ(orvo_fx_move(o, 4, -1), swapped);

  const Json args = orvo_fx_order_args("plugin", to_end);
  EXPECT_EQ(args["track"], "plugin");
  ASSERT_EQ(args["fx_order"].size(), 17u);
  EXPECT_EQ(args["fx_order"][0], "filter");
  EXPECT_EQ(args["fx_order"][16], "dist");
  for (std::size_t i = 0; i < 17; ++i) EXPECT_EQ(args["fx_order"][i], orvo_rack_unit_name(to_end[i]));
}

TEST(OrvoFxLaws, OpenEffectAndLayout) {
  std::array<bool, kRackUnits> on{};
  EXPECT_EQ(orvo_fx_open_effect(std::nullopt, identity(), on), 8u);  // none on: reverb
  on[12] = on[2] = true;
  RackOrder o = identity();
  std::swap(o[2], o[12]);
  EXPECT_EQ(orvo_fx_open_effect(std::nullopt, o, on), 12u);  // the first on in signal order
  EXPECT_EQ(orvo_fx_open_effect(5, o, on), 5u);              // a focus stays, on or off

  EXPECT_TRUE(orvo_fx_tile_layout(1258).wide);
  EXPECT_EQ(orvo_fx_tile_layout(1258).card_height, 80.0f);
  const FxTileLayout narrow = orvo_fx_tile_layout(1257.9f);
  EXPECT_FALSE(narrow.wide);
  EXPECT_EQ(narrow.card_height, 130.0f);
  const Rect inner{{10, 28}, {1247.9f, 122}};
  EXPECT_FLOAT_EQ(orvo_fx_tile_rect(narrow, inner, 8).min.y, 28.0f);  // 9 on the first line
  EXPECT_FLOAT_EQ(orvo_fx_tile_rect(narrow, inner, 9).min.y, 78.0f);
  EXPECT_FLOAT_EQ(orvo_fx_tile_rect(narrow, inner, 9).min.x, 10.0f);

  const Rect rect{{0, 0}, {1280, 700}};
  const FxCards alone = orvo_fx_cards(rect, 90, 0);
  EXPECT_FALSE(alone.also_on);
  EXPECT_FLOAT_EQ(alone.detail.max.y, 700.0f);  // the detail card takes the full height
  const FxCards two = orvo_fx_cards(rect, 90, 2);
  ASSERT_TRUE(two.also_on);
  EXPECT_FLOAT_EQ(two.detail.max.y, 90.0f + 280.6f);  // 0.46 x 610
  EXPECT_FLOAT_EQ(two.output.min.x, 900.0f);
  EXPECT_FALSE(orvo_fx_cards({{0, 0}, {1280, 400}}, 90, 2).also_on);  // no room below

  // More knob rows than fit: only whole lines are drawn.
  const FxKnobGrid g = orvo_fx_knob_grid({{0, 0}, {300, 200}}, 10);
  EXPECT_EQ(g.per_line, 2u);
  EXPECT_EQ(g.lines, 5u);
  EXPECT_EQ(g.size, 30.0f);
}

class OrvoFxView : public testing::PanelEditTest {
 protected:
  OrvoFxView() : PanelEditTest("orvo") {
    editor.command_log.emplace();
    rect = {{0, 0}, {1280, 700}};
  }
  void draw(PanelCtx& ctx) override {
    orvo_fx_view(ctx, ImGui::GetWindowDrawList(), page, snapshot, rect, "plugin", ctx.command_context());
    if (!ImGui::IsAnyMouseDown()) page.fx_drag.reset();  // as the page does at the end of a frame
  }
  // Tiles of 64.7 x 42 from (10, 28), 74.7 apart; the lamp 12 in and 13 down.
  static ImVec2 tile(std::size_t k, float dx = 40, float dy = 30) { return {10.0f + 74.706f * k + dx, 28.0f + dy}; }
  static ImVec2 lamp(std::size_t k) { return tile(k, 12, 13); }
  void double_click(ImVec2 p) {
    for (int i = 0; i < 30; ++i) frame(p.x, p.y, false);
    frame(p.x, p.y, true);
    frame(p.x, p.y, false);
    frame(p.x, p.y, true);
    frame(p.x, p.y, false);
  }
  std::vector<RunCommand>& commands() { return *editor.command_log; }
  ParamMap ctx_params() {
    ParamMap m;
    for (std::size_t i = 0; i < inst.param_count(); ++i) m[std::string(inst.param_name(i))] = inst.load_param(i);
    return m;
  }

  OrvoPanelState page;
  ModSnapshot snapshot;
};

TEST_F(OrvoFxView, ClicksOpenTheLampSwitchesADoubleClickSwitchesOnce) {
  ASSERT_EQ(orvo_map_rack_order(ctx_params()), identity());
  EXPECT_EQ(click(lamp(0)), (Edit{{pos("fx_dist_on"), 1.0}}));
  EXPECT_EQ(page.fx_focus, 0u);
  EXPECT_TRUE(click(tile(1)).empty());
  EXPECT_EQ(page.fx_focus, 1u);

  // One whole gesture each: a double click switches once, on the lamp too.
  const auto one_switch = [&](std::string_view name) {
    const std::vector<EditorEvent> events = inst.drain();
    EXPECT_EQ(events.size(), 3u);
    EXPECT_EQ(testing::gesture_edits(events), (Edit{{pos(name), 1.0}}));
  };
  double_click(tile(2));
  one_switch("fx_chorus_on");
  double_click(lamp(3));
  one_switch("fx_phaser_on");
  EXPECT_EQ(inst.load_param(pos("fx_phaser_on")), 1.0);
  EXPECT_TRUE(commands().empty());
}

TEST_F(OrvoFxView, DraggingATileSendsTheNewOrder) {
  const auto drop = [&](std::size_t from, ImVec2 to) {
    const ImVec2 a = tile(from);
    for (int i = 0; i < 30; ++i) frame(a.x, a.y, false);
    frame(a.x, a.y, true);
    for (int i = 1; i <= 4; ++i) frame(a.x + (to.x - a.x) * i / 4, a.y + (to.y - a.y) * i / 4, true);
    frame(to.x, to.y, false);
    frame(to.x, to.y, false);
  };
  drop(0, tile(0, 20));  // onto itself
  drop(0, {600, 400});   // outside the tiles
  EXPECT_TRUE(commands().empty());
  drop(3, tile(4));
  ASSERT_EQ(commands().size(), 1u);
  EXPECT_EQ(commands()[0].name, "synth_patch");
  RackOrder swapped = identity();
  std::swap(swapped[3], swapped[4]);
  EXPECT_EQ(commands()[0].args, orvo_fx_order_args("plugin", swapped));
  EXPECT_EQ(orvo_map_rack_order(ctx_params()), swapped);  // the command set the places
  EXPECT_TRUE(inst.drain().size() > 0);
}

TEST_F(OrvoFxView, MoveButtonsStopAtTheEnds) {
  page.fx_focus = 0;  // dist, first in the chain
  // The detail card runs to 890; the buttons' tops are at 97.
  click({838, 108});
  EXPECT_TRUE(commands().empty());
  click({866, 108});
  ASSERT_EQ(commands().size(), 1u);
  RackOrder moved = identity();
  std::swap(moved[0], moved[1]);
  EXPECT_EQ(commands()[0].args, orvo_fx_order_args("plugin", moved));
  page.fx_focus = 16;
  commands().clear();
  click({866, 108});
  EXPECT_TRUE(commands().empty());
}

TEST_F(OrvoFxView, OutputControlsAndTheAlsoOnHeader) {
  set("fx_delay_on", 1.0);
  set("fx_reverb_on", 1.0);
  set("glide_legato", 0.5);  // exactly 0.5 is off
  set("soft_clip", 1.0);
  set("voices", 3.0);
  // Output card inner (910, 118)-(1270, 692): its bottom line is centred at 679.
  EXPECT_EQ(click({1080, 679}), (Edit{{pos("glide_legato"), 1.0}}));
  EXPECT_EQ(click({1208, 679}), (Edit{{pos("soft_clip"), 0.0}}));
  double_click({986, 679});
  EXPECT_EQ(testing::gesture_edits(inst.drain()), (Edit{{pos("voices"), default_of("voices")}}));
  // delay is open (the first on), so reverb heads the "ALSO ON" card below the detail card.
  EXPECT_FALSE(page.fx_focus);
  EXPECT_TRUE(click({50, 425}).empty());
  EXPECT_EQ(page.fx_focus, 8u);
  EXPECT_TRUE(commands().empty());
}

TEST_F(OrvoFxView, OddSizesDrawWithoutFault) {
  for (std::size_t e = 0; e < 17; ++e) set(OrvoParamTable[orvo_fx_on_row(e)].name, e % 3 == 0 ? 1.0 : 0.0);
  const Rect sizes[] = {{{0, 0}, {1, 1}}, {{0, 0}, {200, 90}}, {{7, 3}, {1257, 333}}, {{0, 0}, {1700, 1100}}};
  for (std::size_t e : {std::size_t{5}, std::size_t{6}, std::size_t{12}}) {
    page.fx_focus = e;
    frames_at(sizes);
  }
  EXPECT_TRUE(commands().empty());
}

}  // namespace
}  // namespace hm
