#pragma once
// What a few devices need from the shell beyond their catalog parameters: a state text to start
// from, a message built from the parameters, hidden entries of the name-to-value map.
#include <optional>
#include <string>
#include <string_view>

#include "engine/device/device.h"

namespace hm {

// [main-thread] the state text an instance starts with, before any state load.
std::optional<std::string> default_state_text(std::string_view device_id);

// [main-thread] the chord-map message for the chord tool's receive_message; none for any other
// device.
std::unique_ptr<DeviceMessage> harlune_chord_map_message(std::string_view device_id,
                                                         const ParamMap& params,
                                                         const std::optional<std::string>& state);

// [main-thread] adds the hidden project-key entries the pitch devices read; the plug-in knows no
// project key, so `_pkey` is -1 (none) and `_pscale` 2 (chromatic).
void add_no_project_key(std::string_view device_id, ParamMap& params);

}  // namespace hm
