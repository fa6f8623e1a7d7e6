// Calmyr's parameter table by row and by name: kinds, option lists, value words, the close-name
// texts, the validating setter and placing modulations into the matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "engine/catalog/catalog.h"
#include "engine/dsp/calmyr/calmyr_params.h"

namespace hm {
namespace {

// Row numbers in these tests are indexes into this span. They match what calmyr_param_index
// returns, so rows()[row_of(name)] is the row of that name.
std::span<const ParamSpec> rows() { return calmyr_info.params; }

// An unknown name records a failure that doesn't stop the test, then yields row 0, which is
// level_db. The index stays valid for the caller, but later messages from the same test may then
// be about level_db and not the name asked for.
std::size_t row_of(std::string_view name) {
  auto row = calmyr_param_index(name);
  EXPECT_TRUE(row) << name;
  return row.value_or(0);
}

TEST(CalmyrTable, RowNumbersFollowTheFamilies) {
  // Fatal on a mismatch, because the checks below index rows() with fixed numbers up to 194, the
  // last row of a table of 195.
  ASSERT_EQ(rows().size(), 195u);
  EXPECT_EQ(device_info("galdren"), &calmyr_info);
  // These rows pin the start or end of a family. A row inserted in the middle of the table shifts
  // the entries after it and shows up here.
  const std::pair<std::string, std::size_t> fixed[] = {
      {"level_db", 0},   {"env_trigger", 11}, {"osc1_wave", 12},     {"osc2_wave", 17}, {"osc3_fine", 26},
      {"osc2_sync", 27}, {"cutoff", 39},      {"fenv_attack_ms", 47}, {"aenv_velocity", 58},
      {"lfo2_shape", 63}, {"arp_on", 91},     {"seq_latch", 103},    {"out_drive", 184}, {"spring_tone", 194},
  };
  for (const auto& [name, row] : fixed) {
    EXPECT_EQ(calmyr_param_index(name), row) << name;
    EXPECT_EQ(rows()[row].name, name);
  }
  // A matrix row takes four table rows: src, dst, amount and wheel. mod1_src is 63 + 4 = 67 and
  // mod6_src is 87, so the family ends at 90, just before arp_on at 91.
  for (std::size_t n = 1; n <= 6; ++n) EXPECT_EQ(row_of("mod" + std::to_string(n) + "_src"), 63 + 4 * n);
  for (std::size_t n = 1; n <= 16; ++n) {
    // A step takes five table rows, from note to glide. Step 1 covers 104 to 108, right after
    // seq_latch at 103, and step 16 covers 179 to 183, right before out_drive at 184.
    EXPECT_EQ(row_of("seq_s" + std::to_string(n) + "_note"), 99 + 5 * n);
    EXPECT_EQ(row_of("seq_s" + std::to_string(n) + "_glide"), 103 + 5 * n);
  }
  std::set<std::string_view> names;
  for (const ParamSpec& r : rows()) {
    // insert reports false in second when the name is already in the set, so a duplicate name
    // fails on its second appearance.
    EXPECT_TRUE(names.insert(r.name).second) << r.name;
    // A NaN default would fail here too, since comparisons with NaN are false.
    EXPECT_TRUE(r.min <= r.default_value && r.default_value <= r.max) << r.name;
    EXPECT_FALSE(r.help.empty()) << r.name;
  }
  // The lookup is exact: neither letter case nor a trailing space is forgiven. Forgiving reads
  // belong to the value words and the close-name texts.
  EXPECT_EQ(calmyr_param_index("Cutoff"), std::nullopt);
  EXPECT_EQ(calmyr_param_index("cutoff "), std::nullopt);
}

TEST(CalmyrTable, KindsAndOptionLists) {
  std::size_t enums = 0;
  for (std::size_t row = 0; row < rows().size(); ++row) {
    const auto options = calmyr_enum_options(row);
    // An option list and the Enum kind must go together in both directions, so code may use either
    // one to recognise a choice row.
    EXPECT_EQ(options.has_value(), calmyr_param_kind(row) == ParamKind::Enum) << rows()[row].name;
    if (!options) continue;
    ++enums;
    // The stored value of a choice is its index in the list, so max must be the last index. slope
    // has 6, 12, 18, 24, thus four options and a max of 3. A word added without raising max, or
    // the reverse, fails here.
    EXPECT_EQ(options->size(), static_cast<std::size_t>(rows()[row].max) + 1) << rows()[row].name;
  }
  EXPECT_EQ(enums, 36u);
  for (std::string_view stepped : {"bend_range", "transpose", "osc2_semi", "arp_octaves", "seq_length", "seq_s9_note"})
    EXPECT_EQ(calmyr_param_kind(row_of(stepped)), ParamKind::Stepped) << stepped;
  for (std::string_view plain : {"level_db", "tune", "osc1_shape", "cutoff", "modwheel"})
    EXPECT_EQ(calmyr_param_kind(row_of(plain)), ParamKind::Continuous) << plain;
  EXPECT_EQ(calmyr_param_kind(row_of("seq_s1_on")), ParamKind::Bool);
  // The order of the list is part of the contract, because the index is what gets stored. Moving
  // narrow_pulse from the end would change what stored osc3_wave values mean.
  EXPECT_EQ(calmyr_enum_options(row_of("osc3_wave"))->back(), "narrow_pulse");
  EXPECT_EQ(calmyr_enum_options(row_of("osc1_octave"))->front(), "32");
  EXPECT_EQ(calmyr_enum_options(row_of("mod4_dst"))->size(), 9u);
}

TEST(CalmyrTable, OnlyTheFirstMatrixRowStartsInUse) {
  // The map holds a value for the rows that nobody has set. calmyr_add_mod counts on the same
  // defaults: an empty map already has lfo1 to pitch in row 1, which leaves five free rows.
  const ParamMap defaults = default_param_map(rows());
  EXPECT_EQ(defaults.at("mod1_src"), 1);  // lfo1
  EXPECT_EQ(defaults.at("mod1_dst"), 1);  // pitch
  EXPECT_EQ(defaults.at("mod1_amount"), 0.02);
  EXPECT_EQ(defaults.at("mod1_wheel"), 1);
  // Source 0 is the word none, which marks a row as free to take.
  for (int n = 2; n <= 6; ++n)
    for (std::string field : {"_src", "_dst", "_amount", "_wheel"})
      EXPECT_EQ(defaults.at("mod" + std::to_string(n) + field), 0) << n << field;
  EXPECT_EQ(defaults.at("osc3_wave"), 0);
  EXPECT_EQ(defaults.at("osc2_fine"), 6);
  EXPECT_EQ(defaults.at("lfo2_rate"), 0.4);
  EXPECT_EQ(defaults.at("aenv_sustain"), 1);
}

// A table entry for one value read. When error isn't empty, value is ignored and the 0 written
// there means nothing.
struct WordCase {
  const char* name;
  const char* text;
  double value;       // when error is empty
  const char* error;  // "" for success
};

TEST(CalmyrValueWords, ReadByTheRowsKind) {
  // Words are matched against the row's own list and the result is an index. For slope, "24" gives
  // 3, while "3" is refused because 3 is an index and not one of the words. For sub_octave, "1"
  // gives 0 and "2" gives 1. The same word can differ by row: random is 5 for lfo1_shape and 4 for
  // arp_mode, and pwm is 6 for osc1_wave but refused for osc3_wave.
  const WordCase cases[] = {
      {"slope", "24", 3, ""},
      {"slope", "24 dB", 3, ""},
      {"slope", "24db", 3, ""},
      {"slope", "4-pole", 3, ""},
      {"slope", "6 dB", 0, ""},
      {"slope", "1pole", 0, ""},
      {"slope", "3", 0, "'3' is not a choice for slope. Use one of: 6, 12, 18, 24"},
      {"keytrack", "1", 3, ""},
      {"keytrack", "on", 3, ""},
      {"keytrack", "100", 3, ""},
      {"keytrack", "key", 3, ""},
      {"keytrack", "Full", 3, ""},
      {"keytrack", "0", 0, ""},
      {"keytrack", "off", 0, ""},
      {"keytrack", "1/3", 1, ""},
      {"keytrack", "1-3", 1, ""},
      {"keytrack", "Two Thirds", 2, ""},
      {"lfo1_shape", "random", 5, ""},
      {"lfo1_shape", "S&H", 5, ""},
      {"lfo1_shape", "ramp", 2, ""},
      {"lfo1_shape", "Saw Up", 2, ""},
      {"lfo1_shape", "saw-down", 3, ""},
      {"arp_mode", "random", 4, ""},
      {"arp_mode", "up-down", 2, ""},
      {"arp_mode", "as played", 3, ""},
      {"osc1_wave", "ramp", 2, ""},
      {"osc1_wave", "pwm", 6, ""},
      {"osc3_wave", "pwm", 0,
       "'pwm' is not a choice for osc3_wave. Use one of: triangle, sharktooth, saw, square, wide_pulse, "
       "narrow_pulse"},
      {"osc2_octave", "8", 2, ""},
      {"osc2_octave", "8'", 2, ""},
      {"osc2_octave", " 8 ", 2, ""},
      {"osc2_octave", "16", 1, ""},
      {"sub_octave", "1", 0, ""},
      {"sub_octave", "-1", 0, ""},
      {"sub_octave", "- 1", 0, ""},
      {"sub_octave", "2", 1, ""},
      {"lfo2_sync", "free", 0, ""},
      {"delay_sync", "1/8D", 8, ""},
      {"arp_rate", "free", 0,
       "'free' is not a choice for arp_rate. Use one of: 1/4, 1/8d, 1/8, 1/8t, 1/16, 1/16t, 1/32"},
      {"mod2_src", "mw", 9, ""},
      {"mod2_src", "fenv", 4, ""},
      {"mod2_src", "key", 8, ""},
      {"mod2_dst", "pwm", 6, ""},
      {"mod2_dst", "res", 4, ""},
      {"glide_curve", "exp", 1, ""},
      {"voicing", "paraphonic", 1, ""},
      {"priority", "lowest", 1, ""},
      {"cutoff", "1200 Hz", 1200, ""},
      {"level_db", "-6dB", -6, ""},
      // A unit beginning with k counts in thousands; other units drop.
      {"cutoff", "1.2kHz", 1200, ""},
      {"cutoff", "2k", 2000, ""},
      {"cutoff", "0.5 KHz", 500, ""},
      {"glide_ms", "250ms", 250, ""},
      {"transpose", "+7 st", 7, ""},
      {"cutoff", "50%", 0, "cutoff needs a number"},
      {"cutoff", "inf", 0, "cutoff needs a number"},
      {"cutoff", "Hz", 0, "cutoff needs a number"},
      {"cutoff", "nan(1)", 0, "cutoff needs a number"},
      {"osc2_sync", "Yes", 1, ""},
      {"osc2_sync", "OFF", 0, ""},
      {"osc2_sync", "true", 1, ""},
      {"osc2_sync", "maybe", 0, "osc2_sync is on/off"},
  };
  for (const WordCase& c : cases) {
    const auto read = parse_calmyr_value(c.name, c.text);
    // There are two layers of result: an empty optional means the name is unknown, and a filled
    // one still carries either a value or an error. The fatal check guards the dereferences below.
    ASSERT_TRUE(read) << c.name;
    // Looks at the first character, so the empty string selects the success branch.
    if (*c.error) {
      EXPECT_FALSE(read->ok()) << c.name << " " << c.text;
      EXPECT_EQ(read->error, c.error) << c.name << " " << c.text;
    } else {
      ASSERT_TRUE(read->ok()) << c.name << " " << c.text << ": " << read->error;
      // Compares within a few units in the last place, because a read such as 1.2 times 1000
      // needn't land exactly on 1200.
      EXPECT_DOUBLE_EQ(*read->value, c.value) << c.name << " " << c.text;
    }
  }
  // An unknown name gives no error text of its own, so a caller that wants a message has to build
  // it. calmyr_set_named_params does so with the close names tested below.
  EXPECT_FALSE(parse_calmyr_value("filter_cutoff", "1"));
  EXPECT_EQ(parse_calmyr_choice(row_of("osc1_shape"), "saw").error, "'osc1_shape' is a number, not a named choice");
}

TEST(CalmyrSetNamedParams, UnknownNamesOfferCloseOnes) {
  const std::string sections =
      "Sections: osc1-3_*, osc2_sync, osc3_lfo, sub_*, noise_type, mix_*, feedback, cutoff, resonance, slope, drive, "
      "keytrack, env_amount, fenv_*, aenv_*, lfo1-2_*, mod1-6_*, glide_*, voicing, arp_*, seq_*, out_drive, "
      "delay_*, spring_*";
  // The tail is a list of close names if there are any, and the section list otherwise, as for
  // osc4_wave and the empty name. Closeness ignores case, so Cutoff offers cutoff though the exact
  // lookup refuses it. The list for mod stops after 16 names, in the middle of matrix row 4,
  // although mod4_amount and arp_mode contain mod as well.
  const std::pair<std::string, std::string> cases[] = {
      {"filter_cutoff", "Close: filter_velocity"},
      {"mod",
       "Close: glide_mode, modwheel, mod1_src, mod1_dst, mod1_amount, mod1_wheel, mod2_src, mod2_dst, mod2_amount, "
       "mod2_wheel, mod3_src, mod3_dst, mod3_amount, mod3_wheel, mod4_src, mod4_dst"},
      {"seq_s17_note", "Close: seq_on, seq_rate, seq_length, seq_gate, seq_latch"},
      {"Cutoff", "Close: cutoff"},
      {"osc4_wave", sections},
      {"", sections},
  };
  for (const auto& [name, tail] : cases) {
    ParamMap target;
    EXPECT_EQ(calmyr_set_named_params(target, {{name, 1}}), "Calmyr has no parameter '" + name + "'. " + tail);
    // The refused value must leave no entry behind, not even under the misspelt name.
    EXPECT_TRUE(target.empty());
  }
}

TEST(CalmyrSetNamedParams, LimitsRoundsAndStoresInNameOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each entry is name, value given, value stored. Stepped rows, choices and switches round halves
  // away from zero, so 2.5 becomes 3, -2.5 becomes -3 and a switch at 0.5 turns on. Values past
  // the range stop at its end, as 1e9 does at 20000. Continuous rows inside their range keep their
  // fraction.
  const std::tuple<std::string, double, double> stored[] = {
      {"transpose", 2.5, 3}, {"transpose", -2.5, -3}, {"voicing", 0.4, 0},     {"cutoff", 1e9, 20000},
      {"cutoff", 433.3, 433.3}, {"seq_s1_on", 0.5, 1}, {"arp_octaves", 9, 4}, {"mod1_amount", -0.5, -0.5},
  };
  for (const auto& [name, in, out] : stored) {
    // The map starts with 123, which no case expects, so a setter that left the old value alone
    // would be caught.
    ParamMap target{{name, 123.0}};
    // The setter returns an empty optional on success and the error text on failure, so false is
    // the good outcome.
    ASSERT_FALSE(calmyr_set_named_params(target, {{name, in}})) << name;
    EXPECT_EQ(target.at(name), out) << name << " " << in;
  }
  ParamMap target;
  // Values that aren't finite are refused, not limited: minus infinity doesn't become the lowest
  // cutoff. The synth's own set_param differs and stores the default instead.
  EXPECT_EQ(calmyr_set_named_params(target, {{"cutoff", nan}}), "cutoff must be a finite number");
  EXPECT_EQ(calmyr_set_named_params(target, {{"cutoff", -INFINITY}}), "cutoff must be a finite number");
  EXPECT_TRUE(target.empty());
  // Partial stores: the names before the failing one stay, in byte order.
  EXPECT_TRUE(calmyr_set_named_params(target, {{"cutoff", 500}, {"zzz", 1}}));
  EXPECT_EQ(target, (ParamMap{{"cutoff", 500}}));
  target.clear();
  // The failing name sorts before cutoff, so the loop ends before cutoff is stored. The setter
  // isn't all or nothing; a caller that needs that must work on a copy of the map.
  EXPECT_TRUE(calmyr_set_named_params(target, {{"aaa", 1}, {"cutoff", 500}}));
  EXPECT_TRUE(target.empty());
  EXPECT_TRUE(calmyr_set_named_params(target, {{"Drive", 0.3}, {"cutoff", 500}}));  // "D" sorts first
  EXPECT_TRUE(target.empty());
}

// Builds a mod without a wheel entry. amount is a Json so that a test can pass a value of the
// wrong type, such as the string "0.5".
Json mod(const char* from, const char* to, Json amount) {
  return Json{{"from", from}, {"to", to}, {"amount", amount}};
}

TEST(CalmyrAddMod, ReusesFillsAndFreesRows) {
  ParamMap p;
  // Row 1 holds lfo1 to pitch by default, so the pair is found there even though the map is empty.
  // Three keys are written; wheel is left out, so its default of 1 still applies.
  ASSERT_FALSE(calmyr_add_mod(p, mod("lfo1", "pitch", 0.3)));
  EXPECT_EQ(p, (ParamMap{{"mod1_amount", 0.3}, {"mod1_dst", 1}, {"mod1_src", 1}}));  // same pair: row 1

  // A new pair goes to the first free row, here row 2. The short word cut reads as cutoff, index
  // 3.
  ASSERT_FALSE(calmyr_add_mod(p, mod("fenv", "cut", 2)));
  EXPECT_EQ(p.at("mod2_src"), 4);
  EXPECT_EQ(p.at("mod2_dst"), 3);
  EXPECT_EQ(p.at("mod2_amount"), 1);  // limited to -1..1
  // The wheel key is written when the mod carries one, not otherwise, so a changed amount doesn't
  // disturb the wheel setting.
  EXPECT_FALSE(p.contains("mod2_wheel"));

  Json with_wheel = mod("mw", "amp", -0.25);
  with_wheel["wheel"] = true;
  ASSERT_FALSE(calmyr_add_mod(p, with_wheel));
  EXPECT_EQ(p.at("mod3_src"), 9);
  EXPECT_EQ(p.at("mod3_wheel"), 1);

  // Amount 0 frees the row by writing explicit zeros to its four fields. Erasing the keys would
  // not do for row 1, because its defaults would then bring lfo1 to pitch back.
  ASSERT_FALSE(calmyr_add_mod(p, mod("lfo1", "pitch", 0)));
  for (const char* f : {"mod1_src", "mod1_dst", "mod1_amount", "mod1_wheel"}) EXPECT_EQ(p.at(f), 0) << f;
  // The freed first row takes the next new pair.
  ASSERT_FALSE(calmyr_add_mod(p, mod("lfo2", "wave", 0.5)));
  EXPECT_EQ(p.at("mod1_src"), 2);
  EXPECT_EQ(p.at("mod1_dst"), 5);
}

TEST(CalmyrAddMod, RowFullAndMalformedMods) {
  const std::string full = "all six modulation rows are in use; set one's amount to 0 to free it";
  ParamMap p;
  // Five new pairs are enough to fill the matrix, because the default pair in row 1 holds the
  // sixth place.
  const char* destinations[] = {"cutoff", "resonance", "wave", "pwm", "amp"};
  for (const char* to : destinations) ASSERT_FALSE(calmyr_add_mod(p, mod("lfo2", to, 0.5)));
  EXPECT_EQ(calmyr_add_mod(p, mod("noise", "drive", 0.5)), full);
  // An amount of 0 for a pair that has no row still asks for a row first, so it gets the same
  // error and isn't ignored.
  EXPECT_EQ(calmyr_add_mod(p, mod("noise", "drive", 0)), full);
  EXPECT_FALSE(calmyr_add_mod(p, mod("lfo2", "amp", 0.1)));  // a pair in use still changes

  // The amount must be a JSON number; the string "0.5" isn't converted. Errors about source or
  // destination words are worded for mod1_src and mod1_dst.
  const std::pair<Json, std::string> bad[] = {
      {Json::array(), "each mod needs 'from'"},
      {Json{{"from", 1}, {"to", "pitch"}, {"amount", 1}}, "each mod needs 'from'"},
      {Json{{"from", "lfo1"}, {"amount", 1}}, "each mod needs 'to'"},
      {mod("lfo1", "pitch", "0.5"), "each mod needs 'amount' (-1 to 1)"},
      {mod("lfo9", "pitch", 1),
       "'lfo9' is not a choice for mod1_src. Use one of: none, lfo1, lfo2, osc3, filter_env, amp_env, noise, "
       "velocity, keytrack, modwheel, aftertouch"},
      {mod("lfo1", "pan", 1),
       "'pan' is not a choice for mod1_dst. Use one of: none, pitch, osc2_pitch, cutoff, resonance, wave, pwm, amp, "
       "drive"},
  };
  for (const auto& [m, text] : bad) {
    // A fresh map for each case, so that the emptiness check proves that a refused mod writes
    // nothing, even when its source was good and the destination wasn't.
    ParamMap q;
    EXPECT_EQ(calmyr_add_mod(q, m), text) << m;
    EXPECT_TRUE(q.empty());
  }
}

}  // namespace
}  // namespace hm
