/*
 * Checks three text lookups from tables of inputs: a parameter name to its row, free text to a
 * drum role, and free text to the note of a pad in a kit. A miss is an empty optional, which the
 * loops turn into -1 or an empty view so that hits and misses share one comparison. The kits are
 * built in memory by a small helper.
 */
#include "engine/dsp/druvon/pad_names.h"

#include <gtest/gtest.h>

namespace hm {
namespace {

TEST(PadParamIndex, NamesAndAliases) {
  struct Case {
    const char* text;
    int row;  // -1: none
  } cases[] = {
      {" GAIN ", 0}, {"LEVEL_DB", 0}, {"Comp_Ratio", 31}, {"q", 12},          {"mode", 9},
      {"comp", 31},  {"rr", 38},      {"vel", 14},        {"transient", 35}, {"ring", 36},
      {"level db", -1}, {"level-db", -1}, {"", -1},       {"decay", 7},      {"hit", 38},
  };
  for (const Case& c : cases) {
    const auto row = pad_param_index(c.text);
    EXPECT_EQ(row ? static_cast<int>(*row) : -1, c.row) << c.text;
  }
}

TEST(GuessDrumRole, NotesAbbreviationsAndLabels) {
  struct Case {
    const char* text;
    const char* role;  // "" for none
  } cases[] = {
      {"Hi-Hat", "hat"},     {"hi hat", "hat"},           {"HH", "hat"},     {"Closed Hat", "hat"},
      {"42", "hat"},         {"Open Hi-Hat", "open_hat"}, {"46", "open_hat"}, {"tom", "tom_low"},
      {"Floor Tom", "tom_low"}, {"Kick Drum", "kick"},    {"tambourine", ""}, {"54", ""},
      {"+035", "kick"},      {"300", ""},
  };
  for (const Case& c : cases) {
    const auto row = guess_drum_role(c.text);
    // The result is a row of drum_roles(), so comparing its id keeps the cases valid if the rows
    // are reordered.
    EXPECT_EQ(row ? drum_roles()[*row].id : std::string_view(), c.role) << c.text;
  }
}

KitManifest pads_kit(std::initializer_list<std::tuple<int, const char*, const char*>> pads) {
  KitManifest kit;
  for (const auto& [note, name, group] : pads) {
    PadDef p;
    p.note = static_cast<std::uint8_t>(note);
    p.name = name;
    p.group = group;
    kit.pads.push_back(p);
  }
  return kit;
}

TEST(FindPad, ReferencesInOrderOfSteps) {
  const KitManifest kit = pads_kit({{36, "Kick", "kick"}, {38, "Snare", "snare"}});
  // Notes 35 and 40 have no pad here yet land on 36 and 38, while 52 finds nothing. Blank text
  // gives 36.
  struct Case {
    const char* text;
    int note;
  } cases[] = {
      {"+36", 36}, {"036", 36}, {" 36 ", 36}, {"35", 36}, {"40", 38}, {"52", -1}, {"300", -1},
      {"-36", -1}, {"snare", 38}, {"", 36}, {"   ", 36},
  };
  for (const Case& c : cases) {
    const auto note = find_pad(kit, c.text);
    EXPECT_EQ(note ? static_cast<int>(*note) : -1, c.note) << c.text;
  }
  // 300 is too large for a MIDI note, so the text is matched as a pad name instead.
  EXPECT_EQ(find_pad(pads_kit({{36, "Kick", ""}, {44, "300", ""}}), "300"), 44);

  const KitManifest tops = pads_kit({{36, "Kick", ""}, {40, "snare_top", ""}, {50, "Rimmy", "hats"}});
  EXPECT_EQ(find_pad(tops, "Snare Top"), 40);
  EXPECT_EQ(find_pad(tops, "snare-top"), 40);
  EXPECT_EQ(find_pad(tops, "snare"), 40);  // no pad on 38: the first name holding it
  EXPECT_EQ(find_pad(tops, "hats"), 50);   // no pad on 42: the group
  // Now a pad sits on 42, and it wins over the pad on 50 whose group is "hats".
  EXPECT_EQ(find_pad(pads_kit({{42, "Closed", ""}, {50, "Rimmy", "hats"}}), "hats"), 42);
  EXPECT_FALSE(find_pad(KitManifest{}, ""));
}

}  // namespace
}  // namespace hm
