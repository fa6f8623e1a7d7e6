#pragma once
// Programming Orvo in one step from a JSON patch: a factory preset by loose name and category, a
// reset, parameters by number or word, modulation rows in words and the effects-rack order.
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/device/params.h"
#include "engine/dsp/orvo/presets/factory_presets.h"
#include "engine/util/json_strict.h"

namespace hm {

// A factory preset (never null when it is the answer of a lookup), none (null), or an error.
using PresetLookup = std::variant<const FactoryPreset*, std::string>;

// [any-thread] applies the patch to `map` in place: preset or reset, "params", "mods_replace",
// "mods", "fx_order", in that order. The factory preset it loaded (null for none), or the first
// error, after which the map keeps the steps done before it.
PresetLookup apply_patch_json(ParamMap& map, const Json& patch);

// [any-thread] the factory preset the patch's "preset" and "category" name; null for none.
PresetLookup resolve_patch_preset(const Json& patch);

// [any-thread] one factory preset for a loose name (former names, normalised keys, then words),
// or an error that lists candidates.
PresetLookup orvo_find_preset(std::string_view name);

// [any-thread] the factory presets every one of the normalised words matches, best first.
std::vector<const FactoryPreset*> orvo_rank_presets(const std::vector<std::string>& words);

}  // namespace hm
