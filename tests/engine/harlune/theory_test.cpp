#include "engine/harlune/theory.h"

#include <gtest/gtest.h>

namespace hm {
namespace {

TEST(NoteNameToPitchClass, NaturalsSharpsAndFlatsInAnyCase) {
  struct Case {
    std::string_view text;
    int want;  // -1: none
  };
  const Case cases[] = {
      {"C", 0},       {"d", 2},      {"E", 4},      {"F", 5},    {"g", 7},     {"A", 9},
      {"B", 11},      {"C#", 1},     {"c#", 1},     {"D#", 3},   {"F#", 6},    {"G#", 8},
      {"A#", 10},     {"Db", 1},     {"DB", 1},     {"eb", 3},   {"Gb", 6},    {"ab", 8},
      {"  bb \t", 10}, {"\xC2\xA0" "F#\xE3\x80\x80", 6},  // no-break and ideographic spaces
      {"E#", -1},     {"B#", -1},    {"Cb", -1},    {"Fb", -1},  {"C##", -1},  {"Dbb", -1},
      {"C\xE2\x99\xAF", -1},  {"B\xE2\x99\xAD", -1},  // the sharp and flat signs
      {"", -1},       {"   ", -1},   {"H", -1},     {"C 4", -1}, {"#", -1},    {"C4", -1},
  };
  for (const Case& c : cases) {
    const auto got = note_name_to_pitch_class(c.text);
    if (c.want < 0)
      EXPECT_FALSE(got) << "'" << c.text << "'";
    else
      EXPECT_EQ(got, std::optional<std::uint8_t>(static_cast<std::uint8_t>(c.want))) << "'" << c.text << "'";
  }
}

}  // namespace
}  // namespace hm
