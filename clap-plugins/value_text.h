#pragma once
// The host's value texts of a parameter and their reading back. Locale-independent: a host
// under any locale sees "6.0 dB" and may type "2.5 kHz".
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "clap-plugins/param_list.h"
#include "engine/util/unicode_text.h"  // copy_c_text

namespace hm {

// [main-thread] the text of a value after sanitize_param_value ("1.00 s", "mid only", "On").
std::string param_value_text(const DeviceParamList& list, std::size_t index, double value);

// [main-thread] the value a host text names (a label, "on", "2.5 kHz", "1.5 s"), sanitised;
// none when no number can be read.
std::optional<double> param_text_value(const DeviceParamList& list, std::size_t index,
                                       std::string_view text);

}  // namespace hm
