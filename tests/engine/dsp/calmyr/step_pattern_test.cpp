// The step-pattern text, and the pattern kept in Calmyr's parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/dsp/calmyr/step_pattern.h"

namespace hm {
namespace {

// The pattern a text parses to, written back as text through the parameters.
std::string reformat(std::string_view text) {
  auto parsed = parse_step_pattern(text);
  if (!parsed.ok()) return "error: " + parsed.error;
  // The map starts empty, so the text that comes back can hold only what the writer stored.
  ParamMap params;
  write_step_pattern(params, *parsed.value);
  return format_step_pattern(params);
}

std::string not_a_step(const std::string& token) {
  return "error: '" + token +
         "' is not a step: a semitone number (0, 12, -5) or r for a rest, with ! accent, / glide, ~ tie";
}

TEST(StepPatternText, TokensMarksRestsAndNumbers) {
  // Marks may come in any order and repeat, but are written back as ! / ~. A rest keeps its tie.
  // Numbers are limited to -24..24, yet one that does not fit a 32-bit integer is refused:
  // 2147483647 becomes 24 and 2147483648 is an error.
  const std::pair<std::string, std::string> cases[] = {
      {"0 7 12", "0 7 12"},
      {"12!/ 12/! 12!!/ 12/!/!", "12!/ 12!/ 12!/ 12!/"},
      {"7~ r~ 0~!/", "7~ r~ 0!/~"},
      {"R _ - . r rest", "r r r r r r"},
      {"r5", not_a_step("r5")},
      {"REST", not_a_step("REST")},
      {"Rest", not_a_step("Rest")},
      {"+7 ++7 +-5", "7 7 -5"},
      {"30 -99 24 -24", "24 -24 24 -24"},
      {"2147483647 -2147483648", "24 -24"},
      {"99999999999", not_a_step("99999999999")},
      {"2147483648", not_a_step("2147483648")},
      {"!", not_a_step("!")},
      {"!12", not_a_step("!12")},
      {"1!2", not_a_step("1!2")},
      {"0,12", not_a_step("0,12")},
      {"--5", not_a_step("--5")},
      {"", "error: the pattern is empty"},
      {" \t\n ", "error: the pattern is empty"},
      {"  0   r  ", "0 r"},
  };
  for (const auto& [text, result] : cases) EXPECT_EQ(reformat(text), result) << "'" << text << "'";
}

TEST(StepPatternText, AtMostSixteenSteps) {
  // The text ends in a space, so whatever is appended becomes a seventeenth token of its own.
  std::string sixteen;
  for (int i = 0; i < 16; ++i) sixteen += std::to_string(i) + " ";
  ASSERT_TRUE(parse_step_pattern(sixteen).ok());
  EXPECT_EQ(parse_step_pattern(sixteen).value->size(), 16u);
  EXPECT_EQ(parse_step_pattern(sixteen + "0").error, "a pattern has at most 16 steps");
  EXPECT_EQ(parse_step_pattern(sixteen + "oops").error, "a pattern has at most 16 steps");  // never examined
  // Tokens are checked in order, so the bad first one is reported before the count is exceeded.
  // substr(7) cuts off "error: ", which reformat adds and the parser does not.
  EXPECT_EQ(parse_step_pattern("x " + sixteen + "0").error, not_a_step("x").substr(7));
}

TEST(StepPatternText, TokensSplitAtEveryWhiteSpaceCharacter) {
  // The characters from U+0085 on take two or three bytes in UTF-8, so a test of single bytes
  // would not find them.
  const char* spaces[] = {" ",        "\t",       "\n",       "\v",       "\f",       "\r",
                          "\u0085",   "\u00a0",   "\u1680",   "\u2000",   "\u2005",   "\u200a",
                          "\u2028",   "\u2029",   "\u202f",   "\u205f",   "\u3000"};
  for (const char* space : spaces) {
    // The doubled space before the r shows that a run of white space makes no empty token.
    const std::string text = std::string("1") + space + "2" + space + space + "r";
    EXPECT_EQ(reformat(text), "1 2 r") << text;
  }
  // Neither the zero-width space nor the byte-order mark is white space: they stay in the token.
  EXPECT_EQ(reformat("1\u200b2"), not_a_step("1\u200b2"));
  EXPECT_EQ(reformat("1\ufeff2"), not_a_step("1\ufeff2"));
}

TEST(StepPatternParams, WritingResetsTheStepsPastThePattern) {
  ParamMap params;
  // Each field of all 16 steps gets a value other than its default, so one the writer skips would
  // show.
  for (int n = 1; n <= 16; ++n) {
    const std::string step = "seq_s" + std::to_string(n);
    params[step + "_note"] = 5;
    params[step + "_on"] = 0;
    params[step + "_tie"] = params[step + "_accent"] = params[step + "_glide"] = 1;
  }
  write_step_pattern(params, *parse_step_pattern("0 7! 12").value);
  EXPECT_EQ(params.at("seq_length"), 3);
  EXPECT_EQ(params.at("seq_s2_note"), 7);
  EXPECT_EQ(params.at("seq_s2_accent"), 1);
  EXPECT_EQ(params.at("seq_s2_tie"), 0);
  // The default of a step is a sounding note 0, so `on` goes back to 1 while the other fields go
  // to 0.
  for (int n = 4; n <= 16; ++n) {
    const std::string step = "seq_s" + std::to_string(n);
    EXPECT_EQ(params.at(step + "_note"), 0) << n;
    EXPECT_EQ(params.at(step + "_on"), 1) << n;
    EXPECT_EQ(params.at(step + "_tie") + params.at(step + "_accent") + params.at(step + "_glide"), 0) << n;
  }
  // 16 steps x 5 fields, and the length.
  EXPECT_EQ(params.size(), 81u);
  // An empty pattern is stored with length 1, the shortest the parameters allow.
  write_step_pattern(params, {});
  EXPECT_EQ(params.at("seq_length"), 1);
}

TEST(StepPatternParams, LengthFromTheMap) {
  // The length is rounded first and then limited to 1..16, so 12.5 gives 13 and 40 gives 16.
  const std::pair<double, std::size_t> lengths[] = {{12.6, 13}, {12.5, 13}, {0, 1}, {-3, 1}, {40, 16}, {1, 1}};
  for (const auto& [stored, steps] : lengths) {
    const ParamMap params{{"seq_length", stored}};
    EXPECT_EQ(pattern_length(params), steps) << stored;
    EXPECT_EQ(read_step_pattern(params).size(), steps) << stored;
  }
  EXPECT_EQ(pattern_length({{"seq_length", std::nan("")}}), 1u);
  // Without a stored length all 16 default steps are read, whereas a stored 0 is limited to one.
  EXPECT_EQ(format_step_pattern({}), "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
  EXPECT_EQ(format_step_pattern({{"seq_length", 0}}), "0");
}

TEST(StepPatternParams, ReadingRoundsButDoesNotLimitNotes) {
  // The limit of 24 belongs to the text parser, so a stored 30 is read as it is. Halves round away
  // from zero: 2.5 to 3 and -2.5 to -3. Switches round too, so 0.4 is off and 0.6 on, which makes
  // step 5 a tied rest whose note 9 is not shown.
  const ParamMap params{{"seq_length", 5},     {"seq_s1_note", 30},     {"seq_s2_note", 2.5},
                        {"seq_s3_note", -2.5}, {"seq_s4_note", 1000},   {"seq_s5_on", 0.4},
                        {"seq_s5_tie", 0.6},   {"seq_s5_note", 9}};
  const StepPattern steps = read_step_pattern(params);
  EXPECT_EQ(steps[0].note, 30);
  EXPECT_EQ(steps[1].note, 3);
  EXPECT_EQ(steps[2].note, -3);
  EXPECT_EQ(steps[3].note, 127);  // saturated into 8 bits
  EXPECT_EQ(format_step_pattern(params), "30 3 -3 127 r~");
}

TEST(StepPatternParams, TextRoundTripKeepsThePattern) {
  ParamMap params{{"seq_length", 6}, {"seq_s2_on", 0},    {"seq_s2_note", 7},  {"seq_s3_accent", 1},
                  {"seq_s3_glide", 1}, {"seq_s4_tie", 1}, {"seq_s5_note", -12}, {"seq_s9_note", 4}};
  const std::string text = format_step_pattern(params);
  EXPECT_EQ(text, "0 r 0!/ 0~ -12 0");
  // Writing over a copy of the old values, not an empty map, shows that the leftovers in steps 2
  // and 9 are reset.
  ParamMap again = params;
  write_step_pattern(again, *parse_step_pattern(text).value);
  EXPECT_EQ(format_step_pattern(again), text);
  EXPECT_EQ(again.at("seq_length"), 6);
  EXPECT_EQ(again.at("seq_s2_note"), 0);  // a rest's note is not written
  EXPECT_EQ(again.at("seq_s9_note"), 0);  // past the length: back to the default
  StepPattern expected = read_step_pattern(params);
  // The note hidden under the rest is the one thing within the length that the text cannot carry.
  expected[1].note = 0;
  EXPECT_EQ(read_step_pattern(again), expected);
}

}  // namespace
}  // namespace hm
