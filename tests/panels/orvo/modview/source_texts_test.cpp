// Source words and colours, the chip strip's grid, macro captions and the text fingerprint.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/dsp/orvo/mod/mod_targets.h"
#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/patch/mod_text.h"
#include "panels/orvo/modview/source_chips.h"
#include "panels/orvo/modview/source_texts.h"
#include "panels/orvo/modview/text_fingerprint.h"

namespace hm {
namespace {

// These tests draw nothing and share no state: each calls plain functions and compares the results
// with fixed values. The fingerprint test pins exact 64-bit keys, so a change to the hashing shows
// even when equal texts still agree. In the macro test the routes pile up in one map, so each
// expectation depends on the route calls before it.
TEST(TextFingerprint, GivesTheKnownKeysAndReadsOnlyTheEnds) {
  EXPECT_EQ(text_fingerprint(std::string("abc")), 0xd909eb49ef87ebabULL);
  EXPECT_EQ(text_fingerprint(std::string()), 0xf9003207cf9e4d4cULL);
  EXPECT_EQ(text_fingerprint(std::nullopt), 0xd1fba762150c532cULL);
  // b, c and d are copied from a before the edits below, so each differs from it in one respect
  // only: b in the middle, c in the last character, d in length.
  std::string a(2000, 'x'), b = a, c = a, d = a + "x";
  b[1000] = 'y';
  c[1999] = 'y';
  EXPECT_EQ(text_fingerprint(a), text_fingerprint(b));  // the middle is never read
  EXPECT_NE(text_fingerprint(a), text_fingerprint(c));
  EXPECT_NE(text_fingerprint(a), text_fingerprint(d));  // the length is
  // Longer texts keep the values the OpenSSL-backed fingerprint gave: both ends, and ends that overlap.
  std::string alphabet(1500, ' '), t600(600, 'q');
  // The two ends differ here, unlike in a run of one letter: the text starts at 'a' and stops at
  // 'r', as 1499 % 26 is 17.
  for (std::size_t i = 0; i < alphabet.size(); ++i) alphabet[i] = static_cast<char>('a' + i % 26);
  t600.front() = 'A';
  t600.back() = 'Z';
  EXPECT_EQ(text_fingerprint(alphabet), 0x9c7645d9326ba885ULL);
  EXPECT_EQ(text_fingerprint(t600), 0x18c895a7486ade5aULL);
}

TEST(OrvoSourceLabel, NamesEverySourceAndFallsBackToTheLastName) {
  // 40 lies past the named sources and gets a raw name, not a caption.
  const std::pair<std::size_t, std::string_view> cases[] = {
      {0, "none"},      {1, "AMP ENV"},    {3, "ENV 3"},  {5, "LFO 1"},   {8, "LFO 4"},  {9, "VELOCITY"},
      {10, "KEY"},      {11, "TOUCH"},     {12, "WHEEL"}, {13, "BEND"},   {14, "RANDOM"}, {15, "MACRO 1"},
      {18, "MACRO 4"},  {19, "CHAOS"},     {20, "FOLLOW"}, {21, "PRESSURE"}, {22, "SLIDE"}, {40, "note_slide"}};
  for (const auto& [source, label] : cases) EXPECT_EQ(orvo_source_label(source), label) << source;
}

TEST(OrvoChipGrid, SpreadsTheChipsEvenlyOverTheRows) {
  const ChipGrid seven = orvo_chip_grid(300.0f, 7);
  EXPECT_EQ(seven.columns, 4u);
  EXPECT_EQ(seven.rows, 2u);
  // Four chips of 71.25 take 285 of the 300, leaving three gaps of 5.
  EXPECT_FLOAT_EQ(seven.chip_width, 71.25f);
  const ChipGrid five = orvo_chip_grid(300.0f, 5);
  // Rows of three and two, rather than four and a lone chip.
  EXPECT_EQ(five.columns, 3u);
  EXPECT_EQ(five.rows, 2u);
  const ChipGrid narrow = orvo_chip_grid(20.0f, 3);
  EXPECT_EQ(narrow.columns, 1u);
  EXPECT_EQ(narrow.rows, 3u);
  // With no chips the column count stays at 1, so it can still be divided by.
  EXPECT_EQ(orvo_chip_grid(300.0f, 0).columns, 1u);
}

// Slot `slot` routed from `source` to the parameter `dst`.
void route(ParamMap& map, std::size_t slot, std::size_t source, std::string_view dst) {
  // A slot takes four consecutive rows, so slot 3 starts 12 rows after the first; the fourth row
  // is left unset here.
  const std::size_t first = kOrvoModFirstRow + 4 * slot;
  map[std::string(OrvoParamTable[first].name)] = static_cast<double>(source);
  // The value stored is a destination number, not a parameter row. Both lookups are dereferenced
  // unchecked, so dst must name a parameter that can be modulated.
  map[std::string(OrvoParamTable[first + 1].name)] = static_cast<double>(*orvo_destination_of_row(*orvo_param_index(dst)));
  map[std::string(OrvoParamTable[first + 2].name)] = 0.5;
}

TEST(OrvoMacroTargetsText, ListsTwoDistinctTargetsInSlotOrder) {
  ParamMap map;
  EXPECT_EQ(orvo_macro_targets_text(map, 0), "");
  route(map, 0, 15, "filter1_cutoff");
  EXPECT_EQ(orvo_macro_targets_text(map, 0), "cutoff");
  route(map, 3, 15, "filter2_cutoff");  // the same caption from a second slot
  EXPECT_EQ(orvo_macro_targets_text(map, 0), "cutoff");
  route(map, 5, 15, "fx_reverb_mix");
  route(map, 6, 15, "osc1_pos");
  // osc1_pos in slot 6 would be a third caption, "wave", and is left out.
  EXPECT_EQ(orvo_macro_targets_text(map, 0), "cutoff + reverb");
  // Macros count from 0 and their sources from 15, so source 16 is macro 1.
  route(map, 7, 16, "osc1_pos");
  EXPECT_EQ(orvo_macro_targets_text(map, 1), "wave");
  EXPECT_EQ(orvo_macro_targets_text(map, 2), "");
  EXPECT_EQ(orvo_macro_caption(map, 0, 200.0f), "CUTOFF + REVERB");
  EXPECT_EQ(orvo_macro_caption(map, 0, 33.0f), "CUTOF");  // floor(33 / 6.6) characters
  // A macro without targets shows its own number, counted from 1.
  EXPECT_EQ(orvo_macro_caption(map, 2, 200.0f), "MACRO 3");
}

}  // namespace
}  // namespace hm
