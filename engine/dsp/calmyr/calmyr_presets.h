#pragma once
// What the preset store, the sound store and the preset save need of Calmyr's presets: the
// factory names, the old-name map, the values that differ from the defaults and the state text.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/device/params.h"

namespace hm {

// [any-thread] names of the factory presets, in list order.
std::span<const std::string> calmyr_factory_preset_names();

// [any-thread] the present name of a renamed factory preset; any other name unchanged.
std::string canonical_preset_name(std::string_view name);

// [any-thread] the entries of `values` that differ from their row's default by more than 1e-9.
ParamMap non_default_params(std::span<const ParamSpec> rows, const ParamMap& values);

// Calmyr's device state text: the name of the preset the sound came from.
struct CalmyrState {
  std::optional<std::string> preset;
  // [any-thread] compact {"preset":"<name>"}; none without a preset
  std::optional<std::string> to_json() const;
};

}  // namespace hm
