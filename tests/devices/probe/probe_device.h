#pragma once
// A device that lives in the tests alone: a gain with a polarity switch, registered from this
// folder to show that a record is all a new device needs.
#include "engine/device/device_record.h"

extern const ::hm::DeviceRecord hm_device_record_probe;
