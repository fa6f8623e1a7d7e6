/*
 * Turns parameter values into display text and reads typed text back into values. Both directions
 * look up the same parameter record and use its kind and unit. Reading tries words and labels
 * first, then a leading number with an optional scaling suffix. Numbers pass through
 * sanitize_param_value in either direction, while a matched word or label gives its value
 * directly.
 */
#include "clap-plugins/value_text.h"

#include <cmath>
#include <cstring>

#include "engine/util/number_text.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace {

std::string whole(double v) { return format_fixed(v + 0.0, 0); }  // + 0.0 turns -0 into 0

std::string continuous_text(double v, std::string_view unit) {
  if (unit.empty()) return format_fixed(v, 3);
  if (unit == "%") return format_fixed(v, 0) + "%";
  if (unit == "s") return format_fixed(v, 2) + " s";
  if (unit == "dB") return format_fixed(v, 1) + " dB";
  // The magnitude picks the unit, so negative values switch too: 250 gives "250.0 ms" and 1500
  // gives "1.50 s".
  if (unit == "ms")
    return std::fabs(v) < 1000.0 ? format_fixed(v, 1) + " ms" : format_fixed(v / 1000.0, 2) + " s";
  if (unit == "Hz")
    return std::fabs(v) < 1000.0 ? format_fixed(v, 1) + " Hz"
                                 : format_fixed(v / 1000.0, 2) + " kHz";
  if (unit == ":1") return format_fixed(v, 1) + ":1";
  if (unit == "st") return (v >= 0.0 ? "+" : "") + format_fixed(v, 2) + " st";
  return format_fixed(v, 2) + " " + std::string(unit);
}

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// Decimal number: optional sign, digits with an optional fraction (at least one digit in all),
// optional exponent with at least one digit.
bool is_decimal(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  // Digits on both sides of the point share one count, so "5." and ".5" pass while "." fails.
  std::size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++exp;
    if (exp == 0) return false;
  }
  // Anything left over rejects the text: "1-2" stops at the minus, at position 1 of 3.
  return i == t.size();
}

}  // namespace

std::string param_value_text(const DeviceParamList& list, std::size_t index, double value) {
  const HostParam& p = list.records[index];
  const double v = sanitize_param_value(list, index, value);
  switch (p.kind) {
    case ParamKind::Bool:
      return v >= 0.5 ? "On" : "Off";
    case ParamKind::Enum:
      if (p.enum_labels) {
        // Labels count from the minimum: with min 1, value 3 shows the label at index 2. The clamp
        // keeps the cast to an unsigned index from seeing a negative, and a position past the last
        // label falls back to the plain number.
        const double at = std::max(0.0, v - p.min);
        if (at < static_cast<double>(p.enum_labels->size()))
          return (*p.enum_labels)[static_cast<std::size_t>(at)];
      }
      return whole(v);
    case ParamKind::Stepped:
      if (p.unit.empty() || p.unit == "band") return whole(v);
      return whole(v) + " " + std::string(p.unit);
    case ParamKind::Continuous:
      break;
  }
  return continuous_text(v, p.unit);
}

std::optional<double> param_text_value(const DeviceParamList& list, std::size_t index,
                                       std::string_view text) {
  const HostParam& p = list.records[index];
  const std::string_view trimmed = trim_unicode(text);
  const std::string lower = to_lower_unicode(trimmed);

  // Text that matches none of these words goes on to the number reading below.
  if (p.kind == ParamKind::Bool) {
    for (std::string_view on : {"on", "yes", "true", "1"})
      if (lower == on) return 1.0;
    for (std::string_view off : {"off", "no", "false", "0"})
      if (lower == off) return 0.0;
  }
  // Labels come before numbers, so a label that starts with a digit is matched whole rather than
  // read as its leading number.
  if (p.kind == ParamKind::Enum && p.enum_labels) {
    const auto& labels = *p.enum_labels;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      // A label "mid only" can also be typed as "mid_only".
      std::string underscored = labels[i];
      for (char& c : underscored)
        if (c == ' ') c = '_';
      if (equals_ignoring_ascii_case(labels[i], trimmed) ||
          equals_ignoring_ascii_case(underscored, trimmed))
        return p.min + static_cast<double>(i);
    }
  }

  std::size_t n = 0;
  while (n < trimmed.size() && is_number_char(trimmed[n])) ++n;
  const std::string_view prefix = trimmed.substr(0, n);
  // Text without a leading number gives an empty prefix, which fails here for want of a digit.
  if (!is_decimal(prefix)) return std::nullopt;
  std::optional<double> number = parse_number(prefix);
  if (!number) return std::nullopt;
  // The prefix is ASCII, so it has the same length in the lower-case copy.
  const std::string_view suffix = trim_unicode(std::string_view(lower).substr(n));
  double v = *number;
  // The number is brought to the parameter's own unit before its limits apply: "2.5 kHz" becomes
  // 2500 for a Hz parameter, and "1.5 s" becomes 1500 for an ms one.
  if (p.unit == "Hz" && suffix.size() >= 3 && suffix.substr(0, 3) == "khz") v *= 1000.0;
  if (p.unit == "ms" && suffix == "s") v *= 1000.0;
  return sanitize_param_value(list, index, v);
}

}  // namespace hm
