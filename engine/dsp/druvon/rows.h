#pragma once
// Catalog entries of this family's devices.
#include "engine/device/params.h"

namespace hm {

extern const DeviceInfo druvon_info;

}  // namespace hm
