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

// [main-thread] a copy of the map with the hidden project-key entries the pitch devices read:
// `_pkey` the pitch class the key text names (-1 for none), `_pscale` the scale the scale text
// names (2, chromatic, for none); both overwrite any value already there.
ParamMap add_project_key(const ParamMap& params, std::string_view key_text,
                         std::string_view scale_text);

// [any-thread] the devices whose map carries the project key: tune, voice and vocoder.
bool takes_project_key(std::string_view device_id);

}  // namespace hm
