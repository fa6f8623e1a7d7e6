#pragma once
// Catalog entries of this family's devices.
#include "engine/device/params.h"

namespace hm {

extern const DeviceInfo compressor_info;
extern const DeviceInfo gate_info;
extern const DeviceInfo deesser_info;
extern const DeviceInfo limiter_info;

}  // namespace hm
