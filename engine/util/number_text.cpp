/*
 * Converts floating-point values to text and back with std::to_chars and std::from_chars. One
 * template writes the shortest form for both precisions and strips the exponent's padding. The
 * plain and fixed forms fall back to it for non-finite values and for results their buffer cannot
 * hold.
 */
#include "engine/util/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace hm {
namespace {

// std::to_chars writes "1e-07"; the system's texts use the shortest exponent.
std::string tidy_exponent(const char* first, const char* last) {
  std::string out(first, last);
  auto e = out.find('e');
  if (e == std::string::npos) return out;
  std::size_t i = e + 1;
  // For "1e+20" the plus goes and i stays on the first digit; for "1e-07" i steps past the minus,
  // and leading zeros then go, but never the last digit.
  if (i < out.size() && out[i] == '+') out.erase(i, 1);
  if (i < out.size() && out[i] == '-') ++i;
  while (i + 1 < out.size() && out[i] == '0') out.erase(i, 1);
  return out;
}

// F stays the caller's own type, since widening 0.1f to double would print 0.10000000149011612.
template <class F>
std::string format_shortest(F v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return tidy_exponent(buf, r.ptr);
}

}  // namespace

std::string format_number(double v) { return format_shortest(v); }
std::string format_number(float v) { return format_shortest(v); }

std::string format_plain(double v) {
  if (!std::isfinite(v)) return format_number(v);
  char buf[512];  // the widest double written out in full is 309 digits before the point
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (r.ec != std::errc{}) return format_number(v);
  return std::string(buf, r.ptr);
}

std::string format_fixed(double v, int decimals) {
  if (!std::isfinite(v)) return format_number(v);
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (r.ec != std::errc{}) return format_number(v);
  return std::string(buf, r.ptr);
}

std::optional<double> parse_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string_view t = text;
  bool neg = false;
  if (t.front() == '+' || t.front() == '-') {
    neg = t.front() == '-';
    t.remove_prefix(1);
  }
  // from_chars accepts a minus of its own, so without this test "+-5" would read as -5.
  if (t.empty() || t.front() == '+' || t.front() == '-') return std::nullopt;
  double v = 0.0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ptr != t.data() + t.size()) return std::nullopt;
  if (r.ec == std::errc::result_out_of_range) {
    // from_chars leaves v untouched on overflow and underflow: tell them apart by the exponent.
    auto e = t.find_first_of("eE");
    bool tiny = e != std::string_view::npos && e + 1 < t.size() && t[e + 1] == '-';
    v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (r.ec != std::errc{}) {
    return std::nullopt;
  }
  // Negating last also signs the limits: "-1e400" gives minus infinity and "-0" gives -0.0.
  return neg ? -v : v;
}

}  // namespace hm
