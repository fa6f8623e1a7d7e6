/*
 * Turns parameter values into text and maps them to and from knob positions. format_unit_value
 * picks a kind from the unit string and hands over to format_value, which leaves frequencies to
 * format_hz. value_step uses the same magnitude bands as the Hz and ms texts, so those must change
 * together. Each to_norm variant has to branch on the same conditions as its from_norm partner, or
 * a knob would jump when its value is read back.
 */
#include "panels/widgets/value_format.h"

#include <algorithm>
#include <cmath>

#include "engine/util/number_text.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

// A plus sign before positive values and zero, the minus sign of the number otherwise.
std::string signed_fixed(double v, int decimals) {
  std::string text = format_fixed(v, decimals);
  return v >= 0.0 ? "+" + text : text;
}

// Within 1e-6 of a whole number; the whole number when so.
std::optional<long long> whole(double v) {
  const double n = std::round(v);
  // The negated test also turns down NaN, which is what an infinite v leaves in the difference;
  // format_beats meets that case with 0 beats.
  if (!(std::fabs(v - n) <= 1e-6)) return std::nullopt;
  return saturating_cast<long long>(n);
}

double clamp_value(const ParamSpec& s, double v) { return clamp_to(v, s.min, s.max); }
double clamp_position(double p) { return clamp_to(p, 0.0, 1.0); }
// On a range of 20 to 20000 the value 200 sits at log(10) / log(1000) = 1/3. Needs a minimum above
// 0, which the callers test first.
double log_position(const ParamSpec& s, double v) { return std::log(v / s.min) / std::log(s.max / s.min); }
double log_value(const ParamSpec& s, double p) { return s.min * std::pow(s.max / s.min, p); }
// The floor keeps a range whose minimum equals its maximum from dividing by zero; a clamped value
// then sits at 0.
double linear_position(const ParamSpec& s, double v) { return (v - s.min) / std::max(s.max - s.min, 1e-12); }
double linear_value(const ParamSpec& s, double p) { return s.min + p * (s.max - s.min); }
bool log_hz(const ParamSpec& s) { return s.unit == "Hz" && s.min > 0.0; }

}  // namespace

std::optional<UnitKind> unit_kind_of(std::string_view unit) {
  if (unit.empty()) return UnitKind::Percent;
  if (unit == "Q") return UnitKind::Plain;
  if (unit == "Hz") return UnitKind::Hz;
  if (unit == "dB") return UnitKind::Db;
  if (unit == "ms") return UnitKind::Ms;
  if (unit == ":1") return UnitKind::Ratio;
  return std::nullopt;
}

bool is_log_unit(std::string_view unit) {
  return unit == "Hz" || unit == "Q" || unit == "ms" || unit == ":1";
}

std::string format_hz(double value) {
  if (value >= 10000.0) return format_fixed(value / 1000.0, 1) + " kHz";
  if (value >= 1000.0) return format_fixed(value / 1000.0, 2) + " kHz";
  if (value >= 100.0) return format_fixed(value, 0) + " Hz";
  return format_fixed(value, 1) + " Hz";
}

std::string format_value(UnitKind kind, double value) {
  switch (kind) {
    case UnitKind::Hz:
      return format_hz(value);
    case UnitKind::Db:
      // Values that would round to zero are shown without a sign, so -0.04 reads 0.0 dB.
      return std::fabs(value) < 0.05 ? "0.0 dB" : signed_fixed(value, 1) + " dB";
    case UnitKind::Plain:
      return format_fixed(value, 2);
    case UnitKind::Percent:
      return format_fixed(value * 100.0, 0) + " %";
    case UnitKind::Ms:
      return format_fixed(value, value >= 100.0 ? 0 : 1) + " ms";
    case UnitKind::Ratio:
      return format_fixed(value, 1) + ":1";
    case UnitKind::Cents:
      return std::fabs(value) < 0.5 ? "0 ct" : signed_fixed(value, 0) + " ct";
    case UnitKind::Semitones:
      return std::fabs(value) < 0.05 ? "0.0 st" : signed_fixed(value, 1) + " st";
    case UnitKind::Note: {
      // Clamping comes before the indexing, so the remainder stays within the 12 names. 60 gives
      // index 0 and octave 60 / 12 - 1 = 4, hence C4; 0 gives C-1.
      const int n = clamp_to(round_to<int>(value), 0, 127);
      return std::string(NOTE_NAMES[n % 12]) + std::to_string(n / 12 - 1);
    }
  }
  return format_fixed(value, 2);
}

std::string format_unit_value(double value, std::string_view unit) {
  if (auto kind = unit_kind_of(unit)) return format_value(*kind, value);
  if (unit == "beats") return value <= 0.0 ? "free" : format_fixed(value, 2) + " bt";
  return format_fixed(value, 2) + " " + std::string(unit);
}

std::string format_beats(double beats) {
  if (beats >= 4.0) {
    if (auto bars = whole(beats / 4.0)) {
      return *bars == 1 ? "1 bar" : std::to_string(*bars) + " bars";
    }
  }
  // 0.5 beats gives 4 / 0.5 = 8, so 1/8. 0.75 gives 5.33 and fails here, then 6 / 0.75 = 8 on the
  // next line makes it the dotted 1/8.
  if (auto n = whole(4.0 / beats)) return "1/" + std::to_string(*n);
  if (auto n = whole(6.0 / beats)) return "1/" + std::to_string(*n) + ".";
  return format_fixed(beats, 2) + " beats";
}

std::string sync_division_label(double beats) {
  struct Division {
    double beats;
    std::string_view label;
  };
  static constexpr Division kDivisions[] = {
      {0.125, "1/32"}, {0.25, "1/16"}, {1.0 / 3.0, "1/8 T"}, {0.5, "1/8"},
      {0.75, "1/8 D"}, {2.0 / 3.0, "1/4 T"}, {1.0, "1/4"}, {1.5, "1/4 D"},
      {2.0, "1/2"},   {4.0, "1 bar"}, {8.0, "2 bars"}, {16.0, "4 bars"},
  };
  for (const auto& d : kDivisions) {
    // The tolerance lets a rounded 0.333 still find 1/8 T. It is far smaller than the gaps between
    // entries, so at most one can match and their order does not matter.
    if (std::fabs(beats - d.beats) < 0.004) return std::string(d.label);
  }
  return format_fixed(beats, 2) + " beats";
}

double value_step(UnitKind kind, double value) {
  switch (kind) {
    case UnitKind::Hz:
      // One unit of the last digit format_hz shows: 100 Hz for 12.3 kHz, 10 Hz for 1.50 kHz, 1 Hz
      // for 440 Hz.
      return value >= 10000.0 ? 100.0 : value >= 1000.0 ? 10.0 : value >= 100.0 ? 1.0 : 0.1;
    case UnitKind::Ms:
      return value >= 100.0 ? 1.0 : 0.1;
    case UnitKind::Db:
    case UnitKind::Ratio:
    case UnitKind::Semitones:
      return 0.1;
    case UnitKind::Plain:
    case UnitKind::Percent:
      return 0.01;
    case UnitKind::Cents:
    case UnitKind::Note:
      return 1.0;
  }
  return 0.01;
}

double snap_to_step(UnitKind kind, double value) {
  const double step = value_step(kind, value);
  // 12345 Hz has a step of 100, so 123.45 rounds to 123 and the result is 12300.
  return step * round_half_away(value / step);
}

double to_norm(const ParamSpec& s, double value) {
  const double v = clamp_value(s, value);
  if (s.min > 0.0 && is_log_unit(s.unit)) return log_position(s, v);
  return linear_position(s, v);
}

double from_norm(const ParamSpec& s, double position) {
  const double p = clamp_position(position);
  if (s.min > 0.0 && is_log_unit(s.unit)) return log_value(s, p);
  return linear_value(s, p);
}

double to_norm_ms_curve(const ParamSpec& s, double value) {
  const double v = clamp_value(s, value);
  if (log_hz(s)) return log_position(s, v);
  // On 0 to 1000 ms, 125 ms gives the cube root of 0.125 = 0.5: half the travel serves the lowest
  // eighth of the range. Q and ratio units stay linear here, unlike in to_norm.
  if (s.unit == "ms") return std::cbrt((v - s.min) / (s.max - s.min));
  return linear_position(s, v);
}

double from_norm_ms_curve(const ParamSpec& s, double position) {
  const double p = clamp_position(position);
  if (log_hz(s)) return log_value(s, p);
  if (s.unit == "ms") return s.min + (s.max - s.min) * p * p * p;
  return linear_value(s, p);
}

double to_norm_ms_sqrt(const ParamSpec& s, double value) {
  const double v = clamp_value(s, value);
  if (log_hz(s) || (s.unit == "ms" && s.min > 0.0)) return log_position(s, v);
  // Reached only when the minimum is not above 0, where a logarithm has no start. On 0 to 1000 ms,
  // 250 ms sits at 0.5.
  if (s.unit == "ms") return std::sqrt((v - s.min) / (s.max - s.min));
  return (v - s.min) / (s.max - s.min);
}

double from_norm_ms_sqrt(const ParamSpec& s, double position) {
  const double p = clamp_position(position);
  if (log_hz(s) || (s.unit == "ms" && s.min > 0.0)) return log_value(s, p);
  if (s.unit == "ms") return s.min + (s.max - s.min) * p * p;
  return linear_value(s, p);
}

}  // namespace hm
