#pragma once
// The short text of an Orvo value that knobs, drop-downs, hover cards and patch descriptions
// show.
#include <cstddef>
#include <string>

namespace hm {

// [any-thread] the text of `value` on a row below 495: whole numbers for stepped rows, "on" or
// "off", the option name (or "?" past the list), or the number rounded to 0 to 3 decimals by
// its size with the row's unit ("1.5 s", "12.3 kHz", "-6 dB", "0.7").
std::string orvo_format_value(std::size_t row, double value);

}  // namespace hm
