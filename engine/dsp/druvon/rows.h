#pragma once
// Catalog entries of this family's devices, and Druvon's pad, mic and kit-wide parameter rows.
#include <array>
#include <span>

#include "engine/device/params.h"

namespace hm {

extern const DeviceInfo druvon_info;

// The 39 per-pad rows kept in the state text, addressed by index in the state accessors.
extern const std::array<ParamSpec, 39> PadParamTable;
// The 3 per-mic rows: level_db, pan, mute.
extern const std::array<ParamSpec, 3> MicParamTable;
// The 16 kit-wide rows: the device's host parameters.
extern const std::span<const ParamSpec> KitParamTable;

// Row indices the code names; the tables hold the rest.
inline constexpr std::size_t kPadChokeRow = 16;

}  // namespace hm
