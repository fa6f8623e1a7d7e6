/*
 * Checks the numeric helpers, the number-to-text conversions and the strict JSON reader with fixed
 * inputs and expected results. The cases gather where plain C++ arithmetic or casts would go
 * wrong: NaN, infinities, values outside the target type, subnormals and limits hit exactly or
 * missed by one. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/util/json_strict.h"
#include "engine/util/number_text.h"
#include "engine/util/numerics.h"

namespace hm {

TEST(Numerics, RoundingSaturationAndNanRules) {
  EXPECT_EQ(round_half_away(2.5), 3.0);
  EXPECT_EQ(round_half_away(-2.5), -3.0);
  // This is the largest double below 0.5. Adding 0.5 to it rounds up to exactly 1.0, so rounding
  // by floor(x + 0.5) would give 1 here instead of 0.
  EXPECT_EQ(round_half_away(0.49999999999999994), 0.0);
  EXPECT_EQ(nan_max(std::nan(""), 2.0), 2.0);
  EXPECT_EQ(nan_min(1.0, std::nan("")), 1.0);
  EXPECT_EQ(nan_max(2.0f, std::nanf("")), 2.0f);
  EXPECT_EQ(nan_min(std::nanf(""), -1.0f), -1.0f);
  EXPECT_TRUE(std::isnan(nan_max(std::nan(""), std::nan(""))));
  EXPECT_EQ(nan_max(-3.0, 4.0), 4.0);
  EXPECT_EQ(nan_min(-3.0f, 4.0f), -3.0f);
  // A plain cast of a negative, too large or NaN float to an integer type is undefined behaviour.
  // Here the first two stop at the nearest limit and NaN becomes 0.
  EXPECT_EQ((saturating_cast<std::uint32_t>(-5.0f)), 0u);
  EXPECT_EQ((saturating_cast<std::uint32_t>(1e20f)), 0xFFFFFFFFu);
  EXPECT_EQ((saturating_cast<int>(std::nan(""))), 0);
  EXPECT_EQ((round_to<int>(-1.5)), -2);
  // 1e-40f is below the smallest normal f32 (about 1.18e-38) and becomes zero; 1e-30f is small but
  // normal and must come back unchanged.
  EXPECT_EQ(flush_denormal(1e-40f), 0.0f);
  EXPECT_EQ(flush_denormal(1e-30f), 1e-30f);
  EXPECT_FLOAT_EQ(amplitude_to_db(0.1f, 1e-7f), -20.0f);
  // The second argument is the lowest amplitude used: 20 * log10(1e-7) = -140, so silence gives a
  // finite level. The floor must not swallow NaN, which still comes out as NaN.
  EXPECT_FLOAT_EQ(amplitude_to_db(0.0f, 1e-7f), -140.0f);  // floored
  EXPECT_TRUE(std::isnan(amplitude_to_db(std::nanf(""), 1e-7f)));
}

// Over runs that end mid-lane and hold NaNs: the same as folding nan_max / nan_min one by one.
TEST(Numerics, ExtremeOfARunIgnoresNans) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  float v[21];
  // NaNs land at 2, 7, 12 and 17, so the runs of 3, 8 and 13 end on one. The other values stay
  // within -5 to 5.
  for (int i = 0; i < 21; ++i) v[i] = (i % 5 == 2) ? nan : static_cast<float>((i * 7) % 11) - 5.0f;
  for (std::size_t n : {0u, 3u, 8u, 13u, 21u}) {
    // Both starts lie outside the values' range, so the first number replaces them; the empty run
    // must return them untouched.
    float most = -100.0f, least = 100.0f;
    for (std::size_t i = 0; i < n; ++i) {
      most = nan_max(most, v[i]);
      least = nan_min(least, v[i]);
    }
    EXPECT_EQ(nan_max_of(v, n, -100.0f), most) << n;
    EXPECT_EQ(nan_min_of(v, n, 100.0f), least) << n;
  }
  EXPECT_EQ(nan_max_of(v, 21, 9.0f), 9.0f);  // the start value counts
  const float only_nan[3] = {nan, nan, nan};
  EXPECT_EQ(nan_max_of(only_nan, 3, 0.5f), 0.5f);
}

TEST(Numerics, FractionalReadsTempoGuardAndTinyValues) {
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(floor_to<std::int64_t>(-0.5), -1);
  EXPECT_EQ(floor_to<std::int64_t>(2.999), 2);
  EXPECT_EQ(floor_to<std::int64_t>(kNan), 0);
  // 1e12 is above the int32 maximum, so the result stops there instead of wrapping.
  EXPECT_EQ(floor_to<std::int32_t>(1e12), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(floor_to<std::int32_t>(-kInf), std::numeric_limits<std::int32_t>::min());
  // Unsigned 0 - 1 would wrap to 0xFFFFFFFF; the result stays at 0.
  EXPECT_EQ(saturating_sub<std::uint32_t>(0u, 1u), 0u);
  EXPECT_EQ(saturating_sub<std::uint32_t>(5u, 1u), 4u);
  for (double bad : {0.0, -10.0, kNan, kInf, -kInf}) EXPECT_EQ(usable_tempo(bad), 120.0) << bad;
  EXPECT_EQ(usable_tempo(87.5), 87.5);
  EXPECT_EQ(flush_tiny(4e-323), 0.0);
  // Unlike flush_denormal, this also clears normal values: -1e-31 is no subnormal yet becomes
  // zero, while 1e-29 is kept.
  EXPECT_EQ(flush_tiny(-1e-31), 0.0);
  EXPECT_EQ(flush_tiny(1e-29), 1e-29);
  EXPECT_EQ(flush_tiny(1e-31f), 0.0f);
}

TEST(NumberText, ShortestRoundTripAtOwnPrecision) {
  struct Case { double v; const char* text; } cases[] = {
      {6.0, "6"}, {0.1, "0.1"}, {1e-7, "1e-7"}, {1e21, "1e21"}, {-0.5, "-0.5"}, {1e300, "1e300"}};
  for (const auto& c : cases) EXPECT_EQ(format_number(c.v), c.text) << c.v;
  EXPECT_EQ(format_number(0.1f), "0.1");  // f32 as f32, not 0.10000000149011612
  EXPECT_EQ(format_fixed(6.0, 1), "6.0");
}

TEST(NumberText, PlainNeverWritesAnExponent) {
  struct Case { double v; const char* text; } cases[] = {
      {6.0, "6"}, {1e-7, "0.0000001"}, {1.2e8, "120000000"}, {-0.0, "-0"}, {7.000000000000001, "7.000000000000001"},
      {-2000, "-2000"}, {std::numeric_limits<double>::infinity(), "inf"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"}};
  for (const auto& c : cases) EXPECT_EQ(format_plain(c.v), c.text) << c.v;
  // A 1 and 300 more digits make 301 characters. The smallest double needs "0.", 323 zeros and a
  // 5, which makes 326.
  EXPECT_EQ(format_plain(1e300).size(), 301u);
  EXPECT_EQ(format_plain(5e-324).size(), 326u);
}

TEST(NumberText, HexDigits) {
  EXPECT_EQ(hex_digit_value('0'), 0);
  EXPECT_EQ(hex_digit_value('a'), 10);
  EXPECT_EQ(hex_digit_value('F'), 15);
  // Most of these sit directly beside the ranges 0-9, A-F and a-f, to catch bounds that are off by
  // one. '\xC3' is negative where char is signed, so it must not be used as a table index
  // unconverted.
  for (char c : {'g', 'G', '/', ':', '@', '`', ' ', '\xC3'}) EXPECT_EQ(hex_digit_value(c), -1) << c;
}

TEST(NumberText, ParsingIsStrictAndReadsOverflowAsInfinity) {
  EXPECT_EQ(parse_number("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(parse_number("-1e400"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(parse_number("1e-400"), 0.0);
  EXPECT_EQ(parse_number("+2.5"), 2.5);
  EXPECT_FALSE(parse_number(""));
  EXPECT_FALSE(parse_number("6 dB"));
  EXPECT_FALSE(parse_number("--1"));
  EXPECT_FALSE(parse_number("+"));
}

TEST(JsonStrict, RefusesDuplicateKeysAndDeepNesting) {
  // Keys are compared within one object only, so the inner "a" does not clash with the outer one.
  EXPECT_TRUE(read_json_strict(R"({"a":1,"b":{"a":2}})").ok());
  EXPECT_EQ(read_json_strict(R"({"a":1,"a":2})").error, "duplicate key 'a'");
  EXPECT_EQ(read_json_strict(R"({"x":{"a":1,"a":1}})").error, "duplicate key 'a'");
  // One level over the limit of 64; the same text with 64 brackets is accepted below.
  std::string deep(65, '[');
  deep += std::string(65, ']');
  EXPECT_EQ(read_json_strict(deep).error, "nesting deeper than 64 levels");
  std::string ok(64, '[');
  ok += std::string(64, ']');
  EXPECT_TRUE(read_json_strict(ok).ok());
  EXPECT_FALSE(read_json_strict("{").ok());
}

}  // namespace hm
