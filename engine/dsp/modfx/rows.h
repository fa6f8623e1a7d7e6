#pragma once
// Catalog entries of this family's devices.
#include "engine/device/params.h"

namespace hm {

extern const DeviceInfo phaser_info;
extern const DeviceInfo flanger_info;
extern const DeviceInfo tremolo_info;

}  // namespace hm
