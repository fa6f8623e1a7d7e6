#pragma once
// The one number formatter for texts the system writes (JSON, state, value texts):
// shortest text that reads back to the same value at the value's own precision,
// with a plain exponent ("1e-7", not "1e-07"). Locale-independent.
#include <optional>
#include <string>
#include <string_view>

namespace hm {

std::string format_number(double v);
std::string format_number(float v);
// The same shortest text, never in exponent form ("0.0001", "120000000"); "-0" keeps its sign.
std::string format_plain(double v);
// Fixed number of decimals, locale-independent ("6.0" for 6 with 1 decimal).
std::string format_fixed(double v, int decimals);
// Reads a whole decimal number text (optionally signed, with exponent); "inf"/"nan" and
// overflowing texts such as "1e400" read as infinities. None when the text is not a number.
std::optional<double> parse_number(std::string_view text);
// [any-thread] The value of one hexadecimal digit of either case; -1 for any other character.
constexpr int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace hm
