#pragma once
// Catalog records: one parameter row and one device entry, static and immutable.
#include <map>
#include <optional>
#include <vector>
#include <span>
#include <string>
#include <string_view>

namespace hm {

struct ParamSpec {
  std::string_view name;  // lower snake case, unique within its list
  std::string_view unit;  // "" for unitless values
  std::string_view help;
  double min;
  double max;
  double default_value;
};

struct DeviceInfo {
  std::string_view id;
  std::string_view name;
  std::string_view description;
  std::span<const ParamSpec> params;
  bool is_instrument;
};

// Sorted name-to-value map; lookups by string_view.
using ParamMap = std::map<std::string, double, std::less<>>;

// [any-thread] the map holding every row's name with its default.
ParamMap default_param_map(std::span<const ParamSpec> params);

// The value for `name`, or `fallback` when the map lacks it.
// [any-thread, no alloc]
double param_or(const ParamMap& map, std::string_view name, double fallback);

// The same, narrowed to the 32-bit float most devices compute in.
// [any-thread, no alloc]
inline float param_f32(const ParamMap& map, std::string_view name, double fallback) {
  return static_cast<float>(param_or(map, name, fallback));
}

// [any-thread] one option piece of an enum row's help text ("0 stereo (linked)") -> its label
// ("stereo"): a leading index (digits, optionally led by "+", fitting 32 bits) and its blank go,
// the rest is cut before " (", only what follows the last " = " stays, leading "= " go.
std::string enum_option_label(std::string_view piece);

// [any-thread] splits an enum help text at every ", " outside parentheses into option pieces, so
// an option explained as "1 sidechain (ducks, needs a key)" stays one piece.
std::vector<std::string_view> enum_option_pieces(std::string_view help);

// [any-thread] one label per value min..max of an enum row, read from its help text, or none when
// the text cannot be read as exactly one option per value. The options are what follows a lead
// ending in ": " ("cycle length: 1 = 4 bars, ...") up to the first ": ", "; " or ". " outside
// parentheses, split into pieces. Either every piece names its value by a leading whole number
// (each value of the range exactly once, in any order; unnumbered pieces before the first
// numbered one are part of the lead), or no piece does and they name min, min + 1, ... in order.
// Each label is the piece's text after its number, read as `enum_option_label` reads it; an empty
// label gives none. The range is whole numbers (halves away from zero), 2 to 65 values.
std::optional<std::vector<std::string>> enum_option_labels(std::string_view help, double min,
                                                           double max);

}  // namespace hm
