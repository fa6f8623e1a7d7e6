/*
 * Checks which row of the scale table a piece of free text names, if it names one.
 */
#include "engine/dsp/tune/scale_name.h"

#include <gtest/gtest.h>

#include "engine/dsp/tune/scales.h"

namespace hm {
namespace {

TEST(IsScaleName, IdsSynonymsCaseBlanksAndHyphens) {
  struct Case {
    std::string_view text;
    int want;  // -1: not a scale
  };
  // Case is ignored and blanks at the ends are dropped, including tabs and the two Unicode spaces.
  // Inside a name a single space or hyphen stands for the underscore of the id, but a double space
  // or a tab matches nothing.
  const Case cases[] = {
      {"  Harmonic Minor ", 11}, {"Natural-Minor", 1},     {"Major Pentatonic", 8},
      {"pentatonic", 8},         {"Minor Blues", 10},      {"IONIAN", 0},
      {"\tharmonic_minor\t", 11}, {"Custom", 13},          {"pentatonic-minor", 9},
      {"aeolian", 1},            {"\xC2\xA0major\xE3\x80\x80", 0},  // no-break, ideographic
      {"harmonic  minor", -1},   {"harmonic\tminor", -1},  {"", -1},
      {" \n ", -1},              {"maj", -1},              {"harmonic_minor_", -1},
  };
  for (const Case& c : cases) {
    const auto got = is_scale_name(c.text);
    if (c.want < 0)
      EXPECT_FALSE(got) << "'" << c.text << "'";
    else
      EXPECT_EQ(got, std::optional<std::size_t>(c.want)) << "'" << c.text << "'";
  }
  // Every row's own id names it.
  for (std::size_t i = 0; i < tune::SCALES.size(); ++i) EXPECT_EQ(is_scale_name(tune::SCALES[i].id), i);
}

}  // namespace
}  // namespace hm
