// The knob's modulation readings, the menu's texts and the small controls' laws.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/dsp/orvo/mod/param_table.h"
#include "panels/orvo/controls.h"
#include "panels/orvo/knob.h"
#include "panels/orvo/orvo_palette.h"

namespace hm {
namespace {

// Feeds hand-made modulation rows and source values to the functions behind a knob and compares
// the numbers, texts and colours they return; nothing is drawn. The live value and the ring both
// read a snapshot, one to move the parameter's value along its curve, the other to sum the depths
// aimed at it. The later tests cover what the menu, a drop and the number box make of a single row
// or value. Parameter names are looked up without a check, so they must exist in the table.
std::size_t row(std::string_view name) { return *orvo_param_index(name); }

// A ModRow here ends with its target row, depth and via, where via 0 means none. Source values
// start at 0, so a test that needs movement sets them afterwards.
ModSnapshot snapshot_of(std::vector<ModRow> rows) {
  ModSnapshot s;
  s.rows = std::move(rows);
  s.valid = true;
  return s;
}

TEST(OrvoLiveValue, MovesAlongTheRowsOwnCurve) {
  // The cutoff runs from 20 to 20000 on a log curve: 632.46 is position 0.5, and 0.25 more gives
  // 20 x 1000^0.75 = 3556.6. mono_below spans 500 evenly, so a depth of 0.1 adds 50.
  const std::size_t cutoff = row("filter1_cutoff"), mono = row("mono_below");
  const struct {
    std::size_t row;
    double value, depth, expected, tolerance;
  } cases[] = {
      {cutoff, 632.46, 0.25, 3556.6, 0.5},  // position 0.5 to 0.75 on the log curve
      {cutoff, 632.46, 0.8, 20000.0, 0.0},  // past the end: the maximum
      {mono, 250.0, 0.1, 300.0, 1e-3},      // a linear row from 0
  };
  for (const auto& c : cases) {
    ModSnapshot s = snapshot_of({ModRow{0, 15, c.row, c.depth, 0}});
    s.values[15] = 1.0f;
    EXPECT_NEAR(orvo_live_value(s, c.row, c.value), c.expected, c.tolerance) << c.row << " " << c.depth;
    // Without a valid snapshot the given value has to come back exactly, even though the row and
    // its source are still filled in.
    s.valid = false;
    EXPECT_EQ(orvo_live_value(s, c.row, c.value), c.value);
  }
  ModSnapshot still = snapshot_of({ModRow{0, 15, cutoff, 0.5, 0}});
  EXPECT_EQ(orvo_live_value(still, cutoff, 632.46), 632.46);  // the source sits at 0
  EXPECT_EQ(orvo_live_value(still, mono, 250.0), 250.0);       // nothing drives the row
}

TEST(OrvoModRing, SumsDepthsBySideAndTakesTheFirstRowsColour) {
  const std::size_t cutoff = row("filter1_cutoff");
  // An LFO swings both ways, so its depth counts on both sides without its sign: 0.3 + 0.2 = 0.5.
  const auto lfos = orvo_mod_ring(snapshot_of({{0, 5, cutoff, 0.3, 0}, {1, 6, cutoff, -0.2, 0}}), cutoff);
  ASSERT_TRUE(lfos);
  EXPECT_FLOAT_EQ(lfos->neg, -0.5f);
  EXPECT_FLOAT_EQ(lfos->pos, 0.5f);
  EXPECT_EQ(lfos->colour, orvo_colour::lfo);

  // An envelope moves one way, so a negative depth fills just the lower side.
  const auto env = orvo_mod_ring(snapshot_of({{0, 2, cutoff, -0.2, 0}}), cutoff);
  ASSERT_TRUE(env);
  EXPECT_FLOAT_EQ(env->neg, -0.2f);
  EXPECT_FLOAT_EQ(env->pos, 0.0f);

  // A later, deeper row does not take over the colour; rows on other parameters do not count.
  ModSnapshot mixed = snapshot_of({{0, 16, row("filter1_res"), 0.9, 0}, {1, 9, cutoff, 0.1, 0}, {2, 1, cutoff, 0.8, 12}});
  mixed.values[9] = 0.5f;
  mixed.values[1] = 1.0f;
  mixed.values[12] = 0.25f;
  const auto ring = orvo_mod_ring(mixed, cutoff);
  ASSERT_TRUE(ring);
  EXPECT_EQ(ring->colour, orvo_colour::text);
  // The span adds the full depths, 0.1 + 0.8, and the via does not shrink it; the live value is
  // 0.05 + 0.2 = 0.25.
  EXPECT_FLOAT_EQ(ring->pos, 0.9f);
  EXPECT_FLOAT_EQ(ring->live, 0.1f * 0.5f + 0.8f * 1.0f * 0.25f);  // the via scales its row
  EXPECT_FALSE(orvo_mod_ring(mixed, row("osc1_pan")));
}

TEST(OrvoKnobMenu, RemoveTextNamesSourceDestinationAndDepth) {
  const std::size_t cutoff = row("filter1_cutoff");
  // The cutoff covers log2(1000), about 9.97 octaves, so a depth of -0.25 reads as -2.49.
  EXPECT_EQ(orvo_knob_menu_remove_text(ModRow{0, 5, cutoff, -0.25, 0}, "filter1_cutoff"),
            "Remove lfo1 \xE2\x86\x92 filter1_cutoff  (-2.49 oct)");
  // The via does not appear.
  EXPECT_EQ(orvo_knob_menu_remove_text(ModRow{4, 16, cutoff, -0.25, 11}, "filter1_cutoff"),
            "Remove macro2 \xE2\x86\x92 filter1_cutoff  (-2.49 oct)");
}

TEST(OrvoKnobDrop, PatchArgumentsNameTheRowAndItsDepth) {
  // Compared as text, so key order and number format count as well. A dropped macro starts at 0.3,
  // an LFO at 0.2.
  EXPECT_EQ(orvo_mod_patch_args("plugin", 15, "filter1_cutoff", orvo_drop_amount(15)).dump(),
            R"({"mods":[{"amount":0.3,"from":"macro1","to":"filter1_cutoff"}],"track":"plugin"})");
  EXPECT_EQ(orvo_drop_amount(7), 0.2);
  // A removal sends the whole number 0.
  EXPECT_EQ(orvo_mod_patch_args("plugin", 6, "osc1_pos", 0).dump(),
            R"({"mods":[{"amount":0,"from":"lfo2","to":"osc1_pos"}],"track":"plugin"})");
}

TEST(OrvoNumberBox, TextBySignKindAndSize) {
  // Halves depend on the row: osc1_octave takes -0.5 away from zero to -1, while glide_ms takes
  // 2.5 and 3.5 to the even 2 and 4. Sign and colour follow the rounded number, so -0.49 is a dim
  // 0 without a minus.
  const struct {
    std::string_view name;
    double value;
    const char* text;
    Rgba colour;
  } cases[] = {
      {"osc1_semi", 7, "+7", orvo_colour::bright},      {"osc1_semi", -12, "-12", orvo_colour::bright},
      {"osc1_semi", 0.2, "0", orvo_colour::dim},        {"voices", 12, "+12", orvo_colour::bright},
      {"osc1_octave", -0.5, "-1", orvo_colour::bright}, {"glide_ms", 2.5, "+2", orvo_colour::bright},
      {"glide_ms", 3.5, "+4", orvo_colour::bright},     {"osc1_semi", -0.49, "0", orvo_colour::dim},
  };
  for (const auto& c : cases) {
    const NumberBoxText t = orvo_number_box_text(row(c.name), c.value);
    EXPECT_EQ(t.text, c.text) << c.name << " " << c.value;
    EXPECT_EQ(t.colour, c.colour) << c.name << " " << c.value;
  }
}

TEST(OrvoNumberBox, DragLawCoversTheRangeOver110Points) {
  const std::size_t octave = row("osc1_octave");
  // Upward drags are negative and raise the value. Eight octaves over 110 points make 13.75 points
  // worth 1; with the flag set the same range takes 400 points, so 110 give 2.2.
  EXPECT_DOUBLE_EQ(orvo_number_box_drag(octave, 0, -110, false), 8.0);
  EXPECT_DOUBLE_EQ(orvo_number_box_drag(octave, 0, -110, true), 2.0);  // 2.2, whole
  EXPECT_DOUBLE_EQ(orvo_number_box_drag(octave, 0, 13.75, false), -1.0);
  EXPECT_NEAR(orvo_number_box_drag(row("glide_ms"), 0, -11, false), 300.0, 1e-9);  // not rounded
}

}  // namespace
}  // namespace hm
