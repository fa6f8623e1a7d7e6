#pragma once
// An Orvo patch in words: a few lines naming what sounds (oscillators, sub, noise, filters, the
// envelopes and LFOs that something uses), the modulation, the macros and the effects chain,
// with the active modulation rows beside them.
#include <optional>
#include <string>
#include <string_view>

#include "engine/device/params.h"
#include "engine/dsp/orvo/rack/rack.h"
#include "engine/util/json_strict.h"

namespace hm {

// [any-thread] the rack units in chain order for a parameter map: ascending by their `_pos`
// value (absent names read as defaults), ties by the lower unit index.
RackOrder orvo_map_rack_order(const ParamMap& map);

// [any-thread] the name unit i's rows start with after "fx_" ("dist", "filter", ... "pump").
std::string_view orvo_rack_unit_name(std::size_t unit);

// [any-thread] {"free_mod_slots", "mods", "preset", "summary"}, keys in byte order; absent names
// read as their table defaults. Never fails, never changes the map.
Json describe_patch(const ParamMap& map, const std::optional<std::string>& preset);

}  // namespace hm
