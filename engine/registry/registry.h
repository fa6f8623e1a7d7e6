#pragma once
// Builds a device from its id: the only place that knows which type serves which id.
#include <span>
#include <string_view>

#include "engine/device/device.h"

namespace hm {

// [main-thread] the new device in its constructed state (48000 Hz assumed until prepare),
// or null when no device has the id.
DeviceBox create_device(std::string_view id);

// Ids that still build a pass-through placeholder.
std::span<const std::string_view> placeholder_ids();

}  // namespace hm
