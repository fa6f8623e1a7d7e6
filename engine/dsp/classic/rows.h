#pragma once
// Catalog entries of this family's devices.
#include "engine/device/params.h"

namespace hm {

extern const DeviceInfo fet_info;
extern const DeviceInfo opto_info;
extern const DeviceInfo buscomp_info;
extern const DeviceInfo clipper_info;

}  // namespace hm
