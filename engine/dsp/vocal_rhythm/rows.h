#pragma once
// Catalog entries of this family's devices.
#include "engine/device/params.h"

namespace hm {

extern const DeviceInfo resonance_info;
extern const DeviceInfo rider_info;
extern const DeviceInfo voice_info;
extern const DeviceInfo halftime_info;

}  // namespace hm
