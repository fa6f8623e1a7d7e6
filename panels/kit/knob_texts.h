#pragma once
// Value texts of the effect panels' knobs, one function per rule, handed to the knobs as
// their formatter. Pure; the texts follow the kit's number formatting.
#include <string>

namespace hm {

// [any-thread] "{:.0} %" of 100 x
std::string fmt_percent(double x);
// [any-thread] "{:+.0} %" of 100 x
std::string fmt_signed_percent(double x);
// [any-thread] "50 % · 10 rep.": the level and how many repeats stay within 60 dB.
std::string fmt_feedback_repeats(double x);
// [any-thread] "straight" near 0, else the signed percent of x itself.
std::string fmt_feel(double x);
// [any-thread] "as is" at 1, "mono" at 0, else a percent.
std::string fmt_width_as_is(double x);
// [any-thread] "mono" at 0, else a percent.
std::string fmt_mono_percent(double x);
// [any-thread] "tail only", "early only" at the ends, else a percent.
std::string fmt_early_tail(double x);
// [any-thread] milliseconds with 0, 1 or 2 decimals by size.
std::string fmt_ms_auto(double x);
// [any-thread] "{:.1} ms"
std::string fmt_ms_1(double x);
// [any-thread] "0" near zero, else "{:.1} ms".
std::string fmt_ms_or_zero(float x);
// [any-thread] "{:.2} Hz"
std::string fmt_hz_2(double x);
// [any-thread] two decimals below 1 Hz, one above.
std::string fmt_rate_hz(double x);
// [any-thread] `format_hz`
std::string fmt_hz(double x);
// [any-thread] rounded half away from zero, no decimals.
std::string fmt_whole(double x);
// [any-thread] "{:.0}°"
std::string fmt_degrees(double x);
// [any-thread] "off" below 20 Hz, else `format_hz`.
std::string fmt_mono_below(double x);
// [any-thread] "dark n", "thin n" or "flat".
std::string fmt_tilt(double x);
// [any-thread] "{:.0} bit"
std::string fmt_bits(double x);
// [any-thread] "{:.1} s" below 10, else "{:.0} s".
std::string format_seconds(double x);

}  // namespace hm
