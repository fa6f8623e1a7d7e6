// The EQ panel driven as a user would: drags, clicks, the wheel, the band menu, the strip and
// the Delete key, read back from what reaches the host; and frames at odd sizes.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/util/numerics.h"
#include "eq_panel_frames.h"
#include "panels/widgets/value_format.h"

namespace hm {
namespace {

using testing::EqPanelFrames;
using testing::Input;

double tenth(double v) { return round_half_away(v * 10.0) / 10.0; }

using EqPanelTest = EqPanelFrames;

TEST_F(EqPanelTest, BandDragsSendOneGesturePerDragWithTheDraggedValues) {
  struct Case {
    const char* what;
    int type;
    ImVec2 move;
    Input mods;
    // expected values by name; NaN: the parameter must not be written
    double freq, gain, q;
  };
  const EqLayout l = layout();
  const ImVec2 h = eq_handle_point(l, EqBandParams{}, 1.0);  // 1 kHz, 0 dB
  const double none = std::nan("");
  const Case cases[] = {
      {"plain", kEqBell, {40, -40}, {}, snap_to_step(UnitKind::Hz, l.hz_at(h.x + 40)), tenth(l.db_at(h.y - 40)), none},
      {"shift moves a quarter", kEqBell, {40, 0}, {.shift = true}, snap_to_step(UnitKind::Hz, l.hz_at(h.x + 10)), 0,
       none},
      {"ctrl 58 up doubles Q", kEqBell, {0, -58}, {.ctrl = true}, none, none, 2.01},
      {"a cut moves only across", kEqLowCut, {30, -80}, {}, snap_to_step(UnitKind::Hz, l.hz_at(h.x + 30)), none, none},
      {"a notch too", kEqNotch, {-30, 80}, {}, snap_to_step(UnitKind::Hz, l.hz_at(h.x - 30)), none, none},
      {"left edge", kEqBell, {-2000, 0}, {}, 16, 0, none},
      {"right edge", kEqBell, {2000, 0}, {}, 24000, 0, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    band(0, c.type, 1000, 0);
    inst.drain();
    auto e = edits(drag(h, {h.x + c.move.x, h.y + c.move.y}, c.mods));
    const std::pair<const char*, double> expected[] = {{"b1_freq", c.freq}, {"b1_gain", c.gain}, {"b1_q", c.q}};
    for (const auto& [name, v] : expected) {
      if (std::isnan(v)) {
        EXPECT_FALSE(e.count(name)) << name;
        continue;
      }
      const auto& p = e[name];
      EXPECT_EQ(p.begins, 1) << name;
      EXPECT_EQ(p.ends, 1) << name;
      EXPECT_FALSE(p.outside) << name;
      EXPECT_NEAR(p.last(), v, 1e-9) << name;
      EXPECT_LE(p.values.size(), 5u) << name << ": values go out at most every 33 ms";
    }
    EXPECT_FALSE(e.count("solo_band"));
    EXPECT_EQ(view().selected_band, 0u);
    EXPECT_FALSE(view().drag.active());
  }
}

TEST_F(EqPanelTest, AltDragListensToTheBandUntilTheDragEnds) {
  band(2, kEqBell, 1000, 0);
  auto e = edits(drag(handle(2), {handle(2).x + 20, handle(2).y}, {.alt = true}));
  ASSERT_TRUE(e.count("solo_band"));
  EXPECT_EQ(e["solo_band"].values, (std::vector<double>{3, 0}));
  EXPECT_EQ(e["solo_band"].begins, 1);
  EXPECT_EQ(e["solo_band"].ends, 1);
  EXPECT_EQ(value("solo_band"), 0);
}

TEST_F(EqPanelTest, TheRangeHandleOfTheSelectedDynamicBandDragsItsRange) {
  band(0, kEqBell, 1000, 2);
  set("b1_dyn_range", -6);
  click(handle(0));
  ASSERT_EQ(view().selected_band, 0u);
  inst.drain();
  const EqLayout l = layout();
  const ImVec2 rh = eq_range_handle_point(l, read_eq_band(params(), 0), 1.0);
  auto e = edits(drag(rh, {rh.x + 15, rh.y + 24}));
  EXPECT_EQ(e.size(), 1u) << "only the range moves";
  EXPECT_NEAR(e["b1_dyn_range"].last(), tenth(l.db_at(rh.y + 24) - 2), 1e-9);
  EXPECT_EQ(e["b1_dyn_range"].begins, 1);
  EXPECT_EQ(e["b1_dyn_range"].ends, 1);
}

TEST_F(EqPanelTest, DoubleClicksAddABandWhereTheyLandOrFlattenABand) {
  const EqLayout l = layout();
  // 0.4 dB from the 0 dB line counts as the line.
  // The toolkit keeps the pointer on whole points.
  const float x = std::floor(l.x_of(1000));
  double_click({x, l.y_of(0.4)});
  settle_band_add();
  EXPECT_EQ(value("b1_on"), 1);
  EXPECT_EQ(value("b1_type"), kEqBell);
  EXPECT_EQ(value("b1_freq"), snap_to_step(UnitKind::Hz, l.hz_at(x)));
  EXPECT_EQ(value("b1_gain"), 0);
  EXPECT_EQ(view().selected_band, 0u);

  double_click({l.x_of(60), l.y_of(5)});
  settle_band_add();
  EXPECT_EQ(value("b2_type"), kEqLowShelf);
  EXPECT_EQ(value("b2_gain"), 5);
  EXPECT_EQ(view().selected_band, 1u);

  // On a band with gain: back to 0 dB as one edit.
  set("b2_gain", 4);
  inst.drain();
  double_click(handle(1));
  auto e = drain_edits();
  EXPECT_EQ(e.size(), 1u);
  EXPECT_EQ(e["b2_gain"].values, (std::vector<double>{0}));
  EXPECT_EQ(e["b2_gain"].ends, 1);
}

TEST_F(EqPanelTest, BandAddAnswersSelectTheNewBandOrReportTheError) {
  band(2, kEqBell, 500, 0);
  frame({5, 5});  // the first frame meets the track
  editor.job_results.emplace("eq_band_add", CommandResult::value(Json::parse(R"({"band": 3})")));
  frame({5, 5});
  EXPECT_EQ(view().selected_band, 2u);
  editor.job_results.emplace("eq_band_add", CommandResult::error("all 24 EQ bands are in use"));
  frame({5, 5});
  EXPECT_EQ(view().selected_band, 2u);
  ASSERT_TRUE(editor.status);
  EXPECT_EQ(editor.status->text, "all 24 EQ bands are in use");
  editor.job_results.emplace("eq_band_add", CommandResult::value(Json::parse(R"({"other": 1})")));
  frame({5, 5});
  EXPECT_FALSE(view().selected_band);
}

TEST_F(EqPanelTest, WheelStepsChangeQAndShareAGestureUntilAPause) {
  band(0, kEqBell, 1000, 3);
  const ImVec2 h = handle(0);
  frame(h);
  frame(h, {.wheel = 1});
  const std::uint64_t first = view().wheel_gesture;
  frame(h, {.wheel = 1});
  EXPECT_EQ(view().wheel_gesture, first);
  EXPECT_NEAR(value("b1_q"), 1.02, 1e-12);
  for (int i = 0; i < 40; ++i) frame(h);  // 0.67 s
  frame(h, {.wheel = -2});
  EXPECT_NE(view().wheel_gesture, first);
  EXPECT_NEAR(value("b1_q"), eq_wheel_q(1.02, -2), 1e-12);
  auto e = drain_edits();
  EXPECT_EQ(e.size(), 1u);
  EXPECT_EQ(e["b1_q"].begins, e["b1_q"].ends);
  EXPECT_FALSE(e["b1_q"].outside);
}

TEST_F(EqPanelTest, TheBandMenuListensDeletesAndRetypesByQFamily) {
  band(0, kEqBell, 1000, 3, 3.0);
  right_click(handle(0));
  ASSERT_TRUE(popup_open());
  EXPECT_EQ(view().selected_band, 0u);
  auto listen = find_popup_item("Listen to band");
  ASSERT_TRUE(listen);
  inst.drain();
  click(*listen);
  EXPECT_EQ(value("solo_band"), 1);
  EXPECT_FALSE(popup_open());

  // Bell to notch keeps its Q (one family); to a low shelf starts at the shelf's Q.
  right_click(handle(0));
  const auto type = find_popup_item("Type");
  ASSERT_TRUE(type);
  frame(*type);  // the submenu opens, and has its size a frame later
  frame(*type);
  auto notch = find_popup_item("Notch");
  ASSERT_TRUE(notch);
  inst.drain();
  click(*notch);
  auto e = drain_edits();
  EXPECT_EQ(e.size(), 1u);
  EXPECT_EQ(e["b1_type"].last(), kEqNotch);
  right_click(handle(0));
  frame(*find_popup_item("Type"));
  frame(ImGui::GetIO().MousePos);
  auto shelf = find_popup_item("Low Shelf");
  ASSERT_TRUE(shelf);
  click(*shelf);
  EXPECT_EQ(value("b1_type"), kEqLowShelf);
  EXPECT_NEAR(value("b1_q"), 0.7071067811865476, 1e-12);

  right_click(handle(0));
  auto del = find_popup_item("Delete band");
  ASSERT_TRUE(del);
  inst.drain();
  click(*del);
  e = drain_edits();
  EXPECT_EQ(value("b1_on"), 0);
  EXPECT_EQ(value("solo_band"), 0);  // the soloed band went with it
  EXPECT_EQ(e["b1_on"].begins, 1);
  EXPECT_EQ(e["b1_on"].ends, 1);
  frame({5, 5});
  EXPECT_FALSE(view().selected_band);
}

TEST_F(EqPanelTest, TheBackgroundMenuAddsABandOfTheChosenTypeWhereItOpened) {
  const EqLayout l = layout();
  band(4, kEqBell, 1000, 0);
  set("b5_on", 0);  // a band that is off has no handle: its place is background
  const float x = std::floor(l.x_of(1000));
  right_click({x, std::floor(l.y_of(-6))});
  auto tilt = find_popup_item("Tilt");
  ASSERT_TRUE(tilt);
  click(*tilt);
  settle_band_add();
  EXPECT_EQ(value("b1_on"), 1);
  EXPECT_EQ(value("b1_type"), kEqTilt);
  EXPECT_EQ(value("b1_freq"), snap_to_step(UnitKind::Hz, l.hz_at(x)));
  EXPECT_EQ(value("b1_gain"), tenth(l.db_at(std::floor(l.y_of(-6)))));
}

TEST_F(EqPanelTest, DeleteKeyRemovesTheSelectedBandOnlyRightAfterTheGraphHadThePointer) {
  band(0, kEqBell, 1000, 3);
  band(1, kEqBell, 3000, 3);
  click(handle(0));
  inst.drain();
  frame(handle(0), {.delete_key = true});
  EXPECT_EQ(value("b1_on"), 0);
  EXPECT_FALSE(view().selected_band);

  click(handle(1));
  for (int i = 0; i < 20; ++i) frame({5, 5});  // a third of a second off the graph
  frame({5, 5}, {.delete_key = true});
  EXPECT_EQ(value("b2_on"), 1);
}

TEST_F(EqPanelTest, TheStripListensBypassesSwitchesDynamicsRetypesAndDeletes) {
  band(2, kEqBell, 1000, 3);
  click(handle(2));
  ASSERT_EQ(view().selected_band, 2u);
  const EqLayout l = layout();
  const float r = l.strip.min.y + 8.0f, mid = r + 24.0f;
  const float right = l.graph.max.x - 38.0f;
  struct Step {
    ImVec2 at;
    const char* name;
    double after;
  };
  const Step steps[] = {
      {{right - 25.0f, mid}, "solo_band", 3},       // Listen
      {{right - 25.0f, mid}, "solo_band", 0},       // and off again
      {{right - 54.0f - 27.0f, mid}, "b3_bypass", 1},  // Bypass
      {{right - 54.0f - 27.0f, mid}, "b3_bypass", 0},
  };
  for (const Step& s : steps) {
    click(s.at);
    EXPECT_EQ(value(s.name), s.after) << s.name;
  }
  // Dynamics: the DYNAMIC switch sits after TYPE, FREQ, NOTE, GAIN, Q and PLACEMENT.
  const float xq = l.graph.min.x + 12.0f + 30.0f + 110.0f + 90.0f + 72.0f + 82.0f;
  const float xd = xq + 70.0f + 164.0f;
  click({xd + 31.0f, mid});
  EXPECT_EQ(value("b3_dyn_range"), -6);
  click({xd + 31.0f, mid});
  EXPECT_EQ(value("b3_dyn_range"), 0);
  // TYPE: a bell becomes a low cut (shelf Q, 24 dB/oct), which shows SLOPE where GAIN was.
  const float x0 = l.graph.min.x + 12.0f;
  click({x0 + 30.0f + 50.0f, mid});
  auto cut = find_popup_item("Low Cut", kEqLowCut);
  ASSERT_TRUE(cut);
  click(*cut);
  EXPECT_EQ(value("b3_type"), kEqLowCut);
  EXPECT_NEAR(value("b3_q"), 0.7071067811865476, 1e-12);
  EXPECT_EQ(value("b3_slope"), 24);
  frame({5, 5});
  click({x0 + 30.0f + 110.0f + 90.0f + 72.0f + 48.0f, mid});
  auto steep = find_popup_item("48 dB/oct", 5);
  ASSERT_TRUE(steep);
  click(*steep);
  EXPECT_EQ(value("b3_slope"), 48);

  // The cross deletes the band.
  click({l.graph.max.x - 22.0f, mid});
  EXPECT_EQ(value("b3_on"), 0);
}

TEST_F(EqPanelTest, ANewTrackKeepsOnlyASelectionThatIsOnThere) {
  band(0, kEqBell, 1000, 3);
  command.params["b1_on"] = 1;
  click(handle(0));
  command.track = "Bus A";
  frame({5, 5});
  EXPECT_EQ(view().selected_band, 0u);
  command.params["b1_on"] = 0.5;  // a band is on only above one half
  command.track = "Bus B";
  frame({5, 5});
  EXPECT_FALSE(view().selected_band);
}

// Every type and placement, a dynamic band at work over the running spectrum, a selected band,
// the menu open, at sizes narrow, wide and odd.
TEST_F(EqPanelTest, FramesAtOddSizesWithEveryKindOfBand) {
  for (std::size_t i = 0; i < 10; ++i) {
    band(i, static_cast<int>(i % 8), 40.0 * std::pow(1.9, static_cast<double>(i)), i % 2 ? 6.0 : -4.0);
    set(eq_band_spec(i, kEqPlace).name, static_cast<double>(i % 5));
  }
  set("b1_dyn_range", -9);
  set("b1_dyn_thresh", -50);
  set("b3_bypass", 1);
  set("b4_slope", 48);
  set("solo_band", 2);
  run_device();
  bool moved = false;
  for (std::size_t b = 0; b < kEqBands; ++b) moved = moved || std::fabs(scopes.meters->value(b)) > 0.05;
  EXPECT_TRUE(moved) << "the dynamic band should be at work";
  for (const ImVec2 size : {ImVec2{1040, 618}, ImVec2{779, 501}, ImVec2{780, 997}, ImVec2{333, 211},
                            ImVec2{1531, 777}, ImVec2{90, 60}}) {
    SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
    width = size.x;
    height = size.y;
    view() = EqPanelState{};
    frame({5, 5});
    EXPECT_GT(vertices, 1000);
    view().selected_band = 0;
    frame(handle(0));
    view().selected_band = 3;
    frame({5, 5});
    right_click(handle(0));
    frame(handle(0));
    const ImVec2 outside{width + 5, height + 5};  // closes the menu
    frame(outside, {.left = true});
    frame(outside);
  }
  for (auto& [name, e] : drain_edits()) ADD_FAILURE() << name << " sent at rest";
}

}  // namespace
}  // namespace hm
