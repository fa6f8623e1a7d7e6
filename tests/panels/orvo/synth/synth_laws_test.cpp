// The SYNTH view's pieces without drawing: the picker's grid, the envelope graph's geometry and
// drag laws, the routing line, the view's card layouts and the effects shown.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/dsp/orvo/mod/param_table.h"
#include "panels/orvo/synth/envelope.h"
#include "panels/orvo/synth/filter_curve.h"
#include "panels/orvo/synth/synth_view.h"
#include "panels/orvo/synth/table_picker.h"
#include "panels/orvo/table_picture.h"

namespace hm {
namespace {

// Calls the layout, text and drag functions directly with numbers worked out by hand, so no frame
// is drawn. The picker tests go from sections to tables and columns. The envelope tests turn knob
// values into geometry, geometry into curve points, and pointer distance back into a value. The
// card tests derive everything from one rectangle. env_geometry and orvo_synth_layout also supply
// the click positions of the headless frame tests, so a change here moves those targets too.
TEST(OrvoPicker, RowsOfThreeColumnsHoldTheLargestSections) {
  const auto rows = picker_row_heights(kPickerSections, 3);
  // Each number is one row of up to three sections, as high as its longest one. The second row is
  // 54 higher than the first, which is three more tables at 18 points.
  EXPECT_EQ(rows, (std::vector<float>{370, 424, 370, 154, 82}));
  EXPECT_EQ(tables_in_category("user", 0, 162), (std::vector<std::size_t>{160, 161, 162}));
  EXPECT_TRUE(tables_in_category("Analog", 0, 162).empty());  // byte for byte
  // The sections together must cover tables 0 to 162. A table whose category is not among them
  // would lower the sum and could not be picked.
  std::size_t all = 0;
  for (auto s : kPickerSections) all += tables_in_category(s, 0, 162).size();
  EXPECT_EQ(all, 163u);
}

TEST(OrvoPicker, LayoutByContentWidth) {
  struct Case {
    float width;
    bool wide;
    float grid;
    std::size_t columns;
    float column;
  };
  // The wide form keeps 312 points out of the grid: 1000 - 312 = 688. The columns share the grid
  // less 8, so (688 - 8) / 4 = 170 and (800 - 8) / 5 = 158.4. A width of 200 still gets three
  // columns, only 64 wide each.
  for (const Case& c : {Case{1000, true, 688, 4, 170}, Case{800, false, 800, 5, 158.4f}, Case{900, false, 900, 6, 148.666f},
                        Case{200, false, 200, 3, 64}, Case{5000, true, 4688, 13, 360}}) {
    const PickerLayout l = picker_layout(c.width);
    EXPECT_EQ(l.wide, c.wide) << c.width;
    EXPECT_FLOAT_EQ(l.grid_width, c.grid) << c.width;
    EXPECT_EQ(l.columns, c.columns) << c.width;
    EXPECT_NEAR(l.column_width, c.column, 0.01) << c.width;
  }
}

TEST(OrvoPicker, UserSlotsReadAsUserTables) {
  OrvoPanelState state;
  EXPECT_EQ(orvo_table_display_name(state, 161), "User 2");
  state.user_tables[1] = UserTable{"Mine", "", "", 1, 1};
  EXPECT_EQ(orvo_table_display_name(state, 161), "Mine");
  // The category goes by the index, so a user slot stays "user" whether or not it is filled.
  EXPECT_EQ(orvo_table_category(161), "user");
  EXPECT_EQ(orvo_table_about(161), kUserTableAbout);
  EXPECT_EQ(orvo_table_category(0), "analog");
}

const Rect kGraph{{0, 0}, {428, 124}};  // plot 400 x 100 from (14, 12)

EnvValues env(float attack, float hold, float decay, float sustain, float release) {
  return {attack, hold, decay, sustain, release, 0, 0, 0};
}

TEST(OrvoEnvelope, StagesSitOnTheKnobCurve) {
  const std::size_t first = kOrvoEnvFirstRow;
  // Hold 0 adds no hold segment; attack 0 still gets 0.02 of a quarter.
  const EnvGeometry g = env_geometry(kGraph, first, env(0, 0, 300, 0.5f, 120));
  // A quarter of the 400-point plot is 100, so a zero attack still puts its handle 2 points in
  // from the left edge.
  EXPECT_FLOAT_EQ(g.attack_end - g.x, 0.02f * 100.0f);
  EXPECT_FLOAT_EQ(g.hold_end, g.attack_end);
  EXPECT_FLOAT_EQ(g.sustain_end - g.decay_end, 0.14f * 400.0f);
  // The plot runs from y = 12 to 112, so a sustain of 0.5 lies at 12 + 0.5 x 100 = 62.
  EXPECT_FLOAT_EQ(g.sustain_y, 62.0f);
  // Every time at its maximum: 3.6 quarters plus the plateau, 1.04 of the width.
  const EnvGeometry m = env_geometry(kGraph, first, env(10000, 5000, 15000, 1, 15000));
  // That is 3.6 x 100 + 0.14 x 400 = 416 points, so the longest envelope ends 16 points past the
  // plot's right edge.
  EXPECT_NEAR(m.release_end - m.x, 1.04f * 400.0f, 1e-3);
  const auto pts = env_curve_points(m, env(10000, 5000, 15000, 1, 15000));
  ASSERT_EQ(pts.size(), 77u);
  EXPECT_FLOAT_EQ(pts.back().x, m.release_end);
  EXPECT_FLOAT_EQ(pts.back().y, m.bottom);
}

TEST(OrvoEnvelope, CurveShapes) {
  // Curve amounts as small as 0.0009 either way give the same straight line as 0.
  for (float c : {0.0f, 0.0009f, -0.0009f}) EXPECT_FLOAT_EQ(env_curve_shape(0.3f, c), 0.3f);
  EXPECT_GT(env_curve_shape(0.3f, 1.0f), 0.3f);  // fast first
  EXPECT_LT(env_curve_shape(0.3f, -1.0f), 0.3f);
  EXPECT_NEAR(env_curve_shape(1.0f, 0.7f), 1.0f, 1e-6);
}

TEST(OrvoEnvelope, DragLaws) {
  // A quarter of the plot sweeps a time's whole range; Shift needs five times the distance.
  EXPECT_DOUBLE_EQ(env_time_drag(0, 0, 10000, 100, 100, false), 10000);
  // Times follow a cubic knob curve. With Shift, 100 points count as 20, a fifth of the range, and
  // 0.2 cubed x 10000 = 80 ms.
  EXPECT_DOUBLE_EQ(env_time_drag(0, 0, 10000, 100, 100, true), 10000 * 0.2 * 0.2 * 0.2);
  EXPECT_DOUBLE_EQ(env_time_drag(0, 0, 10000, 500, 100, true), 10000);
  EXPECT_DOUBLE_EQ(env_time_drag(10000, 0, 10000, -100, 100, false), 0);
  // 1250 is 0.5 cubed x 10000, so the value goes to position 0.5 and back. The tolerance allows
  // for rounding on the way.
  EXPECT_NEAR(env_time_drag(1250, 0, 10000, 0, 100, false), 1250, 1e-9);  // no move, no change
  // Up by the plot height raises the sustain by one.
  EXPECT_DOUBLE_EQ(env_sustain_drag(0.25, -100, 100, false), 1.25);
  // Shift takes a fifth of the distance: 0.25 + 0.2 = 0.45. The law itself does not stop at 1, as
  // the 1.25 above shows, so its caller has to limit the result.
  EXPECT_DOUBLE_EQ(env_sustain_drag(0.25, -100, 100, true), 0.45);
}

TEST(OrvoEnvelope, RoutingLineAndActivity) {
  const std::size_t cutoff = *orvo_param_index("filter1_cutoff");
  // The second field is the source: envelopes, counted from 0, are sources 1 to 4 and the LFOs
  // start at 5. Source 3 is therefore envelope 2, and source 5 is LFO 0.
  const std::vector<ModRow> rows = {{0, 3, cutoff, 0.5, 0}, {1, 5, 21, 0.2, 0}, {2, 3, cutoff, 0.1, 0}};
  // Two rows with the same target list it twice; names are not merged.
  EXPECT_EQ(orvo_env_routing_text(rows, 2), "\xE2\x86\x92 FILTER1_CUTOFF, FILTER1_CUTOFF");
  EXPECT_EQ(orvo_env_routing_text(rows, 1), "NOT ROUTED YET");
  // The first envelope has its own text and does not depend on the rows.
  EXPECT_EQ(orvo_env_routing_text(rows, 0), "SHAPES EVERY NOTE'S LEVEL");
  EXPECT_EQ(orvo_lfo_targets(rows, 0), (std::vector<std::string>{"osc1_pos"}));
  ModSnapshot snap;
  snap.values[2] = 0.7f;
  snap.values[6] = -0.4f;
  EXPECT_EQ(orvo_env_activity(snap), (std::array<float, 4>{}));  // not valid: nothing moves
  snap.valid = true;
  EXPECT_EQ(orvo_env_activity(snap), (std::array<float, 4>{0, 0.7f, 0, 0}));
  // An LFO can swing below zero, so its activity is the size of the value: -0.4 shows as 0.4.
  EXPECT_EQ(orvo_lfo_activity(snap), (std::array<float, 4>{0, 0.4f, 0, 0}));
}

TEST(OrvoSynthLayout, CardsFromTheBodyRectangle) {
  const SynthViewLayout l = orvo_synth_layout({{10, 60}, {1270, 790}});  // 1260 x 730
  // Two gaps of 10 leave 710 of the 730 height. The strip is 0.19 x 710 = 134.9, inside its
  // limits, and the top row is 0.56 x 575.1 = 322.06, rounded to 322.
  EXPECT_FLOAT_EQ(l.strip, std::clamp(0.19f * 710.0f, 112.0f, 140.0f));
  EXPECT_FLOAT_EQ(l.top_row, std::round(0.56f * (710.0f - l.strip)));
  EXPECT_FLOAT_EQ(l.side, 170.1f);
  EXPECT_FLOAT_EQ(l.osc[2].max.x + 10.0f, l.sub.min.x);
  EXPECT_FLOAT_EQ(l.noise.max.y, l.osc[0].max.y);
  // The fractions apply to what the cards share after the gaps: 1240 with two gaps of 10 here,
  // 1250 with one gap in the macro row.
  EXPECT_FLOAT_EQ(l.filter.max.x, 10.0f + 0.385f * 1240.0f);
  EXPECT_FLOAT_EQ(l.effects.max.x, 1270.0f);
  EXPECT_FLOAT_EQ(l.macros.max.x, 10.0f + 0.42f * 1250.0f);
  EXPECT_FLOAT_EQ(l.modulation.max.y, 790.0f);
}

TEST(OrvoSynthLayout, OscillatorCardRows) {
  // Two knob rows only above 2 x Sk + 150 of content; the number row moves down 60 with them.
  const OscCardLayout one = orvo_osc_card_layout({{0, 0}, {300, 232}});  // Sk = 41
  EXPECT_FLOAT_EQ(one.big, 41.0f);
  // The limit is 2 x 41 + 150 = 232, and a height equal to it still gets one row; one point more
  // gets two.
  EXPECT_FALSE(one.two_rows);
  EXPECT_FLOAT_EQ(one.numbers_top, one.row1_top + 41.0f + 34.0f);
  const OscCardLayout two = orvo_osc_card_layout({{0, 0}, {300, 233}});
  EXPECT_TRUE(two.two_rows);
  EXPECT_FLOAT_EQ(two.numbers_top, two.row1_top + 41.0f + 94.0f);
  // 41 + 94 + 28 = 163 points stay free below the picture, so it ends at 70.
  EXPECT_FLOAT_EQ(two.picture.max.y, 233.0f - (41.0f + 94.0f + 28.0f));
  // Boxes of 70 points keep their captions, narrower ones lose them.
  EXPECT_FLOAT_EQ(orvo_osc_card_layout({{0, 0}, {340, 300}}).caption_width, 32.0f);
  EXPECT_FLOAT_EQ(orvo_osc_card_layout({{0, 0}, {330, 300}}).caption_width, 0.0f);
  EXPECT_FLOAT_EQ(orvo_osc_card_layout({{0, 0}, {300, 300}}).caption_width, 0.0f);
  EXPECT_EQ(orvo_amp_knob_count(470.0f), 5u);
  // Exactly 470 still shows five knobs; only a wider card shows seven.
  EXPECT_EQ(orvo_amp_knob_count(470.5f), 7u);
}

TEST(OrvoSynthLayout, EffectsWithoutMixAndTheCountOfTheRest) {
  EXPECT_FALSE(orvo_fx_mix_row(5));   // eq
  EXPECT_FALSE(orvo_fx_mix_row(14));  // tape
  const auto wah = orvo_fx_mix_row(15);
  // The optional is asserted before use because some effects, such as eq and tape above, have no
  // mix row.
  ASSERT_TRUE(wah);
  EXPECT_EQ(wah->first, *orvo_param_index("fx_wah_mix"));
  EXPECT_EQ(wah->second, "wah");
  // The count is the 17 units of the rack less those shown: 17 - 2 = 15.
  EXPECT_EQ(orvo_fx_more_text(2), "15 more in the rack, off");
  EXPECT_EQ(orvo_fx_more_text(0), "17 more in the rack, off");
}

TEST(OrvoFilterPicture, KeyTakesTheShownFilterAndWholePoints) {
  OrvoFilterPictureInputs f[2];
  f[0].on = true;
  const Rect r{{10.2f, 20.0f}, {300.0f, 140.0f}};
  const auto key = orvo_filter_curve_key(r, 0, f);
  EXPECT_NE(orvo_filter_curve_key(r, 1, f), key);  // the shown filter alone rebuilds
  // Left edges of 10.2 and 10.4 both round to 10, so a shift within the same whole point reuses
  // the picture.
  EXPECT_EQ(orvo_filter_curve_key({{10.4f, 20.0f}, {300.0f, 140.0f}}, 0, f), key);
  f[1].setting.mix = 0.5f;
  // Filter 0 is shown, yet a new mix on filter 1 changes the key, so the key has to hold the
  // inputs of both.
  EXPECT_NE(orvo_filter_curve_key(r, 0, f), key);
}

}  // namespace
}  // namespace hm
