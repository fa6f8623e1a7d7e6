#pragma once
// Catalog entries of this family's devices.
#include <cstddef>

#include "engine/device/params.h"

namespace hm {

// Calmyr's rows: the host's parameter list, the device's value array and every name lookup share
// this order.
inline constexpr std::size_t kCalmyrParamCount = 195;

extern const DeviceInfo calmyr_info;

}  // namespace hm
