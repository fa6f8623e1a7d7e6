#pragma once
// Catalog entries of this family's devices.
#include "engine/device/params.h"

namespace hm {

extern const DeviceInfo orvo_info;
extern const DeviceInfo ott_info;
extern const DeviceInfo gater_info;
extern const DeviceInfo pump_info;
extern const DeviceInfo shimmer_info;
extern const DeviceInfo distortion_info;
extern const DeviceInfo shifter_info;
extern const DeviceInfo autowah_info;

}  // namespace hm
