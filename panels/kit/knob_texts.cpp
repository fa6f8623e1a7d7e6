/*
 * Builds the short value texts that knobs show, each from a raw number to a finished string with
 * its unit. Small helpers turn fractions into percents and force a sign, and the remaining
 * functions choose words or decimals by thresholds. No function keeps state, so the same value
 * gives the same text.
 */
#include "panels/kit/knob_texts.h"

#include <cmath>

#include "engine/util/number_text.h"
#include "engine/util/numerics.h"
#include "panels/widgets/value_format.h"

namespace hm {
namespace {

// The sign always shows; a negative value (also -0) keeps its own minus.
std::string signed_fixed(double v, int decimals) {
  std::string text = format_fixed(v, decimals);
  return text.starts_with('-') ? text : "+" + text;
}

std::string percent_of(double x) { return format_fixed(100.0 * x, 0) + " %"; }

}  // namespace

std::string fmt_percent(double x) { return percent_of(x); }

std::string fmt_signed_percent(double x) { return signed_fixed(100.0 * x, 0) + " %"; }

std::string fmt_feedback_repeats(double x) {
  const double b = x > 0.001 ? -20.0 * std::log10(x) : 120.0;
  const double n = std::ceil(60.0 / b);
  long repeats = 1;
  // The cap comes before the cast to long, so a very large count is not converted; 0.95 gives
  // about 135 and reads 99.
  if (n > 99.0) {
    repeats = 99;
  } else if (n >= 2.0) {
    repeats = static_cast<long>(n);
  }
  return percent_of(x) + " \xC2\xB7 " + std::to_string(repeats) + " rep.";
}

// Here x is already a percent, unlike in fmt_signed_percent: 12 reads "+12 %".
std::string fmt_feel(double x) {
  if (std::fabs(x) < 0.5) return "straight";
  return signed_fixed(x, 0) + " %";
}

std::string fmt_width_as_is(double x) {
  if (std::fabs(x - 1.0) < 0.005) return "as is";
  if (x < 0.005) return "mono";
  return percent_of(x);
}

std::string fmt_mono_percent(double x) { return x < 0.005 ? "mono" : percent_of(x); }

std::string fmt_early_tail(double x) {
  if (x < 0.02) return "tail only";
  if (x > 0.98) return "early only";
  return percent_of(x);
}

std::string fmt_ms_auto(double x) {
  if (x >= 100.0) return format_fixed(x, 0) + " ms";
  if (x >= 10.0) return format_fixed(x, 1) + " ms";
  return format_fixed(x, 2) + " ms";
}

std::string fmt_ms_1(double x) { return format_fixed(x, 1) + " ms"; }

std::string fmt_ms_or_zero(float x) {
  if (std::fabs(x) < 0.0001f) return "0";
  return format_fixed(static_cast<double>(x), 1) + " ms";
}

std::string fmt_hz_2(double x) { return format_fixed(x, 2) + " Hz"; }

std::string fmt_rate_hz(double x) { return format_fixed(x, x < 1.0 ? 2 : 1) + " Hz"; }

std::string fmt_hz(double x) { return format_hz(x); }

std::string fmt_whole(double x) { return format_fixed(round_half_away(x), 0); }

std::string fmt_degrees(double x) { return format_fixed(x, 0) + "\xC2\xB0"; }

std::string fmt_mono_below(double x) { return x < 20.0 ? "off" : format_hz(x); }

// The word carries the direction, so the number is printed without a sign: -0.25 reads "dark 25",
// 0.25 "thin 25".
std::string fmt_tilt(double x) {
  if (x < -0.02) return "dark " + format_fixed(-100.0 * x, 0);
  if (x > 0.02) return "thin " + format_fixed(100.0 * x, 0);
  return "flat";
}

std::string fmt_bits(double x) { return format_fixed(x, 0) + " bit"; }

std::string format_seconds(double x) { return format_fixed(x, x < 10.0 ? 1 : 0) + " s"; }

}  // namespace hm
