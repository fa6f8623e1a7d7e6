// The EQ's band records and the edits of its parameter map.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/catalog/catalog.h"
#include "engine/dsp/eq/eq_band.h"
#include "engine/dsp/eq/eq_edit.h"

namespace hm {
namespace {

// Exercises the EQ's flat parameter map, in which four globals are followed by ten rows for each
// of 24 bands. `read_eq_band` turns one band's rows into a typed record, `eq_set_params` and
// `add_eq_band` edit the map in place, and `normalize_eq_params` brings older layouts up to the
// full set of rows. Map names count bands from 1, while `read_eq_band` and the row helpers count
// from 0. `at` returns NaN for a missing name, which equals nothing, so an absent row fails an
// `EXPECT_EQ` instead of passing as 0.
double at(const ParamMap& m, const std::string& name) {
  auto it = m.find(name);
  return it == m.end() ? std::nan("") : it->second;
}

// A complete map at the catalogue defaults, with the bands off, so edits start from the current
// layout.
ParamMap fresh() { return default_param_map(eq_info.params); }

TEST(EqRows, BandRowsFollowTheGlobalsInBandOrder) {
  const DeviceInfo* info = device_info("eq");
  ASSERT_EQ(info, &eq_info);
  // 4 globals + 24 x 10 band rows = 244. A row's index is 4 + 10 x band + field, so the last field
  // of the last band is 4 + 230 + 9 = 243.
  ASSERT_EQ(info->params.size(), 244u);
  EXPECT_EQ(info->params[3].name, "solo_band");
  EXPECT_EQ(info->params[4].name, "b1_on");
  EXPECT_EQ(info->params[4].help, "band 1 on/off");
  EXPECT_EQ(info->params[eq_band_row(11, kEqFreq)].name, "b12_freq");
  EXPECT_EQ(info->params[243].name, "b24_bypass");
  EXPECT_EQ(eq_band_spec(23, kEqOn).help, "band 24 on/off");
  EXPECT_EQ(eq_band_spec(23, kEqFreq).default_value, 100);
  EXPECT_EQ(eq_band_spec(6, kEqFreq).default_value, 18000);
  EXPECT_EQ(eq_band_spec(4, kEqDynRange).min, -30);
  EXPECT_EQ(eq_band_spec(4, kEqSlope).unit, "dB/oct");
  EXPECT_EQ(eq_band_spec(0, kEqPlace).help, "0 stereo, 1 left, 2 right, 3 mid, 4 side");
}

TEST(EqBand, EmptyMapReadsAsTwentyFourDefaultBands) {
  // Default frequencies differ from band to band. Bands 4 to 7 (80, 120, 8000 and 18000 Hz) are
  // the ones that the `hp`, `ls`, `hs` and `lp` keys try first in the tests below.
  const double freqs[] = {300, 1000, 3500, 80, 120, 8000, 18000, 200, 500, 2000, 5000, 12000,
                          60, 150, 400, 800, 1500, 2500, 4500, 6500, 10000, 15000, 40, 100};
  for (std::size_t i = 0; i < kEqBands; ++i) {
    const EqBandParams b = read_eq_band({}, i);
    EXPECT_EQ(b.freq, freqs[i]) << i;
    EXPECT_EQ(b.type, 0);
    EXPECT_EQ(b.gain, 0);
    EXPECT_EQ(b.q, 1);
    EXPECT_EQ(b.slope, 12);
    EXPECT_EQ(b.place, 0);
    EXPECT_EQ(b.dyn_thresh, -30);
    EXPECT_EQ(b.dyn_range, 0);
    EXPECT_FALSE(b.on);
    EXPECT_FALSE(b.bypass);
  }
}

// Type and place round half away from zero and are held to 0..7 and 0..4; a NaN type reads as 0.
// Slope goes to the nearest step offered, the lower one on a tie: 84 lies midway between 72 and 96
// and gives 72, while 85 gives 96. Gain and frequency are read as they stand, because their limits
// are applied when a value is written.
TEST(EqBand, TypePlaceAndSlopeSnap) {
  struct Case { const char* name; double value; double want; };
  const Case cases[] = {
      {"b3_type", 2.5, 3},  {"b3_type", -0.4, 0}, {"b3_type", 9, 7},    {"b3_type", std::nan(""), 0},
      {"b3_place", 7, 4},   {"b3_place", 2.5, 3}, {"b3_slope", 15, 12}, {"b3_slope", 30, 24},
      {"b3_slope", 60, 48}, {"b3_slope", 84, 72}, {"b3_slope", 85, 96}, {"b3_slope", 200, 96},
      {"b3_slope", 2, 6},   {"b3_gain", 45, 45},  {"b3_freq", 5, 5},
  };
  for (const Case& c : cases) {
    const EqBandParams b = read_eq_band({{c.name, c.value}}, 2);
    const std::string n = c.name;
    const double got = n == "b3_type" ? b.type : n == "b3_place" ? b.place : n == "b3_slope" ? b.slope
                       : n == "b3_gain" ? b.gain : b.freq;
    EXPECT_EQ(got, c.want) << c.name << " = " << c.value;
  }
}

// Reading needs more than 0.5 to call a band on, but 0.5 is enough to keep the allocator away, so
// the new band goes to band 2. `band` in the result counts from 1.
TEST(EqBand, HalfOnSoundsOffButIsTakenForAllocation) {
  ParamMap m = fresh();
  m["b1_on"] = 0.5;
  EXPECT_FALSE(read_eq_band(m, 0).on);
  EqBandParams spec;
  spec.freq = 1000;
  EXPECT_EQ(add_eq_band(m, spec).band, 2u);
}

// Touching a band's row switches that band on unless the same edits set its `on` row, which then
// wins. Values are stored already converted: slope 30 becomes 24, type 2.6 becomes 3 and frequency
// 5 is raised to 10.
TEST(EqSetParams, BandEditsConvertLimitAndTurnTheBandOn) {
  struct Case { ParamMap edits; const char* name; double want; double on; };
  const Case cases[] = {
      {{{"b3_gain", 4}}, "b3_gain", 4, 1},
      {{{"b3_gain", 4}, {"b3_on", 0}}, "b3_gain", 4, 0},
      {{{"b1_slope", 30}}, "b1_slope", 24, 1},
      {{{"b2_type", 2.6}}, "b2_type", 3, 1},
      {{{"b2_freq", 5}}, "b2_freq", 10, 1},
      {{{"b+02_freq", 50}}, "b2_freq", 50, 1},
      {{{"b2_bypass", 0.7}}, "b2_bypass", 1, 1},
  };
  for (const Case& c : cases) {
    ParamMap m = fresh();
    // The result is empty on success and holds the error text otherwise.
    ASSERT_FALSE(eq_set_params(m, c.edits)) << c.name;
    EXPECT_EQ(at(m, c.name), c.want) << c.name;
    const std::string band = std::string(c.name).substr(0, std::string(c.name).find('_'));
    EXPECT_EQ(at(m, band + "_on"), c.on) << c.name;
  }
  ParamMap m = fresh();
  // Switches and choices are rounded and limited, while `output_db` keeps its fraction.
  ASSERT_FALSE(eq_set_params(m, {{"solo_band", 2.5}, {"scale", 5}, {"auto_gain", 0.6}, {"output_db", -3.25}}));
  EXPECT_EQ(at(m, "solo_band"), 3);
  EXPECT_EQ(at(m, "scale"), 2);
  EXPECT_EQ(at(m, "auto_gain"), 1);
  EXPECT_EQ(at(m, "output_db"), -3.25);
}

TEST(EqSetParams, UnknownNamesAreRefusedNamingTheKey) {
  // The fixed bands accept only some fields: `ls_gain` and `hp_on` work elsewhere in these tests,
  // but `ls_on` and `hp_gain` are refused like any unknown name.
  for (const char* name : {"b25_on", "b0_freq", "gain", "ls_on", "hp_gain", "b-1_freq", "b1_width", "hpx_on"}) {
    ParamMap m = fresh();
    EXPECT_EQ(eq_set_params(m, {{name, 1}}),
              "'eq' has no parameter '" + std::string(name) +
                  "'. Valid: output_db, auto_gain, scale, solo_band, and for each band b1…b24: bN_on, bN_type, "
                  "bN_freq, bN_gain, bN_q, bN_slope, bN_place, bN_dyn_thresh, bN_dyn_range, bN_bypass (see fx_params)");
  }
  // Edits before the bad name stay, and bands touched before it are not turned on.
  ParamMap m = fresh();
  // Nothing is rolled back on an error, so a caller that needs all or nothing has to edit a copy.
  EXPECT_TRUE(eq_set_params(m, {{"b1_gain", 3}, {"zzz", 1}}));
  EXPECT_EQ(at(m, "b1_gain"), 3);
  EXPECT_EQ(at(m, "b1_on"), 0);
}

TEST(EqSetParams, FixedBandKeysClaimBands) {
  ParamMap m = fresh();
  // The claimed band takes on the fixed band's type and that type's default Q, not the row default
  // of 1.
  ASSERT_FALSE(eq_set_params(m, {{"ls_gain", 3}}));
  EXPECT_EQ(read_eq_band(m, 4).type, kEqLowShelf);
  EXPECT_EQ(at(m, "b5_freq"), 120);
  EXPECT_EQ(at(m, "b5_gain"), 3);
  EXPECT_EQ(at(m, "b5_q"), kEqDefaultQ[1]);
  EXPECT_EQ(at(m, "b5_on"), 1);
  // The low shelf made above is found again and reused, and a gain of 0 does not switch it off.
  ASSERT_FALSE(eq_set_params(m, {{"ls_gain", 0}}));
  EXPECT_EQ(at(m, "b5_gain"), 0);
  EXPECT_EQ(at(m, "b5_on"), 1);

  // Band 4 is a bell that is on: the low cut goes into the first free band.
  ParamMap h = fresh();
  h["b4_on"] = 1;
  ASSERT_FALSE(eq_set_params(h, {{"hp_on", 1}}));
  EXPECT_EQ(read_eq_band(h, 0).type, kEqLowCut);
  // The low cut brings its own 80 Hz along; band 1's default would be 300.
  EXPECT_EQ(at(h, "b1_freq"), 80);
  EXPECT_EQ(at(h, "b1_on"), 1);
  EXPECT_EQ(read_eq_band(h, 3).type, kEqBell);
  h["b9_type"] = kEqLowCut;
  h["b9_on"] = 1;
  ASSERT_FALSE(eq_set_params(h, {{"hp_on", 0}}));
  EXPECT_EQ(at(h, "b1_on"), 0);
  EXPECT_EQ(at(h, "b9_on"), 1);  // one band off per edit

  // A frequency key moves the band it claims without turning it on.
  ParamMap f = fresh();
  ASSERT_FALSE(eq_set_params(f, {{"lp_freq", 9000}}));
  EXPECT_EQ(read_eq_band(f, 6).type, kEqHighCut);
  EXPECT_EQ(at(f, "b7_freq"), 9000);
  EXPECT_EQ(at(f, "b7_on"), 0);

  ParamMap full = fresh();
  for (std::size_t b = 1; b <= 24; ++b) full["b" + std::to_string(b) + "_on"] = 1;
  EXPECT_EQ(eq_set_params(full, {{"ls_gain", 2}}), std::string(kEqAllBandsInUse));
}

TEST(EqNormalize, OlderLayoutsBecomeBands) {
  // This map has no `on` rows. Normalizing fills in the missing rows and switches on band 2, which
  // has settings, but leaves band 1 off.
  ParamMap bells{{"b2_gain", -3}, {"b2_freq", 900}};
  EXPECT_TRUE(eq_params_need_normalizing(bells));
  normalize_eq_params(bells);
  EXPECT_EQ(bells.size(), 244u);
  EXPECT_FALSE(eq_params_need_normalizing(bells));
  const EqBandParams b2 = read_eq_band(bells, 1);
  EXPECT_EQ(b2.type, kEqBell);
  EXPECT_EQ(b2.freq, 900);
  EXPECT_EQ(b2.gain, -3);
  EXPECT_EQ(b2.q, 1);
  EXPECT_TRUE(b2.on);
  EXPECT_FALSE(read_eq_band(bells, 0).on);
  EXPECT_EQ(read_eq_band(bells, 2).freq, 3500);

  // Here the rows are complete, yet leftover fixed-band keys still have to be folded into bands 6
  // and 7 before they are removed.
  ParamMap fixed = fresh();
  fixed["hs_gain"] = -4;
  fixed["lp_on"] = 1;
  fixed["lp_freq"] = 15000;
  fixed["stray"] = 1;
  normalize_eq_params(fixed);
  EXPECT_FALSE(fixed.contains("stray"));
  EXPECT_FALSE(fixed.contains("hs_gain"));
  EXPECT_EQ(read_eq_band(fixed, 5).type, kEqHighShelf);
  EXPECT_EQ(at(fixed, "b6_gain"), -4);
  EXPECT_EQ(at(fixed, "b6_freq"), 8000);
  EXPECT_EQ(at(fixed, "b6_on"), 1);
  EXPECT_EQ(read_eq_band(fixed, 6).type, kEqHighCut);
  EXPECT_EQ(at(fixed, "b7_freq"), 15000);
  EXPECT_EQ(at(fixed, "b7_on"), 1);
  EXPECT_EQ(read_eq_band(fixed, 3).type, kEqBell);  // no hp keys: band 4 untouched
}

TEST(EqAddBand, FirstFreeBandTakesTheSpec) {
  ParamMap m;  // an empty map is brought up to date first
  EqBandParams spec;
  spec.type = kEqNotch;
  spec.freq = 5;
  spec.q = 4;
  spec.slope = 10;
  spec.place = 3;
  spec.bypass = true;
  // The spec is limited like any other edit: 5 Hz becomes 10, and slope 10 goes to 12, which is
  // nearer than 6. The band comes out on although the spec does not set `on`.
  EqBandPick pick = add_eq_band(m, spec);
  ASSERT_TRUE(pick.ok());
  EXPECT_EQ(pick.band, 1u);
  EXPECT_EQ(m.size(), 244u);
  const EqBandParams b = read_eq_band(m, 0);
  EXPECT_EQ(b.type, kEqNotch);
  EXPECT_EQ(b.freq, 10);
  EXPECT_EQ(b.slope, 12);
  EXPECT_EQ(b.place, 3);
  EXPECT_TRUE(b.on);
  EXPECT_TRUE(b.bypass);

  ParamMap full = fresh();
  for (std::size_t i = 1; i <= 24; ++i) full["b" + std::to_string(i) + "_on"] = 1;
  // Bypassing a band does not free it; only its `on` row counts.
  full["b7_bypass"] = 1;
  const ParamMap before = full;
  pick = add_eq_band(full, spec);
  EXPECT_EQ(pick.error, "all 24 EQ bands are in use — turn one off first (bN_on = 0)");
  // The length is in bytes: the dash takes three in UTF-8, so 59 characters make 61.
  EXPECT_EQ(pick.error.size(), 61u);
  // A refused add leaves the map as it was, unlike a refused `eq_set_params`, which keeps its
  // earlier edits.
  EXPECT_EQ(full, before);
}

// Case, spaces, hyphens and underscores do not matter. Words that fit more than one choice, such
// as "shelf" or "mid side", give no value. A high-pass is the low cut (3) and a low-pass the high
// cut (4). Each text goes through both parsers, so a type name must not pass as a place or the
// other way round.
TEST(EqParse, TypesAndPlacesInLooseSpellings) {
  struct Case { const char* text; std::optional<std::uint8_t> type, place; };
  const Case cases[] = {
      {"High-Shelf", 2, std::nullopt}, {"HPF", 3, std::nullopt},   {"band pass", 6, std::nullopt},
      {"shelf", std::nullopt, std::nullopt}, {"Low_Cut", 3, std::nullopt}, {"TILT shelf", 7, std::nullopt},
      {"peaking", 0, std::nullopt},    {"Centre", std::nullopt, 3}, {"L", std::nullopt, 1},
      {"mid side", std::nullopt, std::nullopt}, {"s", std::nullopt, 4}, {"st", std::nullopt, 0},
      {"lp", 4, std::nullopt},         {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_eq_band_type(c.text), c.type) << c.text;
    EXPECT_EQ(parse_eq_band_place(c.text), c.place) << c.text;
  }
}

}  // namespace
}  // namespace hm
