/*
 * Checks that separators become single spaces and that only the first letter of each word is
 * raised.
 */
#include "engine/dsp/sampled/sfz/sfz_names.h"

#include <gtest/gtest.h>

namespace hm::sfz {
namespace {

TEST(SfzNames, TitleFromName) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"grand_piano-soft", "Grand Piano Soft"},
      {"Upright.Bass", "Upright Bass"},
      {"mySFZ", "MySFZ"},
      {"___", ""},
      {"", ""},
      {"SFZ_Upright", "SFZ Upright"},
      {"a.b", "A B"},
      {"rhodes", "Rhodes"},
      {"--a  b..", "A B"},
      {"straße_ß", "Straße SS"},
      {"ﬁddle", "FIddle"},
      {"élan", "Élan"},
      {"ᾳ", "ΑΙ"},
  };
  // Uppercasing may lengthen a word: a leading ß becomes SS, while the one inside straße stays.
  for (const auto& [name, title] : cases) EXPECT_EQ(title_from_name(name), title) << name;
}

}  // namespace
}  // namespace hm::sfz
