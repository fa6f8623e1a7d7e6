#pragma once
// Orvo's factory presets: the compiled-in preset text and its parser. A preset keeps only the
// values its text sets; whoever applies it starts from the table defaults.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/device/params.h"

namespace hm {

struct FactoryPreset {
  // Slices of the parsed text: the built-in text lives for the whole process.
  std::string_view name;
  std::string_view category;
  std::string_view description;
  std::vector<std::string_view> tags;
  ParamMap params;  // through the named setter, so a default value is never kept
};

// The 23 categories, in the order the text groups them.
std::span<const std::string_view> orvo_preset_categories();

// [any-thread] the compiled-in preset text.
std::string_view orvo_factory_preset_text();

// [any-thread] the presets of a preset text in text order, or the first error as
// "presets.txt line <n>: <why>". The presets' slices point into `text`.
std::variant<std::vector<FactoryPreset>, std::string> parse_factory_presets(std::string_view text);

// [any-thread] the factory list, parsed by the first caller while any other waits; read-only
// after. Empty should the built-in text ever fail to parse.
const std::vector<FactoryPreset>& factory_presets();

// [any-thread] one parameter of a preset map from text: a decimal number whatever the row's
// kind, else an on/off or option word; stored through the named setter.
std::optional<std::string> orvo_set_param_text(ParamMap& map, std::string_view name, std::string_view text);

}  // namespace hm
