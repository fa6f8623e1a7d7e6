#pragma once
// The running device of an instance and the values last applied to it: built on the main
// thread, run on the audio thread, handed back to the main thread to be freed.
#include <memory>

#include "engine/device/device.h"

namespace hm {

struct EngineSnapshot {
  DeviceBox device;
  ParamMap params;            // name-to-value map last applied; the audio thread keeps it current
  bool sidechain_on = false;  // the external sidechain input is in use
  bool fresh = false;         // an editor rebuild: the replaced device rings out
};

using SnapshotBox = std::unique_ptr<EngineSnapshot>;
using MessageBox = std::unique_ptr<DeviceMessage>;

}  // namespace hm
