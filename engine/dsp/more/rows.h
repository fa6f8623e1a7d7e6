#pragma once
// Catalog entries of this family's devices.
#include "engine/device/params.h"

namespace hm {

extern const DeviceInfo multiband_info;
extern const DeviceInfo transient_info;
extern const DeviceInfo imager_info;
extern const DeviceInfo chorus_info;
extern const DeviceInfo amp_info;

}  // namespace hm
