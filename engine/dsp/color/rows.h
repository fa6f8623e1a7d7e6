#pragma once
// Catalog entries of this family's devices.
#include "engine/device/params.h"

namespace hm {

extern const DeviceInfo tubeeq_info;
extern const DeviceInfo bassenh_info;
extern const DeviceInfo saturator_info;
extern const DeviceInfo retro_info;

}  // namespace hm
