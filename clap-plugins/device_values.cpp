#include "clap-plugins/device_values.h"

namespace hm {

// The kit, instrument and chord-tool devices start from states of their own; until they exist
// here every device starts without one.
std::optional<std::string> default_state_text(std::string_view device_id) { return std::nullopt; }

// Only the chord tool takes chord maps; it is not built yet, so nobody does.
std::unique_ptr<DeviceMessage> harlune_chord_map_message(std::string_view device_id,
                                                         const ParamMap& params,
                                                         const std::optional<std::string>& state) {
  return nullptr;
}

void add_no_project_key(std::string_view device_id, ParamMap& params) {
  if (device_id != "tune" && device_id != "voice" && device_id != "vocoder") return;
  params.insert_or_assign("_pkey", -1.0);
  params.insert_or_assign("_pscale", 2.0);
}

}  // namespace hm
