#pragma once
// Orvo programmed by name: the one place that turns parameter names, option words and value
// texts typed by people into stored values, and answers a wrong word with a helpful message.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/device/params.h"

namespace hm {

// [any-thread] the key option words are compared by: lower case, ASCII letters and digits only
// ("Saw Up" -> "sawup", "1/4" -> "14").
std::string orvo_normalised_key(std::string_view word);

// [any-thread] stores each edit, in name order, into `target`: clamped to the row's range, whole
// for stepped, bool and enum rows, enums capped at their last option. A value equal to the row's
// default removes the name, so an absent name means the default. The first failing edit stops
// the run with its message; the edits before it stay.
std::optional<std::string> orvo_set_named_params(ParamMap& target, const ParamMap& edits);

// [any-thread] the generic parameter command's path: the edits as above, then every row absent
// from the map written back with its default. The shell applies only the names present after an
// edit, so a value set back to its default must stay in the map to reach the device.
std::optional<std::string> orvo_fx_set_params(ParamMap& target, const ParamMap& edits);

// [any-thread] the index of an option word of an enum row (aliases and unique partial words
// allowed), or the message saying why there is none.
std::variant<std::size_t, std::string> orvo_option_index(std::size_t row, std::string_view text);

// [any-thread] a value text for a row: a number, an on/off word or an option word. None when
// `name` is not an Orvo parameter, so the caller can try other readings; the number is not
// clamped here.
std::optional<std::variant<double, std::string>> orvo_param_from_text(std::string_view name, std::string_view text);

}  // namespace hm
