#pragma once
// Calmyr's factory presets: the compiled-in preset text, its parser, the lookup by name with
// close-name help, the old-name map, the values that differ from the defaults and the state text.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/device/params.h"

namespace hm {

struct CalmyrPreset {
  std::string name;
  std::string category;
  std::string about;
  std::vector<std::string> tags;
  ParamMap params;  // every Calmyr row, `level_db` included
};

// The factory categories in list order.
std::span<const std::string_view> calmyr_categories();

// [any-thread] the presets of a preset text in text order, or "presets.txt line <N>: <why>".
std::variant<std::vector<CalmyrPreset>, std::string> parse_calmyr_presets(std::string_view text);

// [any-thread] the compiled-in text.
std::string_view calmyr_factory_preset_text();

// [any-thread] the factory list, parsed on the first call from any thread; read-only after.
const std::vector<CalmyrPreset>& calmyr_factory_presets();

// [any-thread] names of the factory presets, in list order.
std::span<const std::string> calmyr_factory_preset_names();

// [any-thread] a factory preset by name: exact (letters and digits, any case), else the one name
// containing it, else an error naming close presets.
std::variant<const CalmyrPreset*, std::string> calmyr_find_preset(std::string_view name);

// [any-thread] the present name of a renamed factory preset; any other name unchanged.
std::string canonical_preset_name(std::string_view name);

// [any-thread] the entries of `values` that differ from their row's default by more than 1e-9.
ParamMap non_default_params(std::span<const ParamSpec> rows, const ParamMap& values);

// Calmyr's device state text: the name of the preset the sound came from.
struct CalmyrState {
  std::optional<std::string> preset;
  // [any-thread] compact {"preset":"<name>"}; none without a preset
  std::optional<std::string> to_json() const;
  // [any-thread] none for text that is not one JSON object with at most one "preset" (a string
  // or null); other keys are ignored.
  static std::optional<CalmyrState> from_json(std::string_view text);
};

}  // namespace hm
