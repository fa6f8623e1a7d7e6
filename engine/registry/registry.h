#pragma once
// Builds a device from its id, by the factory its record names.
#include <span>
#include <string_view>
#include <vector>

#include "engine/device/device.h"

namespace hm {

// [main-thread] the new device in its constructed state (48000 Hz assumed until prepare),
// or null when no device has the id. A record's alias builds its device only as written.
DeviceBox create_device(std::string_view id);

// [main-thread] ids whose records have no factory yet: they build a pass-through placeholder.
std::vector<std::string_view> placeholder_ids();

}  // namespace hm
