// Orvo set by name: clamps, default removal, option words and every message a user can meet.
#include <gtest/gtest.h>

#include <limits>

#include "engine/dispatch/set_params.h"
#include "engine/dsp/orvo/mod/named_setter.h"
#include "engine/dsp/orvo/mod/param_table.h"

namespace hm {
namespace {

// Checks the ways a value reaches an Orvo parameter map by name. The named setter takes numbers,
// fits them to the row and erases entries equal to the default; a returned string is the failure
// message, and an empty result means success. Text goes through the option lookup, which turns a
// word into a list index, or through the text reader, which picks number, switch or word by the
// row's kind. The last test covers the generic device command, which fills the map with every row
// instead of dropping defaults.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Dereferences the lookup without a check, so it may be called only with names that are in the
// table.
std::size_t row(std::string_view name) { return *orvo_param_index(name); }

TEST(OrvoSetNamedParams, ClampsRoundsAndDropsDefaults) {
  struct Case {
    std::string_view name;
    double in;
    std::optional<double> stored;  // none: the name leaves the map
  };
  // The two half values go to 8 and -2; rounding by floor(x + 0.5) would give -1 for the octave. A
  // soft_clip of 0.4 becomes 0 and is stored because that row defaults to 1. The limit for
  // mod3_dst is 142, tighter than the 255 the table gives as its maximum.
  const Case cases[] = {
      {"filter1_cutoff", 5, 20},
      {"filter1_cutoff", 50000, std::nullopt},  // clamped to 20000, its default
      {"filter1_cutoff", 20000, std::nullopt},
      {"voices", 7.5, 8},
      {"osc1_octave", -1.5, -2},
      {"soft_clip", 0.4, 0},
      {"mod3_dst", 200, 142},  // past the last destination
      {"osc1_table", 1000, 162},
      {"fx_gate_rate", 0, 1},
      {"level_db", -6, std::nullopt},
      {"osc1_pan", -0.25, -0.25},
  };
  for (const Case& c : cases) {
    // The map starts with a value no case expects, so a dropped default has to be an actual erase
    // and a stored result has to be an overwrite.
    ParamMap map{{std::string(c.name), 0.123}};
    ASSERT_FALSE(orvo_set_named_params(map, {{std::string(c.name), c.in}})) << c.name;
    auto it = map.find(c.name);
    // Has to be fatal: the next line dereferences the iterator, which would be the end iterator if
    // an expected entry were absent.
    ASSERT_EQ(it != map.end(), c.stored.has_value()) << c.name;
    if (c.stored) { EXPECT_EQ(it->second, *c.stored) << c.name; }
  }
}

// Updates are applied in name order, not in the order written. 'aaa' sorts before level_db, so it
// fails first and nothing is stored; 'zzz' sorts after it, so -3 is already in the map when the
// failure comes.
TEST(OrvoSetNamedParams, StopsAtTheFirstFailureKeepingWhatCameBefore) {
  ParamMap map;
  EXPECT_TRUE(orvo_set_named_params(map, {{"level_db", -3}, {"aaa", 1}}));
  EXPECT_TRUE(map.empty());
  EXPECT_TRUE(orvo_set_named_params(map, {{"level_db", -3}, {"zzz", 1}}));
  EXPECT_EQ(map, (ParamMap{{"level_db", -3}}));
}

TEST(OrvoSetNamedParams, Messages) {
  // Suggestions depend on what the unknown name resembles. 'Cutoff' matches inside row names
  // whatever its case; osc1_zzz matches no name but has a known section, so all 18 rows of that
  // oscillator are listed. A bare fx_ prefix or no match at all gives the section summary.
  const std::pair<std::string, std::string> cases[] = {
      {"Cutoff", "Orvo has no parameter 'Cutoff'. Close: filter1_cutoff, filter2_cutoff, fx_filter_cutoff"},
      {"osc1_zzz",
       "Orvo has no parameter 'osc1_zzz'. Close: osc1_on, osc1_table, osc1_pos, osc1_octave, osc1_semi, osc1_fine, "
       "osc1_level, osc1_pan, osc1_phase, osc1_phase_rand, osc1_unison, osc1_detune, osc1_blend, osc1_width, "
       "osc1_warp, osc1_warp_amt, osc1_warp_src, osc1_route"},
      // The step rows from s1 and s10 up stay out of the list.
      {"lfo1_s17",
       "Orvo has no parameter 'lfo1_s17'. Close: lfo1_shape, lfo1_rate, lfo1_sync, lfo1_retrig, lfo1_poly, "
       "lfo1_phase, lfo1_fade_ms, lfo1_smooth, lfo1_steps, lfo1_s2, lfo1_s3, lfo1_s4, lfo1_s5, lfo1_s6, lfo1_s7, "
       "lfo1_s8, lfo1_s9"},
      {"fx_zzz",
       "Orvo has no parameter 'fx_zzz'. Sections: osc1-3_*, sub_*, noise_*, filter1-2_*, env1-4_*, lfo1-4_*, "
       "mod1-32_*, macro1-4, fx_<unit>_* (fx_params all=true lists everything)"},
      {"__", "Orvo has no parameter '__'. Sections: osc1-3_*, sub_*, noise_*, filter1-2_*, env1-4_*, lfo1-4_*, "
             "mod1-32_*, macro1-4, fx_<unit>_* (fx_params all=true lists everything)"},
  };
  for (const auto& [name, message] : cases) {
    ParamMap map;
    EXPECT_EQ(orvo_set_named_params(map, {{name, 1}}), message);
  }
  // Long lists are cut after 24 names.
  ParamMap map;
  // The 24 names are the three oscillator warp amounts followed by mod1_amt to mod21_amt, in table
  // order. The message ends at the last name, with nothing to mark the cut.
  auto many = orvo_set_named_params(map, {{"amt", 1}});
  ASSERT_TRUE(many);
  EXPECT_TRUE(many->starts_with("Orvo has no parameter 'amt'. Close: osc1_warp_amt, osc2_warp_amt, osc3_warp_amt, mod1_amt"));
  EXPECT_TRUE(many->ends_with(", mod21_amt")) << *many;
  // Non-finite input is refused rather than clamped: infinity would otherwise end up at the 24 dB
  // maximum, and NaN has no place in a range.
  for (double bad : {kInf, -kInf, kNaN})
    EXPECT_EQ(orvo_set_named_params(map, {{"level_db", bad}}), "level_db must be a finite number");
}

TEST(OrvoOptionIndex, WordsAliasesAndPartialWords) {
  struct Case {
    std::string_view row, text;
    std::size_t index;
  };
  // The index is what the map stores. Case is ignored, some words are aliases (Moog for ladder,
  // vowel for formant), and a fragment is enough when it fits one choice, as 'bit' fits only
  // bitcrush. 'lp' resolves to lp12 although lp24 starts the same way, and 'cutoff' to
  // filter1_cutoff although filter2_cutoff is a row too.
  const Case cases[] = {
      {"filter2_type", "Moog", 7},  {"filter2_type", "LADDER", 7}, {"filter2_type", "ladder24", 7},
      {"filter2_type", "lp", 0},    {"filter2_type", "lp4", 1},    {"filter1_type", "vowel", 9},
      {"lfo1_sync", "1/4", 7},      {"lfo1_sync", "1/8 D", 9},     {"lfo1_sync", "2 bars", 2},
      {"lfo1_sync", "free", 0},     {"fx_pump_rate", "bar", 3},    {"lfo1_shape", "saw", 2},
      {"sub_shape", "saw", 2},      {"lfo2_shape", "S&H", 5},      {"lfo2_shape", "Saw Up", 2},
      {"mod1_src", "MW", 12},       {"mod9_via", "ampenv", 1},     {"mod1_dst", "cutoff", 33},
      {"mod1_dst", "vibrato", 45},  {"mod1_dst", "fx_pump_mix", 142}, {"osc1_warp", "pd", 8},
      {"osc1_warp", "am", 7},       {"fx_dist_type", "hard", 2},   {"fx_dist_type", "bit", 5},
      {"osc1_table", "user 2", 161}, {"osc1_table", "spectral comb", 18},
  };
  for (const Case& c : cases) {
    auto got = orvo_option_index(row(c.row), c.text);
    // The streamed std::get runs only when the assertion fails, when the variant does hold the
    // message; on a success it would throw.
    ASSERT_TRUE(std::holds_alternative<std::size_t>(got)) << c.row << " " << c.text << ": " << std::get<std::string>(got);
    EXPECT_EQ(std::get<std::size_t>(got), c.index) << c.row << " " << c.text;
  }
}

TEST(OrvoOptionIndex, Messages) {
  const std::string all_types = "Use one of: soft, tube, hard, fuzz, fold, bitcrush, diode, sinefold, downsample, asym";
  struct Case {
    std::string_view row, text;
    std::string message;
  };
  // An ambiguous fragment is an error, not a first match. Short lists are printed whole, while the
  // wavetable and destination rows point to a command instead. If a few destinations fit, just
  // those are named: 'osc1 p' matches across the underscore and gives osc1_pos and osc1_pan, but
  // not osc1_phase, which is no destination.
  const Case cases[] = {
      {"fx_dist_type", "fol", "'fol' is not a choice for fx_dist_type. " + all_types},  // fold and sinefold
      {"fx_dist_type", "s", "'s' is not a choice for fx_dist_type. " + all_types},
      {"fx_dist_type", "", "'' is not a choice for fx_dist_type. " + all_types},
      {"osc1_table", "zzzz", "'zzzz' is not a choice for osc1_table. See synth_tables"},
      {"mod1_dst", "zzzz", "'zzzz' is not a choice for mod1_dst. See fx_params with all=true"},
      {"mod1_dst", "osc1 p", "'osc1 p' is not a choice for mod1_dst. Use one of: osc1_pos, osc1_pan"},
      {"level_db", "loud", "'level_db' is a number, not a named choice"},
  };
  for (const Case& c : cases) {
    auto got = orvo_option_index(row(c.row), c.text);
    ASSERT_TRUE(std::holds_alternative<std::string>(got)) << c.row << " " << c.text;
    EXPECT_EQ(std::get<std::string>(got), c.message);
  }
  // A long list names every candidate when there are several.
  auto mix = orvo_option_index(row("mod1_dst"), "mix");
  EXPECT_TRUE(std::get<std::string>(mix).starts_with(
      "'mix' is not a choice for mod1_dst. Use one of: filter1_mix, filter2_mix, fx_dist_mix, fx_filter_mix"));
}

TEST(OrvoParamFromText, ReadsNumbersSwitchesAndWords) {
  using Result = std::variant<double, std::string>;
  struct Case {
    std::string_view name, text;
    Result result;
  };
  // Surrounding spaces are ignored. An option word comes back as its index in a double, so 'moog'
  // gives 7.0. The 100 read for level_db is above that row's maximum of 24, so range limits are
  // left to the setter.
  const Case cases[] = {
      {"soft_clip", "Yes", 1.0},
      {"soft_clip", " off ", 0.0},
      {"soft_clip", "maybe", std::string("soft_clip is on/off")},
      {"level_db", " -3.5 ", -3.5},
      {"level_db", "1e2", 100.0},  // not clamped here
      {"level_db", "loud", std::string("level_db needs a number")},
      {"level_db", "inf", std::string("level_db needs a number")},
      {"level_db", "", std::string("level_db needs a number")},
      {"voices", "7", 7.0},
      {"filter1_type", "moog", 7.0},
      {"filter1_type", "zz", std::string("'zz' is not a choice for filter1_type. Use one of: lp12, lp24, hp12, hp24, "
                                         "bp, notch, peak, ladder, comb, formant")},
  };
  for (const Case& c : cases) {
    auto got = orvo_param_from_text(c.name, c.text);
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(*got, c.result) << c.name << " '" << c.text << "'";
  }
  // An unknown name gives an empty optional, which callers can tell apart from the error string
  // that unreadable text for a known row produces.
  EXPECT_FALSE(orvo_param_from_text("no_such_row", "1"));
}

// The generic parameter command leaves every row in the map, defaults included, so that a value
// set back to its default still reaches the device.
TEST(OrvoFxSet, LeavesEveryRowInTheMap) {
  // filter1_cutoff starts away from its default, so setting it to 20000 shows that the entry is
  // updated and kept where the named setter would erase it.
  ParamMap map{{"filter1_cutoff", 500}};
  EXPECT_FALSE(set_device_params("orvo", map, {{"filter1_cutoff", 20000}, {"voices", 7.6}}));
  EXPECT_EQ(map.size(), kOrvoParamCount);
  EXPECT_EQ(map.at("filter1_cutoff"), 20000);
  EXPECT_EQ(map.at("voices"), 8);
  EXPECT_EQ(map.at("level_db"), -6);

  ParamMap partial;
  EXPECT_EQ(set_device_params("orvo", partial, {{"level_db", -3}, {"zzz", 1}}),
            "Orvo has no parameter 'zzz'. Sections: osc1-3_*, sub_*, noise_*, filter1-2_*, env1-4_*, lfo1-4_*, "
            "mod1-32_*, macro1-4, fx_<unit>_* (fx_params all=true lists everything)");
  // A failing call still fills the map and keeps the changes made before the bad name.
  EXPECT_EQ(partial.size(), kOrvoParamCount);
  EXPECT_EQ(partial.at("level_db"), -3);
}

}  // namespace
}  // namespace hm
