// The shipped preset set: its shape (groups, counts, text form) and the authoring conventions
// every sound keeps (macros, one-shot drums, roles, distinct sounds, findable by words).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/patch/mod_rows.h"
#include "engine/dsp/orvo/presets/factory_presets.h"
#include "engine/dsp/orvo/presets/patch_json.h"

namespace hm {
namespace {

// Guards the shipped preset list against edits that break its conventions. Some tests walk the
// parsed list from factory_presets, one scans the raw text line by line for form the parser would
// tolerate, and the last runs searches over names and words. The list order matters: categories
// are contiguous groups, and one check applies from a certain category onwards. Adding, removing
// or moving a preset therefore usually means updating the table of groups and the totals here.
TEST(OrvoFactoryContent, EveryCategoryHasItsCountAndOpensWithItsFirstSound) {
  struct Group { std::string_view category; std::size_t count; std::string_view first; };
  static constexpr Group kGroups[] = {
      {"bass", 20, "Sub Sine"},         {"lead", 14, "Classic Saw Lead"}, {"supersaw", 8, "Wide Supersaw"},
      {"pluck", 12, "Clean Pluck"},     {"keys", 10, "Electric Piano"},   {"pad", 14, "Warm Pad"},
      {"strings", 6, "Lush Strings"},   {"brass", 6, "Synth Brass"},      {"bell", 8, "FM Bell"},
      {"arp", 8, "Arp Pluck"},          {"vocal", 4, "Vox Ahh"},          {"fx", 12, "Noise Riser"},
      {"texture", 6, "Granular Cloud"}, {"drums", 22, "Kick Punch"},      {"huge", 12, "Cathedral Saws"},
      {"funk", 24, "Squelch Bass"},     {"house", 15, "Donk Organ Bass"}, {"electro", 15, "Big Room Lead"},
      {"dubstep", 15, "Yoy Bass"},      {"dnb", 15, "Classic Reese"},     {"drone", 15, "Dark Drone"},
      {"edm", 32, "Club Kick Short"},   {"synthwave", 24, "Outrun Bass"},
  };
  const auto& list = factory_presets();
  ASSERT_EQ(list.size(), 317u);
  // Runs on through all groups and is never reset, so a category that is out of order or split in
  // two gives a wrong count or a wrong first name.
  std::size_t at = 0;
  for (const Group& g : kGroups) {
    ASSERT_LT(at, list.size()) << g.category;
    EXPECT_EQ(list[at].name, g.first) << g.category;
    std::size_t n = 0;
    while (at < list.size() && list[at].category == g.category) ++at, ++n;
    EXPECT_EQ(n, g.count) << g.category;
  }
  // Catches presets left over after the last group.
  EXPECT_EQ(at, list.size());
}

TEST(OrvoFactoryContent, TextIsPlainAsciiWithCrLfLinesFiveFieldHeadersAndBanners) {
  const std::string_view text = orvo_factory_preset_text();
  ASSERT_FALSE(text.empty());
  // Besides fixing the line ending, this guarantees that the search for a newline in the loop
  // below succeeds for the last line too.
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
  std::size_t headers = 0, line_no = 0;
  std::set<std::string> banners;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    ASSERT_NE(end, std::string_view::npos);
    // The slice leaves out the newline but keeps the carriage return as its last character.
    const std::string_view line = text.substr(start, end - start);
    ++line_no;
    // Must stop the test here: back() on an empty view in the next check would be undefined.
    ASSERT_FALSE(line.empty()) << "line " << line_no << " lacks its CR";
    EXPECT_EQ(line.back(), '\r') << "line " << line_no;
    // The carriage return is left out because it lies below 32. A tab fails for the same reason.
    for (char c : line.substr(0, line.size() - 1))
      EXPECT_TRUE(c >= 32 && c < 127) << "line " << line_no;
    if (line.starts_with("= ")) {
      ++headers;
      std::size_t bars = 0;
      for (char c : line) bars += c == '|';
      // Four bars separate five fields. The parser also accepts a header without a level, so only
      // this check makes the level compulsory in the shipped set.
      EXPECT_EQ(bars, 4u) << "line " << line_no << ": every header carries its level";
    }
    if (line.starts_with("# ")) {
      // Drops the leading "# " and the final carriage return: a 7-character "# BASS\r" keeps the 4
      // characters from position 2. Ordinary comments land in the set as well and do no harm, as
      // only category names are looked up.
      std::string word(line.substr(2, line.size() - 3));
      for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      banners.insert(word);
    }
    start = end + 1;
  }
  EXPECT_EQ(headers, 317u);
  for (std::string_view category : orvo_preset_categories())
    EXPECT_TRUE(banners.count(std::string(category))) << "no banner for " << category;
}

// Which macro drives what, by the set's convention: 1 tone, 2 movement, 3 space, 4 the sound's
// own. Space always lands on a reverb, delay or shimmer row, so a user can rely on macro 3.
TEST(OrvoFactoryContent, EveryPresetMapsTheFourMacrosAndMacroThreeIsSpace) {
  for (const FactoryPreset& p : factory_presets()) {
    bool used[4] = {};
    for (const ModRow& row : orvo_mod_rows(p.params, 0, 32)) {
      // Sources 15 to 18 are macro1 to macro4. A macro that serves just as a via does not count as
      // mapped.
      if (row.src < 15 || row.src > 18) continue;
      used[row.src - 15] = true;
      if (row.src == 17) {
        const std::string_view dst = OrvoParamTable[row.dst].name;
        EXPECT_TRUE(dst.starts_with("fx_reverb_") || dst.starts_with("fx_delay_") || dst.starts_with("fx_shimmer_"))
            << p.name << ": macro 3 drives " << dst;
        // The space it opens must exist: the unit is switched on.
        const std::string unit(dst.substr(0, dst.find('_', 3)));
        // The search for the underscore starts at 3 to step over "fx_", so "fx_reverb_mix" gives
        // the unit "fx_reverb". The fallback of 0 makes a preset that never stores the switch
        // fail.
        EXPECT_EQ(param_or(p.params, unit + "_on", 0.0), 1.0) << p.name << ": " << unit;
      }
    }
    for (int m = 0; m < 4; ++m) EXPECT_TRUE(used[m]) << p.name << ": macro " << m + 1 << " drives nothing";
  }
}

TEST(OrvoFactoryContent, SoundsAreDistinctDrumsAreOneShotsAndGenreSoundsNameTheirRole) {
  static const std::set<std::string_view> kRoles = {"bass", "lead", "pad", "keys", "pluck", "brass", "bell",
                                                   "drums", "fx", "texture", "drone", "arp", "vocal"};
  const auto& list = factory_presets();
  std::map<ParamMap, std::string_view> seen;
  // Turns true at the "huge" group and stays true for every preset after it, so the role rule
  // covers the groups that follow in list order. Moving a category across that point changes
  // whether it is checked.
  bool genre = false;
  for (const FactoryPreset& p : list) {
    ParamMap sound = p.params;
    // Level is ignored, so two presets that differ in loudness alone count as the same sound.
    sound.erase("level_db");
    // When the map already holds these values, emplace changes nothing and returns the earlier
    // entry, whose name goes into the message.
    const auto [it, fresh] = seen.emplace(sound, p.name);
    EXPECT_TRUE(fresh) << p.name << " sounds exactly like " << it->second;
    EXPECT_TRUE(p.description.ends_with(".")) << p.name;
    // Has to be an ASSERT, since front() is called on the tags below.
    ASSERT_FALSE(p.tags.empty()) << p.name;
    genre = genre || p.category == "huge";
    if (genre) {
      EXPECT_TRUE(kRoles.count(p.tags.front())) << p.name << ": first tag " << p.tags.front();
    }
    // A drum is one hit: it dies away while the key is still held.
    if (p.category == "drums" || p.tags.front() == "drums") {
      // The fallback of 1 means a drum has to store a sustain of 0 itself; leaving it out fails.
      EXPECT_EQ(param_or(p.params, "env1_sustain", 1.0), 0.0) << p.name;
    }
  }
}

// Searches a user might type; each must put a fitting sound first.
TEST(OrvoFactoryContent, WordSearchesFindFittingSounds) {
  struct Query { std::vector<std::string> words; std::string_view first; };
  const Query queries[] = {
      {{"glassy", "pluck"}, "Glass Pluck"},
      {{"warm", "pad"}, "Warm Pad"},
      {{"dark", "reese"}, "Dark Reese"},
      {{"punchy", "kick"}, "Kick Punch"},
      {{"talking", "bass"}, "Yoy Bass"},
      {{"tremolo", "strings"}, "Tremolo Strings"},
      {{"wobble"}, "Wobble"},
      {{"mellow", "horns"}, "Soft Horns"},
  };
  for (const Query& q : queries) {
    const auto ranked = orvo_rank_presets(q.words);
    ASSERT_FALSE(ranked.empty()) << q.words.front();
    // Only the top hit is fixed, so lower ranks may shift as presets are added.
    EXPECT_EQ(ranked.front()->name, q.first) << q.words.front();
  }
  const auto found = orvo_find_preset("glassy pluck");
  // Asks that the phrase resolves to one preset rather than to the other alternative; which preset
  // it is stays open.
  ASSERT_TRUE(std::holds_alternative<const FactoryPreset*>(found));
}

}  // namespace
}  // namespace hm
