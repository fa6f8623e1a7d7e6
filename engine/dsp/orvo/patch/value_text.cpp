/*
 * Formats a value by the kind of its row. Only continuous rows leave the switch and reach the unit
 * code, where Hz and ms change to the larger unit from 1000 up before rounding, so 12345 Hz
 * becomes 12.345 and then 12.3 kHz.
 */
#include "engine/dsp/orvo/patch/value_text.h"

#include <cstdint>
#include <string_view>

#include "engine/dsp/orvo/mod/options.h"
#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/patch/mod_text.h"
#include "engine/util/number_text.h"
#include "engine/util/numerics.h"

namespace hm {

std::string orvo_format_value(std::size_t row, double x) {
  switch (orvo_param_kind(row)) {
    case ParamKind::Stepped:
      return std::to_string(round_to<std::int64_t>(x));
    case ParamKind::Bool:
      return x > 0.5 ? "on" : "off";
    case ParamKind::Enum: {
      const std::size_t i = round_to<std::size_t>(x);
      const auto options = orvo_enum_options(row);
      // Covers both a row without options and an index past the last one, so the list is not read
      // out of range.
      if (!options || i >= options->size()) return "?";
      return std::string((*options)[i]);
    }
    case ParamKind::Continuous:
      break;
  }
  const std::string_view unit = OrvoParamTable[row].unit;
  double n = x;
  std::string_view suffix;
  if (unit == "Hz") {
    // The switch looks at the value itself, so 999.96 stays "1000 Hz".
    suffix = x >= 1000.0 ? " kHz" : " Hz";
    if (x >= 1000.0) n = x / 1000.0;
  } else if (unit == "ms") {
    suffix = x >= 1000.0 ? " s" : " ms";
    if (x >= 1000.0) n = x / 1000.0;
  } else if (unit == "dB") {
    suffix = " dB";
  } else if (unit == "st") {
    suffix = " st";
  } else if (unit == "cents") {
    suffix = " ct";
  }
  return format_plain(orvo_round_display(n)) + std::string(suffix);
}

}  // namespace hm
