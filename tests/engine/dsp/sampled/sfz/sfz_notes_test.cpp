/*
 * Checks both directions between note names and numbers, with C4 as 60, so a name's number is 12 *
 * (octave + 1) plus its step.
 */
#include "engine/dsp/sampled/sfz/sfz_notes.h"

#include <gtest/gtest.h>

namespace hm::sfz {
namespace {

TEST(SfzNotes, ParsesNumbersAndNames) {
  const std::pair<std::string_view, std::optional<std::int32_t>> cases[] = {
      {"c4", 60},       {"  C4 ", 60},     {"a0", 21},        {"c#4", 61},
      {"db4", 61},      {"bb3", 58},       {"c-1", 0},        {"60", 60},
      {"+61", 61},      {"-5", -5},        {"C\u266F4", 61},  {"D\u266D4", 61},
      {"B#3", 60},      {"Cb4", 59},       {"c 4", 60},       {"G9", 127},
      {"c", {}},        {"c#", {}},        {"Bb", {}},        {"60.5", {}},
      {"h4", {}},       {"", {}},          {"  ", {}},        {"CB4", {}},
      {"c##4", {}},     {"+-3", {}},       {"c4.5", {}},
      // Hostile octaves saturate instead of wrapping.
      {"c2147483647", 2147483647},         {"c-2147483648", -2147483647 - 1},
  };
  // Accidentals may cross the octave: B#3 is 48 + 11 + 1 = 60. The note letter may have either
  // case, but a flat is a small b only, so CB4 gives nothing.
  for (const auto& [value, note] : cases) EXPECT_EQ(parse_sfz_note(value), note) << value;
}

TEST(SfzNotes, NamesUseSharpsAndOctavesFromMinusOne) {
  const std::pair<int, std::string_view> cases[] = {
      {60, "C4"}, {61, "C#4"}, {21, "A0"}, {0, "C-1"}, {127, "G9"}, {36, "C2"}, {20, "G#0"}};
  for (const auto& [n, name] : cases) EXPECT_EQ(note_name(n), name) << n;
}

}  // namespace
}  // namespace hm::sfz
