#pragma once
// The built-in catalog: 38 entries in one table searched in order, 8 kept apart.
#include <optional>
#include <span>
#include <string_view>

#include "engine/device/params.h"

namespace hm {

// [any-thread] the entry of a device id; "galdren" in any letter case answers with calmyr.
const DeviceInfo* device_info(std::string_view id);

// [any-thread] all 46 entries: the table in order, then the ones kept apart.
std::span<const DeviceInfo* const> catalog_entries();

// [any-thread] whether the device's plug-in takes the host's sidechain input (and so carries
// the shell's `sc_external` switch): gate, pump, buscomp, vocoder, multiband, compressor.
bool device_takes_sidechain(std::string_view id);

// [any-thread] row position of a parameter name in a list, or none.
std::optional<std::size_t> param_index(std::span<const ParamSpec> params, std::string_view name);

}  // namespace hm
