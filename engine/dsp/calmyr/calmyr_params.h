#pragma once
// Calmyr's 195 parameter rows addressed by name and by word: the kind of a row, the option lists
// of its enum rows, the words a value may be written as, the validating setter every by-name
// store goes through, and placing one modulation into the six-row matrix.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/device/param_kind.h"
#include "engine/device/params.h"
#include "engine/dsp/calmyr/rows.h"
#include "engine/util/json_strict.h"

namespace hm {

// A value read from a user's text, or the short text saying why it could not be read.
template <class T>
struct Checked {
  std::optional<T> value;
  std::string error;  // empty when `value` holds
  static Checked fail(std::string why) { return Checked{std::nullopt, std::move(why)}; }
  bool ok() const { return value.has_value(); }
};

// [any-thread, no alloc] stepped for "st", "oct" and "steps", bool, enum, else continuous.
// Rows are below kCalmyrParamCount, as for every function here that takes a row.
ParamKind calmyr_param_kind(std::size_t row);

// [any-thread, no alloc] the option names of an enum row in value order; none for other rows.
std::optional<std::span<const std::string_view>> calmyr_enum_options(std::size_t row);

// [any-thread] the row of an exact, case-sensitive name. The first call builds the index.
std::optional<std::size_t> calmyr_param_index(std::string_view name);

// [any-thread] one option of an enum row from a word: its spelling in any case or with blanks,
// dashes or underscores, or one of the aliases ("4-pole", "S&H", "mw", "1-3" ...).
Checked<double> parse_calmyr_choice(std::size_t row, std::string_view text);

// [any-thread] a value for a named row from text, by the row's kind; none when the name is not
// a Calmyr parameter, so the caller words that error. Numbers are neither limited nor rounded.
std::optional<Checked<double>> parse_calmyr_value(std::string_view name, std::string_view text);

// [any-thread] stores the edits in name order, each limited to its row's range and, unless
// continuous, rounded half away from zero. The first unknown name or non-finite value ends the
// call with its text; the edits stored before it stay.
std::optional<std::string> calmyr_set_named_params(ParamMap& target, const ParamMap& edits);

// [any-thread] places {"from", "to", "amount", "wheel"} into the matrix: the row that already
// joins that source to that destination, else the first free row. An amount of 0 frees the row.
std::optional<std::string> calmyr_add_mod(ParamMap& params, const Json& mod);

}  // namespace hm
