// The phaser, flanger and tremolo panels: the sweep view's geometry, keys and curves, the rate
// row's layout and its synced rate, the panels' texts, their frames at many sizes, idle and
// live, and their controls reaching the host as gestures.
#include "panels/fx/modfx/mod_panels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "panels/fx/modfx/modfx_frames.h"
#include "panels/fx/space/space_cache.h"
#include "panels/kit/sync_picker.h"

namespace hm {
namespace {

using testing::ModFxFrames;
using E = EditorEvent;

const Rect kDisplay{{12, 12}, {1028, 400}};

TEST(SweepView, PlotAxisAndCurves) {
  const Rect plot = sweep_plot_rect(kDisplay);
  EXPECT_EQ(plot.min.x, 60.0f);
  EXPECT_EQ(plot.min.y, 44.0f);
  EXPECT_EQ(plot.max.x, 1016.0f);
  EXPECT_EQ(plot.max.y, 388.0f);

  const SweepAxis log{50.0, 16000.0, true}, lin{0.0, 1.05, false};
  EXPECT_EQ(sweep_y(log, plot, 50.0), 388.0f);
  EXPECT_EQ(sweep_y(log, plot, 16000.0), 44.0f);
  EXPECT_EQ(sweep_y(log, plot, 0.0), 388.0f);  // below the axis: held at the bottom
  EXPECT_EQ(sweep_y(lin, plot, 2.0), 44.0f);
  EXPECT_FLOAT_EQ(sweep_y(lin, plot, 0.525), 216.0f);

  // A phaser at 800 Hz with no depth: both channels flat at 800 Hz, one point per 2 px.
  const PhaserShape still{800.0, 0.0, 0.25};
  const SweepCurve curve = [&](double p, int c) { return phaser_lfo_shape(p, c, still); };
  for (int c : {0, 1}) {
    const auto pts = sweep_curve_points(plot, log, curve, c);
    ASSERT_EQ(pts.size(), 479u);
    EXPECT_EQ(pts.front().x, plot.min.x);
    EXPECT_EQ(pts.back().x, plot.max.x);
    for (const ImVec2& p : pts) EXPECT_FLOAT_EQ(p.y, sweep_y(log, plot, 800.0));
  }
  // Two cycles across: the deepest notch of the left channel at a quarter and three quarters.
  const PhaserShape deep{800.0, 1.0, 0.0};
  const auto pts = sweep_curve_points(plot, log, [&](double p, int c) { return phaser_lfo_shape(p, c, deep); }, 0);
  EXPECT_NEAR(pts[0].y, sweep_y(log, plot, 800.0 / std::pow(2.0, 2.5)), 1e-3f);
  EXPECT_NEAR(pts[239].y, sweep_y(log, plot, 800.0 / std::pow(2.0, 2.5)), 1e-3f);
  EXPECT_NEAR(pts[120].y, sweep_y(log, plot, 800.0 * std::pow(2.0, 2.5)), 1e-2f);
  // A tiny plot still gets 8 segments.
  EXPECT_EQ(sweep_curve_points({{0, 0}, {5, 5}}, log, curve, 0).size(), 9u);
}

TEST(SweepView, LabelsKeepTheirDistance) {
  const float ys[] = {100.0f, 110.0f, 113.0f, 126.5f, 127.0f};
  EXPECT_EQ(sweep_labels_shown(ys), (std::vector<bool>{true, false, true, true, false}));
  EXPECT_TRUE(sweep_labels_shown({}).empty());
}

TEST(SweepView, PictureFollowsSettingsSizeAndDimmingOnly) {
  const double values[] = {6, 0.4, 0, 0.7, 0.3, 800, 90, 0.5};
  const std::uint64_t key = sweep_picture_key(values, kDisplay, false);
  EXPECT_EQ(key, sweep_picture_key(values, kDisplay, false));
  double changed[8];
  std::copy(std::begin(values), std::end(values), changed);
  changed[5] = 801;
  EXPECT_NE(key, sweep_picture_key(changed, kDisplay, false));
  EXPECT_NE(key, sweep_picture_key(values, {{12, 12}, {1028, 401}}, false));
  EXPECT_NE(key, sweep_picture_key(values, kDisplay, true));
  EXPECT_NE(sweep_picture_id("plugin", 2), sweep_picture_id("plugin", 3));
  EXPECT_NE(sweep_picture_id("plugin", 2), sweep_picture_id("bass", 2));
}

// The sweep's static picture is built once while its settings stay, again after a change.
TEST(SweepView, StaticPictureIsCachedUntilASettingChanges) {
  space_cache_clear();
  ModFxFrames f("phaser");
  f.idle();
  const std::uint64_t id = sweep_picture_id("plugin", 2);
  EXPECT_EQ(space_cache_size(), 1u);
  const SpacePicture* first = space_cache_find(id);
  ASSERT_NE(first, nullptr);
  const auto mesh = first->mesh;
  f.idle();
  f.idle();
  EXPECT_EQ(space_cache_find(id)->mesh, mesh);
  f.set("center_hz", 1200);
  f.idle();
  EXPECT_NE(space_cache_find(id)->mesh, mesh);
}

TEST(SweepView, LivePhaseIsTheWrappedReadout) {
  auto meters = TapSet::make(0, 0).shared();
  meters->set_value(0, 1.375f);
  EXPECT_EQ(live_lfo_phase(meters.get(), true), 0.375);
  EXPECT_EQ(live_lfo_phase(meters.get(), false), 0.0);
  EXPECT_EQ(live_lfo_phase(nullptr, true), 0.0);
  meters->set_value(0, -0.25f);
  EXPECT_EQ(live_lfo_phase(meters.get(), true), 0.75);
}

TEST(RateRow, Geometry) {
  const ModFxLayout wide = mod_fx_geometry({{0, 0}, {1040, 618}});
  const Rect& row = wide.rate_row;
  const Rect& kr = wide.knob_row;
  RateRowGeometry g = rate_row_geometry(wide, 2, 4, 0.0f);
  EXPECT_FLOAT_EQ(g.picker.min.x, row.min.x + 10.0f);
  EXPECT_FLOAT_EQ(g.picker.max.x, row.min.x + 10.0f + 330.0f);  // 0.36 of 1016 is more than 330
  EXPECT_FLOAT_EQ(g.picker.min.y, row.min.y + 16.0f);
  EXPECT_FLOAT_EQ(g.picker.max.y, row.max.y - 8.0f);
  // RATE and two knobs in slots of at most 90 + 54, centred in what the picker leaves.
  const float u = g.picker.max.x + 10.0f, f = row.max.x - u, slot = std::min(f / 3.0f, 144.0f);
  EXPECT_FLOAT_EQ(g.rate.x, u + (f - 3.0f * slot) / 2.0f + slot / 2.0f);
  EXPECT_FLOAT_EQ(g.beside[1].x - g.beside[0].x, slot);
  EXPECT_FLOAT_EQ(g.rate.y, row.min.y + 6.0f + 27.0f);
  // d = 0: the second row centred over the whole row.
  EXPECT_FLOAT_EQ((g.second.front().x + g.second.back().x) / 2.0f, kr.centre().x);
  EXPECT_FLOAT_EQ(g.second[0].y, kr.min.y + 6.0f + 17.0f);
  // d = 0.4: the knobs fill the right 60 %, the free rect is what lies left of them.
  g = rate_row_geometry(wide, 3, 2, 0.4f);
  const float s = kr.min.x + 0.4f * kr.width();
  EXPECT_FLOAT_EQ((g.second.front().x + g.second.back().x) / 2.0f, (s + kr.max.x) / 2.0f);
  EXPECT_FLOAT_EQ(g.free.min.x, kr.min.x + 10.0f);
  EXPECT_FLOAT_EQ(g.free.max.x, s - 6.0f);
  EXPECT_FLOAT_EQ(g.free.min.y, kr.min.y + 6.0f);
  EXPECT_FLOAT_EQ(g.free.max.y, kr.max.y - 6.0f);
  // Narrow: the picker takes 0.44 of the row.
  const ModFxLayout narrow = mod_fx_geometry({{0, 0}, {500, 400}});
  g = rate_row_geometry(narrow, 2, 2, 0.58f);
  EXPECT_FLOAT_EQ(g.picker.width(), 0.44f * narrow.rate_row.width());
}

TEST(RateRow, SyncedRateCarriesOverToFree) {
  EXPECT_EQ(synced_rate_hz(1.0, 0.4, 120.0, 10.0), 2.0);
  EXPECT_EQ(synced_rate_hz(0.125, 0.4, 180.0, 10.0), 10.0);  // 24 Hz, held at the row's maximum
  EXPECT_EQ(synced_rate_hz(16.0, 0.4, 60.0, 10.0), 0.0625);
  EXPECT_EQ(synced_rate_hz(16.0, 0.4, 10.0, 10.0), 0.02);
  EXPECT_EQ(synced_rate_hz(0.0, 0.4, 120.0, 10.0), 0.4);
}

TEST(ModPanels, Texts) {
  struct NoteCase {
    double sync, rate, stages;
    std::string_view note;
  };
  for (const NoteCase& c : {NoteCase{0, 0.4, 2, "0.40 Hz \xC2\xB7 1 notch"}, NoteCase{0, 0.4, 3, "0.40 Hz \xC2\xB7 1 notch"},
                            NoteCase{0, 0.4, 6, "0.40 Hz \xC2\xB7 3 notches"},
                            NoteCase{4, 0.4, 12, "1 bar per sweep \xC2\xB7 6 notches"},
                            NoteCase{0, 1.234, 4, "1.23 Hz \xC2\xB7 2 notches"}})
    EXPECT_EQ(phaser_note(c.sync, c.rate, c.stages), c.note) << c.stages;
  EXPECT_EQ(mod_rate_text(0.5, 4.0, " per cycle"), "1/8 per cycle");
  EXPECT_EQ(mod_rate_text(0.0, 4.0, " per cycle"), "4.00 Hz");

  EXPECT_EQ(flanger_title(true), "DELAY \xC2\xB7 THROUGH ZERO");
  EXPECT_EQ(flanger_title(false), "DELAY");
  const SweepAxis tz = flanger_axis(2.5, true), plain = flanger_axis(0.1, false);
  EXPECT_EQ(tz.min, -2.5);
  EXPECT_EQ(tz.max, 2.5);
  EXPECT_EQ(plain.min, 0.0);
  EXPECT_EQ(plain.max, 0.5);

  struct ModeCase {
    double phase;
    std::string_view tag;
    std::optional<std::size_t> index;
  };
  for (const ModeCase& c : {ModeCase{0, "TREMOLO", 0}, ModeCase{0.9, "TREMOLO", 0},
                            ModeCase{90, "STEREO TREMOLO", std::nullopt}, ModeCase{179.5, "AUTO-PAN", 1},
                            ModeCase{180, "AUTO-PAN", 1}, ModeCase{178, "STEREO TREMOLO", std::nullopt}}) {
    EXPECT_EQ(tremolo_mode_tag(c.phase), c.tag) << c.phase;
    EXPECT_EQ(tremolo_mode_index(c.phase), c.index) << c.phase;
  }
  EXPECT_EQ(tremolo_shape_index(2.5), 3);
  EXPECT_EQ(tremolo_shape_index(7.0), 3);
  EXPECT_EQ(tremolo_shape_index(std::nan("")), 0);
}

// Every panel at wide, narrow and odd sizes, idle and with its device running on a playing
// transport; nothing reaches the host from a panel at rest.
TEST(ModPanels, DrawAtEverySizeIdleAndLive) {
  for (std::string_view id : {"phaser", "flanger", "tremolo", "chorus", "imager"}) {
    SCOPED_TRACE(std::string(id));
    ModFxFrames f(id);
    EXPECT_EQ(fx_panel_name(id), std::string(id) + "_panel");
    for (const Rect& r : {Rect{{0, 0}, {1040, 618}}, Rect{{0, 0}, {760, 470}}, Rect{{13, 7}, {346, 229}},
                          Rect{{5, 5}, {102, 66}}, Rect{{0, 0}, {1, 1}}, Rect{{20, 20}, {20, 20}}}) {
      f.rect = r;
      f.idle();
      EXPECT_FALSE(f.vertices.empty());
    }
    f.rect = {{0, 0}, {1040, 618}};
    f.scopes.meters = testing::device_meters(id, {{"sync", 1.0}}, 60, [](std::size_t n) {
      return 0.4f * std::sin(2.0f * std::numbers::pi_v<float> * 220.0f * static_cast<float>(n) / 48000.0f);
    });
    for (bool live : {true, false}) {
      f.live = live;
      f.idle();
    }
    EXPECT_TRUE(f.inst.drain().empty());
  }
}

// The live markers sit where the device's phase readout says. Without the live flag the sweep
// views drop them, while the chorus leaves its rings at phase 0.
TEST(ModPanels, MarkersFollowTheLfoPhase) {
  for (std::string_view id : {"phaser", "flanger", "tremolo", "chorus"}) {
    SCOPED_TRACE(std::string(id));
    ModFxFrames f(id);
    auto meters = TapSet::make(0, 0).shared();
    f.scopes.meters = meters;
    f.idle();
    const auto at_zero = f.vertices;
    meters->set_value(0, 0.25f);
    f.idle();
    EXPECT_NE(f.vertices, at_zero);
    const auto at_quarter = f.vertices;
    meters->set_value(0, 1.25f);
    f.idle();
    EXPECT_EQ(f.vertices, at_quarter);
    f.live = false;
    f.idle();
    const auto still = f.vertices;
    meters->set_value(0, 0.7f);
    f.idle();
    EXPECT_EQ(f.vertices, still);
    if (id == "chorus") {
      EXPECT_EQ(still, at_zero);
    } else {
      EXPECT_LT(still.size(), at_zero.size());
    }
  }
  // A device running on a playing transport moves its readout between frames.
  auto meters = testing::device_meters("phaser", {{"sync", 1.0}}, 10, [](std::size_t) { return 0.1f; });
  const double early = live_lfo_phase(meters.get(), true);
  meters = testing::device_meters("phaser", {{"sync", 1.0}}, 20, [](std::size_t) { return 0.1f; });
  EXPECT_NE(live_lfo_phase(meters.get(), true), early);
}

class ModPanelControls : public ::testing::Test {
 protected:
  static RateRowGeometry geometry(std::size_t n, std::size_t m, float d) {
    return rate_row_geometry(mod_fx_geometry({{0, 0}, {1040, 618}}), n, m, d);
  }
  // The centre of cell i of `count` across a rect's row of height `row` at its top.
  static ImVec2 cell(const Rect& r, std::size_t i, std::size_t count, float row_top, float row) {
    const float w = r.width() / static_cast<float>(count);
    return {r.min.x + (static_cast<float>(i) + 0.5f) * w, row_top + row / 2.0f};
  }
};

TEST_F(ModPanelControls, PhaserSyncPickerWritesLengthsAndCarriesTheRateToFree) {
  ModFxFrames f("phaser");
  const RateRowGeometry g = geometry(2, 4, 0.0f);
  const float row = sync_row_height(g.picker.height());
  const float notes = g.picker.min.y, mods = g.picker.min.y + row + 5.0f;
  const auto s = f.pos("sync"), r = f.pos("rate_hz");
  f.set("sync", 1.5);
  EXPECT_EQ(f.click(cell(g.picker, 2, 6, notes, row)), (std::vector<E>{E::begin(s), E::set(s, 3.0), E::end(s)}));
  EXPECT_EQ(f.click(cell(g.picker, 2, 3, mods, row)),
            (std::vector<E>{E::begin(s), E::set(s, 4.0 / 3.0), E::end(s)}));
  // Synced at a beat and 120 beats per minute, "Free" keeps the speed: 2 Hz.
  f.set("sync", 1.0);
  EXPECT_EQ(f.click(cell(g.picker, 0, 6, notes, row)),
            (std::vector<E>{E::begin(r), E::set(r, 2.0), E::end(r), E::begin(s), E::set(s, 0.0), E::end(s)}));
  // At 90 beats per minute on a two-bar sweep: 90 / 60 / 8.
  f.project->tempo = 90.0;
  f.set("sync", 8.0);
  const auto events = f.click(cell(g.picker, 0, 6, notes, row));
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[1], E::set(r, 0.1875));
}

TEST_F(ModPanelControls, RateKnobDragsTheRateOrTheNoteLength) {
  ModFxFrames f("phaser");
  const RateRowGeometry g = geometry(2, 4, 0.0f);
  auto events = f.drag(g.rate, -40.0f);
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), E::begin(f.pos("rate_hz")));
  EXPECT_GT(events[events.size() - 2].value, 0.4);
  EXPECT_EQ(events.back(), E::end(f.pos("rate_hz")));
  f.set("sync", 1.0);
  events = f.drag(g.rate, -40.0f);  // 16 px per entry: 2.5 entries up the list
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), E::begin(f.pos("sync")));
  EXPECT_EQ(events[events.size() - 2].value, 2.0);  // 1, 4/3, 3/2, then 2
  // The second row: RESONANCE.
  events = f.drag(g.second[1], -30.0f);
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), E::begin(f.pos("feedback")));
}

TEST_F(ModPanelControls, FlangerThroughZeroToggle) {
  ModFxFrames f("flanger");
  const RateRowGeometry g = geometry(3, 2, 0.4f);
  const ModFxLayout l = mod_fx_geometry(f.rect);
  const ImVec2 toggle{g.free.centre().x, g.free.min.y + l.knob_size / 2.0f};
  const auto t = f.pos("through_zero");
  EXPECT_EQ(f.click(toggle), (std::vector<E>{E::begin(t), E::set(t, 1.0), E::end(t)}));
  EXPECT_EQ(f.click(toggle), (std::vector<E>{E::begin(t), E::set(t, 0.0), E::end(t)}));
}

TEST_F(ModPanelControls, TremoloShapeAndModePickers) {
  ModFxFrames f("tremolo");
  const RateRowGeometry g = geometry(2, 2, 0.58f);
  const float row = sync_row_height(g.free.height());
  const auto shape = f.pos("shape"), phase = f.pos("phase");
  EXPECT_EQ(f.click(cell(g.free, 2, 4, g.free.min.y, row)),
            (std::vector<E>{E::begin(shape), E::set(shape, 2.0), E::end(shape)}));
  f.set("phase", 90.0);
  EXPECT_EQ(f.click(cell(g.free, 1, 2, g.free.min.y + row + 5.0f, row)),
            (std::vector<E>{E::begin(phase), E::set(phase, 180.0), E::end(phase)}));
  EXPECT_EQ(tremolo_mode_tag(f.inst.load_param(phase)), "AUTO-PAN");
  // The tremolo's own list: "1/8" from free.
  const float notes = g.picker.min.y, prow = sync_row_height(g.picker.height());
  const auto s = f.pos("sync");
  EXPECT_EQ(f.click(cell(g.picker, 3, 6, notes, prow)), (std::vector<E>{E::begin(s), E::set(s, 0.5), E::end(s)}));
}

TEST_F(ModPanelControls, DimmedPanelsSendTheSame) {
  ModFxFrames f("phaser");
  f.command.flags[kMutedLookFlag] = true;
  f.idle();
  EXPECT_FALSE(f.vertices.empty());
  const RateRowGeometry g = geometry(2, 4, 0.0f);
  const float row = sync_row_height(g.picker.height());
  const auto s = f.pos("sync");
  EXPECT_EQ(f.click(cell(g.picker, 1, 6, g.picker.min.y, row)),
            (std::vector<E>{E::begin(s), E::set(s, 1.0), E::end(s)}));
}

}  // namespace
}  // namespace hm
