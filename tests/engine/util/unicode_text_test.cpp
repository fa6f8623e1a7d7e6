/*
 * Checks the UTF-8 text helpers: making ids, upper-casing, splitting into words, validating and
 * shortening text for echoing. Inputs mix ASCII, multi-byte characters and broken bytes, since
 * invalid UTF-8 must give a defined result and not stop the work.
 */
#include "engine/util/unicode_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace hm {
namespace {

// Each run of characters that are not kept becomes one dash, and none stays at either end: in
// "Café Piano" the é and the space together give a single dash. Text with nothing to keep gives an
// empty slug.
TEST(Slugify, MakesLowerCaseIdsWithSingleDashes) {
  struct Case {
    const char* text;
    const char* slug;
  } cases[] = {
      {"Grand Piano (Soft)", "grand-piano-soft"},
      {"  --Nylon_Guitar 3.1 ", "nylon-guitar-3-1"},
      {"", ""},
      {" \t\n ", ""},
      {"!!!", ""},
      {"\xD0\xB1\xD0\xB0\xD1\x80\xD0\xB0\xD0\xB1\xD0\xB0\xD0\xBD", ""},  // only Cyrillic letters
      {"Piano 2", "piano-2"},
      {"2 Pianos", "2-pianos"},
      {"a -- b", "a-b"},
      {"Caf\xC3\xA9 Piano", "caf-piano"},
      {"\xE2\x80\x83" "Boom Room\xE2\x80\x83", "boom-room"},  // em spaces trimmed as white space
      {"\xE2\x84\xAA" "ick", "kick"},                        // the Kelvin sign lower-cases to k
      {"bad\xFFname", "bad-name"},
  };
  for (const Case& c : cases) EXPECT_EQ(slugify(c.text), c.slug) << c.text;
}

// One character may become up to three, as ﬄ becomes FFL, so the result can be longer than the
// input. Only the first character changes; an invalid first byte stays and the letter after it is
// not raised in its place.
TEST(UpperFirstCharacter, UsesTheFullUpperCaseMapping) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"abc", "Abc"},
      {"éclair", "Éclair"},
      {"ßa", "SSa"},
      {"ﬁsh", "FIsh"},
      {"ﬄ", "FFL"},
      {"ŉ", "ʼN"},
      {"\u01F0", "J\u030C"},
      {"\u0390", "\u0399\u0308\u0301"},
      {"ᾀ", "ἈΙ"},
      {"ᾯ", "ὯΙ"},
      {"ῳ", "ΩΙ"},
      {"և", "ԵՒ"},
      {"\xFF" "a", "\xFF" "a"},
  };
  for (const auto& [text, upper] : cases) EXPECT_EQ(upper_first_character(text), upper) << text;
}

TEST(UpperCase, EveryCharacter) {
  EXPECT_EQ(to_upper_unicode("lo-fi stra\u00DFe \xFF\u1F80"), "LO-FI STRASSE \xFF\u1F08\u0399");
  EXPECT_EQ(to_upper_unicode(""), "");
}

TEST(UnicodeWords, SplitOnAnyWhiteSpace) {
  using V = std::vector<std::string_view>;
  // Besides ASCII blanks, the no-break space (C2 A0) and the ideographic space (E3 80 80) separate
  // words. The words are views, so the text they point into must outlive them.
  EXPECT_EQ(unicode_words("  ii-V \t royal\xC2\xA0road\xE3\x80\x80 "), (V{"ii-V", "royal", "road"}));
  EXPECT_EQ(unicode_words(" \xE2\x80\xA8 "), V{});
  EXPECT_EQ(unicode_words("caf\xC3\xA9"), V{"caf\xC3\xA9"});
}

TEST(Utf8, ValidityOfEveryByte) {
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_TRUE(is_valid_utf8("caf\xC3\xA9"));
  // E9 and C3 both announce a longer sequence, but the text ends before its continuation bytes.
  EXPECT_FALSE(is_valid_utf8("caf\xE9"));
  EXPECT_FALSE(is_valid_utf8("\xC3"));
}

// An echoed text keeps 80 characters, never cutting one in two; an invalid byte counts as one.
TEST(EchoedText, CutsAfterEightyCharacters) {
  // The ellipsis is added only when something was cut, and does not count towards the 80. In the
  // emoji case, 79 letters and one four-byte character fill the limit, so only the b is dropped.
  const std::string ellipsis = "\xE2\x80\xA6";
  auto times = [](std::string_view piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
  };
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {times("a", 80), times("a", 80)},
      {times("a", 81), times("a", 80) + ellipsis},
      {times("a", 120000), times("a", 80) + ellipsis},
      {times("\xC3\xA9", 80), times("\xC3\xA9", 80)},
      {times("\xC3\xA9", 81), times("\xC3\xA9", 80) + ellipsis},
      {times("a", 79) + "\xF0\x9F\x8E\xB9" + "b", times("a", 79) + "\xF0\x9F\x8E\xB9" + ellipsis},
      {times("\xFF", 81), times("\xFF", 80) + ellipsis},
  };
  for (const auto& [text, echoed] : cases) EXPECT_EQ(echoed_text(text), echoed) << text.substr(0, 100);
}

}  // namespace
}  // namespace hm
