// The Orvo parameter table: its rows against the published layout, name lookup, kinds, the
// deferred rows and the knob curve.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "engine/dsp/orvo/mod/param_table.h"

namespace hm {
namespace {

// Guards the parameter table that the rest of Orvo addresses by row number. One group of tests
// checks the rows themselves: unique names, sane ranges, totals by unit and kind, and the exact
// place of each section. Another checks what is derived from a row, namely lookup by name, the
// kind taken from its unit, the deferred flag and the knob curve with its inverse. Inserting or
// moving a row shifts those after it, so it shows up in several tests at once.
std::size_t row(std::string_view name) {
  auto r = orvo_param_index(name);
  EXPECT_TRUE(r) << name;
  // Falls back to row 0 so the test can carry on after the recorded failure.
  return r.value_or(0);
}

TEST(OrvoParamTable, RowsAreUniqueAndInRange) {
  std::set<std::string_view> names;
  for (const ParamSpec& s : OrvoParamTable) {
    EXPECT_TRUE(names.insert(s.name).second) << s.name;
    for (char c : s.name) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') << s.name;
    EXPECT_LE(s.min, s.default_value) << s.name;
    EXPECT_LE(s.default_value, s.max) << s.name;
    // Strictly less, since a range of zero width would make a linear knob position divide by zero.
    EXPECT_LT(s.min, s.max) << s.name;
    EXPECT_FALSE(s.help.empty()) << s.name;
  }
}

TEST(OrvoParamTable, UnitAndKindCounts) {
  std::map<std::string_view, int> units;
  std::map<ParamKind, int> kinds;
  for (std::size_t r = 0; r < kOrvoParamCount; ++r) {
    ++units[OrvoParamTable[r].unit];
    ++kinds[orvo_param_kind(r)];
  }
  // Both tallies add up to 495 rows. The 30 stepped rows are the slot, steps, voices and oct units
  // (17 + 5 + 4 + 4); enum and bool map to their own kinds, and the other units make up the 291
  // continuous rows.
  const std::map<std::string_view, int> expected_units = {
      {"", 214},     {"enum", 138}, {"bool", 36},  {"ms", 31},   {"Hz", 25}, {"slot", 17}, {"dB", 7}, {"st", 7},
      {"steps", 5},  {"voices", 4}, {"cents", 4},  {"oct", 4},   {"Q", 1},   {":1", 1},    {"s", 1}};
  EXPECT_EQ(units, expected_units);
  const std::map<ParamKind, int> expected_kinds = {
      {ParamKind::Continuous, 291}, {ParamKind::Stepped, 30}, {ParamKind::Bool, 36}, {ParamKind::Enum, 138}};
  EXPECT_EQ(kinds, expected_kinds);
}

// The sections, the oscillator, envelope and LFO blocks, the modulation slots and the rack slices
// sit where the layout puts them.
TEST(OrvoParamTable, SectionsSitWhereTheLayoutPutsThem) {
  // Works out the prefix from the row number alone, using block sizes of 18 for oscillators, 8 for
  // filters and envelopes, 25 for LFOs and 4 for modulation slots. Row 53 gives (53 - 19) / 18 + 1
  // = 2, so osc2_; row 361 gives (361 - 234) / 4 + 1 = 32, so mod32_.
  auto prefix_of = [](std::size_t r) -> std::string {
    if (r < 19) return "";
    if (r < 73) return "osc" + std::to_string((r - 19) / 18 + 1) + "_";
    if (r < 79) return "sub_";
    if (r < 86) return "noise_";
    if (r < 102) return "filter" + std::to_string((r - 86) / 8 + 1) + "_";
    if (r < 134) return "env" + std::to_string((r - 102) / 8 + 1) + "_";
    if (r < 234) return "lfo" + std::to_string((r - 134) / 25 + 1) + "_";
    if (r < 362) return "mod" + std::to_string((r - 234) / 4 + 1) + "_";
    return "fx_";
  };
  // Starts at 19 because the global rows before it share no prefix.
  for (std::size_t r = 19; r < kOrvoParamCount; ++r)
    EXPECT_TRUE(OrvoParamTable[r].name.starts_with(prefix_of(r))) << r << " " << OrvoParamTable[r].name;
  // The order matters: it is the order of the rack slices in the table, and each unit's default
  // position is its index here plus one.
  constexpr std::string_view kUnits[] = {"dist",      "filter",  "chorus",    "phaser", "flanger", "eq",
                                         "comp",      "delay",   "reverb",    "shimmer", "dimension", "shifter",
                                         "resonator", "gate",    "tape",      "wah",    "pump"};
  for (std::size_t u = 0; u < kOrvoRackUnits; ++u) {
    const std::string head = "fx_" + std::string(kUnits[u]) + "_";
    // Offsets count from the first rack row. The array has one entry more than there are units, so
    // the entry after a unit's own marks its end, including for the last unit.
    const std::size_t first = kOrvoRackFirstRow + kOrvoRackOffsets[u];
    EXPECT_EQ(OrvoParamTable[first].name, head + "on");
    EXPECT_EQ(OrvoParamTable[first + 1].name, head + "pos");
    EXPECT_EQ(OrvoParamTable[first + 1].default_value, static_cast<double>(u + 1));
    for (std::size_t r = first; r < kOrvoRackFirstRow + kOrvoRackOffsets[u + 1]; ++r)
      EXPECT_TRUE(OrvoParamTable[r].name.starts_with(head)) << OrvoParamTable[r].name;
  }
  EXPECT_EQ(kOrvoRackFirstRow + kOrvoRackOffsets.back(), kOrvoParamCount);
  // Each slot takes four rows with the destination second.
  for (std::size_t slot = 0; slot < kOrvoModSlots; ++slot) {
    const std::string head = "mod" + std::to_string(slot + 1) + "_";
    EXPECT_EQ(OrvoParamTable[kOrvoModFirstRow + 4 * slot + 1].name, head + "dst");
    EXPECT_EQ(OrvoParamTable[kOrvoModFirstRow + 4 * slot + 1].max, 255.0);
  }
}

// Sample rows from every section, as the layout lists them.
TEST(OrvoParamTable, SampleRowsMatchTheLayout) {
  struct Case {
    std::size_t row;
    std::string_view name, unit;
    double min, max, def;
  };
  // Repeated blocks share their layout but not their defaults: osc1_on is 1 and osc2_on is 0, and
  // env1 decays in 300 ms against 400 for env4. Copying one block over another would therefore
  // break these rows.
  const Case cases[] = {
      {0, "level_db", "dB", -36, 24, -6},
      {1, "voices", "voices", 1, 32, 12},
      {17, "mono_below", "Hz", 0, 500, 0},
      {18, "soft_clip", "bool", 0, 1, 1},
      {19, "osc1_on", "bool", 0, 1, 1},
      {37, "osc2_on", "bool", 0, 1, 0},
      {53, "osc2_warp_src", "enum", 0, 3, 0},
      {35, "osc1_warp_src", "enum", 0, 3, 1},
      {56, "osc3_table", "enum", 0, 162, 0},
      {75, "sub_octave", "oct", -3, 0, -1},
      {78, "sub_route", "enum", 0, 3, 3},
      {96, "filter2_cutoff", "Hz", 20, 20000, 20000},
      {104, "env1_decay_ms", "ms", 1, 15000, 300},
      {128, "env4_decay_ms", "ms", 1, 15000, 400},
      {113, "env2_sustain", "", 0, 1, 0},
      {167, "lfo2_steps", "steps", 2, 16, 8},
      {233, "lfo4_s16", "", -1, 1, 0},
      {361, "mod32_via", "enum", 0, 22, 0},
      {404, "fx_eq_mid_q", "Q", 0.2, 8, 0.8},
      {412, "fx_comp_ratio", ":1", 1, 20, 3},
      {438, "fx_shimmer_decay_s", "s", 0.3, 40, 6},
      {455, "fx_shifter_hz", "Hz", -2000, 2000, 20},
      {469, "fx_gate_rate", "enum", 1, 15, 13},
      {494, "fx_pump_trigger", "enum", 0, 1, 0},
  };
  for (const Case& c : cases) {
    const ParamSpec& s = OrvoParamTable[c.row];
    EXPECT_EQ(s.name, c.name) << c.row;
    EXPECT_EQ(s.unit, c.unit) << c.name;
    EXPECT_EQ(s.min, c.min) << c.name;
    EXPECT_EQ(s.max, c.max) << c.name;
    EXPECT_EQ(s.default_value, c.def) << c.name;
  }
  EXPECT_EQ(OrvoParamTable[102].help, "amp envelope: attack");
  EXPECT_EQ(OrvoParamTable[126].help, "modulation envelope 4: attack");
}

TEST(OrvoParamIndex, FindsExactNamesOnly) {
  EXPECT_EQ(orvo_param_index("level_db"), 0u);
  EXPECT_EQ(orvo_param_index("fx_pump_trigger"), 494u);
  // Lookup neither trims nor folds case, and the LFO steps stop at 16.
  for (std::string_view miss : {"Level_db", " level_db", "level_db ", "", "lfo1_s17"})
    EXPECT_FALSE(orvo_param_index(miss)) << miss;
  for (std::size_t r = 0; r < kOrvoParamCount; ++r) EXPECT_EQ(orvo_param_index(OrvoParamTable[r].name), r);
}

TEST(OrvoParamKind, FollowsTheUnit) {
  EXPECT_EQ(orvo_param_kind(row("osc1_octave")), ParamKind::Stepped);
  EXPECT_EQ(orvo_param_kind(row("fx_dist_pos")), ParamKind::Stepped);
  EXPECT_EQ(orvo_param_kind(row("lfo1_steps")), ParamKind::Stepped);
  EXPECT_EQ(orvo_param_kind(row("voices")), ParamKind::Stepped);
  EXPECT_EQ(orvo_param_kind(row("fx_eq_mid_q")), ParamKind::Continuous);
  EXPECT_EQ(orvo_param_kind(row("pitch")), ParamKind::Continuous);  // semitones are continuous
  EXPECT_EQ(orvo_param_kind(row("soft_clip")), ParamKind::Bool);
  EXPECT_EQ(orvo_param_kind(row("mod1_dst")), ParamKind::Enum);
}

TEST(OrvoDeferredRows, AreTheTableAndUnitDesignRows) {
  // 20, 38 and 56 are the wavetable rows of the three oscillators, 18 apart; the rest are two runs
  // of five and of five rack rows.
  std::set<std::size_t> expected{20, 38, 56, 411, 412, 413, 414, 415, 430, 431, 432, 433, 434};
  // Runs five rows past the end, where the answer must be false rather than a read outside the
  // table.
  for (std::size_t r = 0; r < kOrvoParamCount + 5; ++r) EXPECT_EQ(orvo_is_deferred_row(r), expected.count(r) == 1) << r;
}

TEST(OrvoKnobCurve, WorkedPositions) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::string_view name;
    float value, position;
  };
  // Logarithmic rows have their geometric mean at half travel: the square root of 20 * 20000 is
  // 632.456. The cubic attack curve has covered 0.5 cubed, an eighth of its range, by then. A
  // range that starts at 0 or below can't be logarithmic. Values outside the range stop at the
  // ends, and NaN gives position 0.
  const Case cases[] = {
      {"fx_eq_mid_q", 4.1f, 0.5f},      // linear on this curve: (4.1 - 0.2) / 7.8
      {"fx_comp_ratio", 10.5f, 0.5f},   // linear too
      {"filter1_cutoff", 632.456f, 0.5f},
      {"filter1_cutoff", 5.0f, 0.0f},
      {"filter1_cutoff", 90000.0f, 1.0f},
      {"filter1_cutoff", kNaN, 0.0f},
      {"env1_attack_ms", 1250.0f, 0.5f},  // cubic
      {"env1_attack_ms", -3.0f, 0.0f},
      {"mono_below", 250.0f, 0.5f},       // Hz from 0: linear
      {"fx_shifter_hz", 0.0f, 0.5f},
      {"fx_shimmer_decay_s", std::sqrt(0.3f * 40.0f), 0.5f},  // seconds are logarithmic
      {"osc1_pan", 0.0f, 0.5f},
      {"osc1_pan", kNaN, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(orvo_to_norm(row(c.name), c.value), c.position, 2e-6f) << c.name << " " << c.value;
  EXPECT_EQ(orvo_from_norm(row("env1_attack_ms"), 0.5f), 1250.0f);
  EXPECT_NEAR(orvo_from_norm(row("filter1_cutoff"), 0.5f), 632.456f, 0.01f);
  // The inverse limits the position first, so travel beyond either end gives the row's own maximum
  // or minimum.
  EXPECT_EQ(orvo_from_norm(row("filter1_cutoff"), 1.5f), 20000.0f);
  EXPECT_EQ(orvo_from_norm(row("filter1_cutoff"), -1.0f), 20.0f);
}

// Every row's curve and its inverse agree, so a knob dragged to a position shows that position.
TEST(OrvoKnobCurve, InverseRoundTripsOnEveryRow) {
  // This takes in switches and stepped rows too, so the inverse must not round: a switch at
  // position 0.1 would snap to 0 or 1 and miss the tolerance. Rounding belongs to the step that
  // stores a value.
  for (std::size_t r = 0; r < kOrvoParamCount; ++r)
    for (float p : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f})
      EXPECT_NEAR(orvo_to_norm(r, orvo_from_norm(r, p)), p, 1e-4f) << OrvoParamTable[r].name << " " << p;
}

}  // namespace
}  // namespace hm
