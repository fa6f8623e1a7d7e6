#include <gtest/gtest.h>

#include <optional>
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
  // A comma that explains an option inside its parenthesis does not split it.
  EXPECT_EQ(enum_option_pieces("0 tempo (the shape, on the beat), 1 side (a (b, c) d), 2 x) y, z"),
            (V{"0 tempo (the shape, on the beat)", "1 side (a (b, c) d)", "2 x) y", "z"}));
}

TEST(EnumOptionLabels, ReadsOneLabelPerValueOrNone) {
  using Labels = std::optional<std::vector<std::string>>;
  struct Case {
    const char* help;
    double min, max;
    Labels expected;
  };
  const Case cases[] = {
      {"0 stereo (linked), 1 mid/side (each on its own), 2 mid only, 3 side only; settable by name",
       0, 3, Labels({"stereo", "mid/side", "mid only", "side only"})},
      {"mode, 0 soft, 1 hard", 0, 1, Labels({"soft", "hard"})},
      {"0 a, 2 b", 0, 1, std::nullopt},          // numbering skips an index
      {"0 a, 1 b, 2 c", 0, 1, std::nullopt},     // more labels than values
      {"0 a, 1 ", 0, 1, std::nullopt},           // an empty label abandons the list
      {"0 a", 0, 0, std::nullopt},               // at least two values
      {"0 a, 1 b", 0, 65, std::nullopt},         // at most 65 values
      {"0 a, 1 b, 2 c", 0, 2.5, std::nullopt},   // 2.5 rounds to 3: four labels needed
      {"0 a, 1 b", 0, 1.4, Labels({"a", "b"})},
      {"0 a, 99999999999999999999 b, 1 c", 0, 1, std::nullopt},
      // The range need not start at 0; numbers name values in any order, signed or not.
      {"1 a, 2 b", 1, 2, Labels({"a", "b"})},
      {"bass: 0 off, 1 low, -1 auto", -1, 1, Labels({"auto", "off", "low"})},
      {"-1 below, 0 level, +1 above", -1, 1, Labels({"below", "level", "above"})},
      {"0 a, 1 b, 1 c", 0, 2, std::nullopt},     // a value named twice
      {"0 a, b", 0, 1, std::nullopt},            // an unnumbered piece after a numbered one
      // A lead ends in ": "; the options end at the next ": ", "; " or ". " outside parentheses.
      {"cycle length: 1 = 4 bars, 2 = 1/2t", 1, 2, Labels({"4 bars", "1/2t"})},
      {"0 keys, 1 pads: 16 pads from C1, colour 1-5", 0, 1, Labels({"keys", "pads"})},
      {"0 live: no latency, for tracking. 1 mix: look-ahead", 0, 1, std::nullopt},
      {"0: off; 1 = on", 0, 1, std::nullopt},
      {"0 = 2x, 1 = 4x (cleaner top end on hard modes, more CPU)", 0, 1, Labels({"2x", "4x"})},
      {"when: 0 now (a: b; c. d), 1 later", 0, 1, Labels({"now", "later"})},
      // Without numbers the pieces name the values in order.
      {"synth wave: saw, square, pulse (narrow, reedy), super", 0, 3,
       Labels({"saw", "square", "pulse", "super"})},
      {"stacked: unison, octave. Built from the key", 0, 1, Labels({"unison", "octave"})},
      {"root of the scale, C = 0", 0, 11, std::nullopt},
      {"no colon here, second", 0, 1, Labels({"no colon here", "second"})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(enum_option_labels(c.help, c.min, c.max), c.expected) << c.help;
  }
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
