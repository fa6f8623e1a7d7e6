// Calmyr's factory presets: the parser's rules and errors, the lookups and the shipped list's
// facts (how loud each sound plays is held by the preset level test).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/dsp/calmyr/calmyr_presets.h"
#include "engine/dsp/calmyr/rows.h"
#include "support/play_check.h"

namespace hm {
namespace {

// Turns a success into the word parsed, so a text that should have failed shows up as a plain
// string mismatch.
std::string parse_error(std::string_view text) {
  auto parsed = parse_calmyr_presets(text);
  auto* e = std::get_if<std::string>(&parsed);
  return e ? *e : std::string("parsed");
}

// A parse error is recorded as a failure with its message and an empty list comes back. Callers
// must therefore check the size with a fatal assertion before they index the list.
std::vector<CalmyrPreset> parsed(std::string_view text) {
  auto result = parse_calmyr_presets(text);
  if (auto* e = std::get_if<std::string>(&result)) ADD_FAILURE() << *e;
  auto* list = std::get_if<std::vector<CalmyrPreset>>(&result);
  return list ? *list : std::vector<CalmyrPreset>{};
}

// Folds both outcomes into one string, the name of the preset found or the message for a failed
// lookup, so one table can hold both kinds of case.
std::string lookup(std::string_view name) {
  auto found = calmyr_find_preset(name);
  if (auto* p = std::get_if<const CalmyrPreset*>(&found)) return (*p)->name;
  return std::get<std::string>(found);
}

TEST(CalmyrPresetText, ReadsHeadersBasesShorthandsAndPatterns) {
  // The first preset packs the lenient reads into a few lines: a comment line, an empty tag
  // between commas that is dropped, a carriage return at the line end and a unit after a number.
  // The second builds on the first with @ and replaces parts of it.
  auto list = parsed(
      "# comment\n"
      "= One | bass | first | a, ,b | -3\r\n"
      "cutoff=300Hz bass_comp=0.3 slope=12 osc1_octave=4 fenv=5,60,0.5,70 mod=fenv>cut:0.25 wmod=lfo2>pwm:0.5\n"
      "\n"
      "= Two | lead | second | c | loud\n"
      "@ One\n"
      "level_db=-2\n"
      "seq: 0 12! r 7/\n");
  ASSERT_EQ(list.size(), 2u);
  const ParamMap& one = list[0].params;
  EXPECT_EQ(list[0].tags, (std::vector<std::string>{"a", "b"}));
  // A parsed preset holds a value for every row, not just the ones its text names, so loading it
  // leaves nothing over from the sound before.
  EXPECT_EQ(one.size(), kCalmyrParamCount);
  EXPECT_EQ(one.at("cutoff"), 300);
  EXPECT_EQ(one.at("bass_comp"), 0);
  EXPECT_EQ(one.at("slope"), 1);
  // Choices are read as words here too: 4 is the last of 32, 16, 8, 4 and is stored as index 3.
  EXPECT_EQ(one.at("osc1_octave"), 3);
  // The four numbers of fenv are attack, decay, sustain and release, in that order.
  EXPECT_EQ(one.at("fenv_attack_ms"), 5);
  EXPECT_EQ(one.at("fenv_release_ms"), 70);
  // The first mod lands in row 2, since the default pair keeps row 1. The wmod that follows takes
  // row 3 and sets its wheel field.
  EXPECT_EQ(one.at("mod2_src"), 4);
  EXPECT_EQ(one.at("mod2_amount"), 0.25);
  EXPECT_EQ(one.at("mod3_wheel"), 1);
  EXPECT_EQ(one.at("level_db"), -3);
  // The base's values, the settings' level where the header's does not read, and the pattern.
  const ParamMap& two = list[1].params;
  EXPECT_EQ(two.at("cutoff"), 300);
  EXPECT_EQ(two.at("level_db"), -2);
  // The length is the number of marks in the pattern. 0, 12!, r and 7/ make four steps, and the
  // exclamation mark accents the second.
  EXPECT_EQ(two.at("seq_length"), 4);
  EXPECT_EQ(two.at("seq_s2_accent"), 1);
}

TEST(CalmyrPresetText, FailuresNameTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"= A | bass | x\n", "line 1: header is = Name | category | about | tags | level"},
      {"= A | drums | x | y\n", "line 1: unknown category 'drums'"},
      {"\ncutoff=3\n", "line 2: settings before the first header"},
      {"= A | bass | x | y\n@ Later Preset\n= Later Preset | bass | x | y\n", "line 2: no earlier preset 'Later Preset'"},
      {"= A | bass | x | y\nfenv=1,2,3\n", "line 2: fenv=attack,decay,sustain,release"},
      {"= A | bass | x | y\naenv=1,2,x,3\n", "line 2: bad number in aenv=1,2,x,3"},
      {"= A | bass | x | y\nmod=lfo1-cutoff:0.2\n", "line 2: mod=source>destination:amount"},
      {"= A | bass | x | y\nmod=lfo1>cutoff:x\n", "line 2: bad amount in mod=lfo1>cutoff:x"},
      {"= A | bass | x | y\ncutof=300\n", "line 2: no parameter 'cutof'"},
      {"= A | bass | x | y\ncutoff=abc\n", "line 2: cutoff needs a number"},
      {"= A | bass | x | y\ncutoff\n", "line 2: 'cutoff' is not name=value"},
      {"= A | bass | x | y\n\n# c\nseq: \n", "line 4: the pattern is empty"},
      {"= A | bass | x | y\nmod=fenv>cutoff:.1 mod=lfo2>cutoff:.1 mod=osc3>pwm:.1 mod=noise>amp:.1 "
       "mod=velocity>drive:.1 mod=amp_env>wave:.1\n",
       "line 2: all six modulation rows are in use; set one's amount to 0 to free it"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(parse_error(text), std::string("presets.txt ") + message) << text;
}

TEST(CalmyrFactory, TheListKeepsItsFacts) {
  const auto& list = calmyr_factory_presets();
  ASSERT_EQ(list.size(), 138u);
  std::vector<std::string> order;
  // A category is added whenever it differs from the one before. A category that came back later
  // would appear twice, so the comparison demands that the presets are grouped, in the order of
  // calmyr_categories, with none of the groups empty.
  for (const auto& p : list)
    if (order.empty() || order.back() != p.category) order.push_back(p.category);
  EXPECT_EQ(order, (std::vector<std::string>(calmyr_categories().begin(), calmyr_categories().end())));
  const std::string_view text = calmyr_factory_preset_text();
  // Counts occurrences in the raw text, moving on by one character after a hit so that overlapping
  // matches count as well.
  const auto count = [&](std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("\n@ "), 8u);
  EXPECT_EQ(count("\nseq:"), 14u);
  // mod= must follow a space or a newline here, which keeps the mod= inside wmod= out of the
  // count.
  EXPECT_EQ(count(" mod=") + count("\nmod="), 40u);
  EXPECT_EQ(count("wmod="), 3u);
  for (const auto& p : list) {
    // Calibrated levels, well inside the row's range of -36 to 12 dB.
    EXPECT_GE(p.params.at("level_db"), -30.0) << p.name;
    EXPECT_LE(p.params.at("level_db"), 9.6) << p.name;
    // Presets of these two categories must switch their pattern on themselves; otherwise they
    // would just sound the held key.
    if (p.category == "sequence") { EXPECT_EQ(p.params.at("seq_on"), 1) << p.name; }
    if (p.category == "arp") { EXPECT_EQ(p.params.at("arp_on"), 1) << p.name; }
  }
  EXPECT_EQ(std::get<const CalmyrPreset*>(calmyr_find_preset("Clockwork Orbit"))->params.at("seq_length"), 12);
}

TEST(CalmyrFactory, LookupsFindNamesOldNamesAndCloseNames) {
  // Case, hyphens and outer spaces don't matter. Calmyr Organ and Clavinet Bite still lead to
  // presets that now have other names. A partial word may settle on one preset, as berlin does,
  // while acid lists three. The list for funky slap bass stops at eight names.
  const std::pair<const char*, const char*> cases[] = {
      {"hearth organ", "Hearth Organ"},
      {"Hearth-Organ", "Hearth Organ"},
      {"  CALMYR ORGAN ", "Hearth Organ"},
      {"Calmyr Organ", "Hearth Organ"},
      {"Clavinet Bite", "Clav Bite"},
      {"berlin", "Berlin Night Train"},
      {"acid", "no Calmyr preset 'acid'. Close: Acid Wire, Acid Square, Warehouse Acid"},
      {"funky slap bass",
       "no Calmyr preset 'funky slap bass'. Close: Elastic Thumb, Strut Bass, Granite Bass, Neon Pop Bass, "
       "Chrome Pulse Bass, Velvet Glide Bass, Brass Knuckle Bass, Outrun Bass"},
      {"xx", "no Calmyr preset 'xx' (calmyr_presets lists them)"},
  };
  for (const auto& [asked, answer] : cases) EXPECT_EQ(lookup(asked), answer) << asked;
}

// Counts the candidates without using the lookup. Fifteen presets match at least one of the three
// words, while the lookup's message names eight, so this shows that the message is cut and doesn't
// hold the complete list.
TEST(CalmyrFactory, FunkySlapBassHasFifteenCandidates) {
  std::size_t n = 0;
  for (const auto& p : calmyr_factory_presets()) {
    std::string hay = p.name;
    // The bar keeps a word from matching across the end of one tag and the start of the next.
    for (const auto& t : p.tags) hay += "|" + t;
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char can hold for bytes above 127.
    std::transform(hay.begin(), hay.end(), hay.begin(), [](unsigned char c) { return std::tolower(c); });
    n += hay.find("funky") != std::string::npos || hay.find("slap") != std::string::npos ||
         hay.find("bass") != std::string::npos;
  }
  EXPECT_EQ(n, 15u);
}

// A preset text that sets every row the text takes as a number far past its range plays finite
// sound at a sane level.
TEST(CalmyrPresetText, ExtremeValuesPlayFiniteSound) {
  for (const char* value : {"1e308", "-1e308"}) {
    // The header's level field gets the extreme value too, so that path is limited like the
    // settings are.
    const std::string head = std::string("= Wild | bass | past every range | x | ") + value + "\n";
    std::string text = head;
    for (const ParamSpec& row : calmyr_info.params) {
      // Each row is tried alone behind the same header, since one refused setting fails the whole
      // text. The settings that parse are then joined and played together.
      const std::string setting = std::string(row.name) + "=" + value + " ";
      // Choices and switches are refused by name; the rest take any number.
      if (std::holds_alternative<std::vector<CalmyrPreset>>(parse_calmyr_presets(head + setting + "\n")))
        text += setting;
    }
    const std::vector<CalmyrPreset> list = parsed(text + "\n");
    ASSERT_EQ(list.size(), 1u) << text;
    const testing::PlayReport played = testing::play_and_check("calmyr", list[0].params, std::nullopt, 8);
    EXPECT_TRUE(played.sound()) << played.text() << "\n" << text;
  }
}

}  // namespace
}  // namespace hm
