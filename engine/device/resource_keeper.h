#pragma once
// Main-thread resources a device only looks up from the audio thread (Orvo's wavetables). Whoever
// hosts the device (the shell, the render tool) builds them before the device applies a map and
// takes back what the device lets go of, so nothing is built or freed on the audio thread.
#include <functional>
#include <memory>
#include <string_view>

#include "engine/device/device.h"
#include "engine/device/params.h"

namespace hm {

class ResourceKeeper {
 public:
  virtual ~ResourceKeeper() = default;
  // [main-thread] builds and holds what the values select; `value` answers a parameter by name
  // (0 for a name it does not know). Call it before the device applies those values.
  virtual void keep(const std::function<double(std::string_view)>& value) = 0;
  // [main-thread] offers a device just built for the instance the way back for what it replaces;
  // false when the device has no use for it.
  virtual bool attach(Device& device) = 0;
};

using KeeperFactory = std::unique_ptr<ResourceKeeper> (*)();

// [main-thread] a keeper's view of a parameter map: the value by name, 0 for a missing one.
inline std::function<double(std::string_view)> map_lookup(const ParamMap& map) {
  return [&map](std::string_view name) { return param_or(map, name, 0.0); };
}

}  // namespace hm
