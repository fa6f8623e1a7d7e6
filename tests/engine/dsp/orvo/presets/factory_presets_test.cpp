// The preset text's grammar, its errors and the built-in list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dsp/orvo/patch/mod_rows.h"
#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/presets/factory_presets.h"

namespace hm {
namespace {

// Tests the reader of the preset text on small handwritten inputs and on the built-in list. The
// reader returns either the presets or one error text, and two helpers split that: parse_ok
// reports an unexpected error as a test failure and gives back an empty list, while parse_error
// returns the message. Texts are read from top to bottom, so a header opens a preset, later lines
// fill it, and an @ line copies from a preset already read. The results are compared as plain
// parameter maps, which hold only values that were stored.
std::vector<FactoryPreset> parse_ok(std::string_view text) {
  auto r = parse_factory_presets(text);
  if (auto* e = std::get_if<std::string>(&r)) ADD_FAILURE() << *e;
  return std::get_if<std::vector<FactoryPreset>>(&r) ? std::get<std::vector<FactoryPreset>>(std::move(r))
                                                     : std::vector<FactoryPreset>{};
}

// The placeholder makes a text that parses by mistake show up as a clear mismatch in the
// comparison.
std::string parse_error(std::string_view text) {
  auto r = parse_factory_presets(text);
  auto* e = std::get_if<std::string>(&r);
  return e ? *e : "(parsed)";
}

TEST(OrvoFactoryPresets, BuiltInTextGivesTheNamesInCategoryOrder) {
  const auto& list = factory_presets();
  ASSERT_EQ(list.size(), 317u);
  EXPECT_EQ(list.front().name, "Sub Sine");
  EXPECT_EQ(list.back().name, "Hex Tom");
  // Every category is one group, in the category order, and every name is found only once.
  std::size_t group = 0;
  const auto categories = orvo_preset_categories();
  for (std::size_t i = 0; i < list.size(); ++i) {
    while (group < categories.size() && list[i].category != categories[group]) ++group;
    // The group index only moves forward. A bass preset after the leads would find no match ahead,
    // run the index to the end and fail here.
    ASSERT_LT(group, categories.size()) << list[i].name;
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(list[i].name, list[j].name);
    EXPECT_FALSE(list[i].tags.empty()) << list[i].name;
  }
  // The same address on a second call shows that the list is built once and shared, so references
  // into it stay usable.
  EXPECT_EQ(&factory_presets(), &list);
}

TEST(OrvoFactoryPresets, HeaderFieldsLevelAndInheritance) {
  const auto list = parse_ok(
      "# banner\r\n"
      "= Base | bass | Deep. | sub, , low  | -9\r\n"
      "   osc1: pos=0.25   \r\n"
      "  \r\n"
      "= Child | lead | d | t | -3\r\n"
      "osc2: level=0.5\r\n"
      "@ Base\r\n"
      "set: mode=mono\r\n"
      "= Plain | pad | d | t\r\n"
      "@ Base\r\n"
      "= base | pad | d | t | 1 | ignored\r\n"
      "@ base\r\n");
  // Four headers give four presets; the banner and the blank line add none.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].name, "Base");
  EXPECT_EQ(list[0].description, "Deep.");
  // Tags are trimmed and empty ones dropped, so "sub, , low  " gives two.
  EXPECT_EQ(list[0].tags, (std::vector<std::string_view>{"sub", "low"}));
  EXPECT_EQ(list[0].params, (ParamMap{{"level_db", -9}, {"osc1_pos", 0.25}}));
  // The base's values, the own level, nothing set before the `@`, overrides after it.
  EXPECT_EQ(list[1].params, (ParamMap{{"level_db", -3}, {"mode", 1}, {"osc1_pos", 0.25}}));
  // Four fields: no level of its own, and the base's is not taken.
  EXPECT_EQ(list[2].params, (ParamMap{{"osc1_pos", 0.25}}));
  // `@` finds the first preset of the exact name, the one being read included.
  EXPECT_EQ(list[3].params, (ParamMap{{"level_db", 1}}));
}

TEST(OrvoFactoryPresets, SectionsSwitchTheirGroupAndExpandKeys) {
  // Mixes both ways of writing a key: "a" and "dc" expand to the attack and decay curve names,
  // while attack_ms is taken as it is. Sections may also map to another prefix, as fxfilter and
  // reverb do with fx_filter and fx_reverb.
  const auto list = parse_ok(
      "= P | pad | d | t\n"
      "osc2: level=0.5\n"
      "filter2:\n"
      "noise: on=0\n"
      "fxfilter: cutoff=500\n"
      "reverb: mix=0.3\n"
      "set: mode=mono\n"
      "env1: a=5 dc=0.3\n"
      "env2: attack_ms=7 s=0.5\n"
      "lfo1: steps=1,-1,0.5 rate=3\n"
      "lfo2: steps=4\n"
      "osc1: table=2 warp=fm\n");
  ASSERT_EQ(list.size(), 1u);
  const ParamMap& p = list[0].params;
  // A list of steps does three things: 1,-1,0.5 stores the count 3, sets the shape to 7 and fills
  // s1 to s3. A single number, as for lfo2, is just the count and leaves the shape alone.
  const std::pair<std::string, double> expected[] = {
      {"osc2_on", 1},       {"osc2_level", 0.5},     {"filter2_on", 1},       {"fx_filter_on", 1},
      {"fx_filter_cutoff", 500}, {"fx_reverb_on", 1}, {"fx_reverb_mix", 0.3}, {"mode", 1},
      {"env1_attack_ms", 5}, {"env1_decay_curve", 0.3}, {"env2_attack_ms", 7}, {"env2_sustain", 0.5},
      {"lfo1_steps", 3},    {"lfo1_shape", 7},       {"lfo1_s1", 1},          {"lfo1_s2", -1},
      {"lfo1_s3", 0.5},     {"lfo1_rate", 3},        {"lfo2_steps", 4},
      {"osc1_table", 2},    {"osc1_warp", 6}};
  for (const auto& [name, value] : expected) {
    ASSERT_TRUE(p.contains(name)) << name << " " << testing::PrintToString(p);
    EXPECT_EQ(p.at(name), value) << name;
  }
  // osc1 is on by default, so its switch is no value of the preset's.
  EXPECT_FALSE(p.contains("osc1_on"));
  // An explicit on=0 switches the group off again; set and env lines switch nothing.
  EXPECT_FALSE(p.contains("noise_on"));
  EXPECT_FALSE(p.contains("env1_on"));
  EXPECT_FALSE(p.contains("lfo2_shape"));
  // With every expected name found above, an equal size proves that no other key was stored.
  EXPECT_EQ(p.size(), std::size(expected));
}

TEST(OrvoFactoryPresets, ModTokensWithViaAliasesAndClamping) {
  const auto list = parse_ok(
      "= P | pad | d | t\n"
      "mod: lfo1>filter1_cutoff=0.3*modwheel env2>level=2 macro1>cutoff=-0.5* lfo2>pitch=-7\n");
  // at(0) throws when parsing failed and the list is empty, which ends the test instead of reading
  // past the list.
  const auto rows = orvo_mod_rows(list.at(0).params, 0, 32);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].src, 5u);
  EXPECT_EQ(rows[0].dst, *orvo_param_index("filter1_cutoff"));
  EXPECT_EQ(rows[0].amt, 0.3);
  EXPECT_EQ(rows[0].via, 12u);
  EXPECT_EQ(rows[1].dst, *orvo_param_index("level_db"));
  // Written as 2 and clamped to 1; the -7 of the last row becomes -1 in the same way.
  EXPECT_EQ(rows[1].amt, 1.0);
  EXPECT_EQ(rows[2].dst, *orvo_param_index("filter1_cutoff"));
  // A star with nothing after it reads as no via and is not an error.
  EXPECT_EQ(rows[2].via, 0u);
  EXPECT_EQ(rows[3].amt, -1.0);
}

TEST(OrvoFactoryPresets, EachErrorNamesItsLine) {
  const std::string head = "= P | pad | d | t\n# two\n";  // the line under test is line 3
  // The errors show how far a line got. Sections and keys are case sensitive where names are
  // matched: "Bass" is no category and "p" is not "P". A key and value split by a space is
  // reported as the lone word 'pos'. Seventeen steps fail at lfo1_s17, the first step without a
  // parameter.
  const std::pair<std::string, std::string> cases[] = {
      {"osc1: pos=abc", "presets.txt line 3: osc1: pos=abc: osc1_pos needs a number"},
      {"osc1 pos=0.2", "presets.txt line 3: expected 'section: key=value'"},
      {"osc1: pos 0.2", "presets.txt line 3: expected key=value, got 'pos'"},
      {"wobble: x=1", "presets.txt line 3: unknown section 'wobble'"},
      {"= A | pads | d | t", "presets.txt line 3: unknown category 'pads'"},
      {"= A | Bass | d | t", "presets.txt line 3: unknown category 'Bass'"},
      {"= A | bass | d", "presets.txt line 3: header needs name | category | description | tags"},
      {"= A | bass | d | t | x", "presets.txt line 3: bad level"},
      {"@ Nope", "presets.txt line 3: no earlier preset 'Nope'"},
      {"@ p", "presets.txt line 3: no earlier preset 'p'"},
      {"mod: lfo1-filter1_cutoff=0.3", "presets.txt line 3: bad mod 'lfo1-filter1_cutoff=0.3'"},
      {"mod: lfo1>pitch", "presets.txt line 3: bad mod 'lfo1>pitch'"},
      {"mod: lfo1>pitch=x", "presets.txt line 3: bad amount in 'lfo1>pitch=x'"},
      {"mod: none>pitch=0.5", "presets.txt line 3: a modulation needs a source and a destination"},
      {"set: soft_clip=maybe", "presets.txt line 3: set: soft_clip=maybe: soft_clip is on/off"},
      {"set: nope=1", "presets.txt line 3: set: nope=1: no parameter 'nope'"},
      {"env5: a=1", "presets.txt line 3: env5: a=1: no parameter 'env5_attack_ms'"},
      {"lfo1: steps=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17",
       "presets.txt line 3: lfo1: steps=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17: no parameter 'lfo1_s17'"},
  };
  for (const auto& [line, error] : cases) EXPECT_EQ(parse_error(head + line + "\n"), error) << line;
  // Blank lines count towards the line number, and indentation before a setting is allowed.
  EXPECT_EQ(parse_error("\n  osc1: pos=1\n"), "presets.txt line 2: settings before the first preset");
  EXPECT_EQ(parse_error("@ P\n"), "presets.txt line 1: settings before the first preset");
  // An oscillator beyond the table fails at its switch, with the named setter's text.
  EXPECT_TRUE(parse_error(head + "osc4: pos=1\n").starts_with("presets.txt line 3: Orvo has no parameter 'osc4_on'"));
}

TEST(OrvoFactoryPresets, ValuesAreClampedNotRefused) {
  const auto list = parse_ok("= P | pad | d | t | 99\nosc1: pos=7 level=-3\n");
  // Each value lands on the nearest end of its range: level 99 becomes 24, pos 7 becomes 1 and the
  // oscillator level -3 becomes 0. That 0 is stored, since it differs from the default of 0.7.
  EXPECT_EQ(list.at(0).params, (ParamMap{{"level_db", 24}, {"osc1_pos", 1}, {"osc1_level", 0}}));
}

}  // namespace
}  // namespace hm
