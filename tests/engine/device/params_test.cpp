#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/device/params.h"

namespace hm {

TEST(EnumOptionLabel, TurnsOnePieceIntoItsLabel) {
  struct Case {
    std::string_view piece;
    std::string_view label;
  };
  const Case cases[] = {
      {"0 stereo (linked)", "stereo"},
      {"3 side only", "side only"},
      {"width 0 = mono", "mono"},
      {"1 = unchanged", "unchanged"},
      {"1 = 4 bars", "4 bars"},
      // A "+" belongs to the number; a lone sign, a negative or a 33-bit number is no number.
      {"+2 wide", "wide"},
      {"+ wide", "+ wide"},
      {"-1 the set's choice", "-1 the set's choice"},
      {"4294967295 last", "last"},
      {"4294967296 last", "4294967296 last"},
      {"007 bond", "bond"},
      // Without a blank the piece is its own label, up to " (" or " = ".
      {"bypass", "bypass"},
      {"a(b)", "a(b)"},
      {"", ""},
      // Only what follows the last " = " stays; then every leading "= " goes.
      {"a = b = c", "c"},
      {"1 = = = x", "x"},
      {"2 = = y (z)", "y"},
      {"1 x = y (z = w)", "y"},
      // No other trimming.
      {"1  two blanks", " two blanks"},
      {"5 tail ", "tail "},
  };
  for (const auto& c : cases) EXPECT_EQ(enum_option_label(c.piece), c.label) << '"' << c.piece << '"';
}

TEST(EnumOptionPieces, SplitsAtCommaBlank) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(enum_option_pieces("0 stereo (linked), 1 mid/side (each on its own), 2 mid only"),
            (V{"0 stereo (linked)", "1 mid/side (each on its own)", "2 mid only"}));
  EXPECT_EQ(enum_option_pieces("one"), (V{"one"}));
  EXPECT_EQ(enum_option_pieces("a,b, c, "), (V{"a,b", "c", ""}));
  EXPECT_EQ(enum_option_pieces(""), (V{""}));
}

TEST(DefaultParamMap, HoldsEveryRowSortedByName) {
  EXPECT_TRUE(default_param_map({}).empty());

  constexpr ParamSpec rows[] = {
      {"mix", "", "dry/wet", 0, 1, 0.5},
      {"attack_ms", "ms", "attack", 0.1, 200, 10},
      {"Zeta", "", "sorts byte-wise, before lower case", 0, 1, 1},
  };
  const ParamMap m = default_param_map(rows);
  ASSERT_EQ(m.size(), 3u);
  std::vector<std::string> order;
  for (const auto& [name, value] : m) order.push_back(name);
  EXPECT_EQ(order, (std::vector<std::string>{"Zeta", "attack_ms", "mix"}));
  EXPECT_EQ(m.at("mix"), 0.5);
  EXPECT_EQ(m.at("attack_ms"), 10);
}

TEST(ParamOr, FallsBackOnlyForMissingNames) {
  const ParamMap m{{"gain_db", -3.0}};
  EXPECT_EQ(param_or(m, "gain_db", 7.0), -3.0);
  EXPECT_EQ(param_or(m, "gain", 7.0), 7.0);
  EXPECT_EQ(param_or(m, "", 7.0), 7.0);
}

}  // namespace hm
