#include "clap-plugins/device_values.h"

#include "engine/catalog/catalog.h"
#include "engine/dsp/tune/scale_name.h"
#include "engine/harlune/theory.h"

namespace hm {

// The kit, instrument and chord-tool devices start from states of their own, named by their records.
std::optional<std::string> default_state_text(std::string_view device_id) {
  const DeviceRecord* r = find_device_record(device_id);
  return r && r->default_state ? r->default_state() : std::nullopt;
}

// Only the chord tool takes chord maps; its record says how one is built.
std::unique_ptr<DeviceMessage> harlune_chord_map_message(std::string_view device_id,
                                                         const ParamMap& params,
                                                         const std::optional<std::string>& state) {
  const DeviceRecord* r = find_device_record(device_id);
  return r && r->chord_map ? r->chord_map(params, state) : nullptr;
}

ParamMap add_project_key(const ParamMap& params, std::string_view key_text,
                         std::string_view scale_text) {
  ParamMap out = params;
  const auto key = note_name_to_pitch_class(key_text);
  out.insert_or_assign("_pkey", key ? static_cast<double>(*key) : -1.0);
  out.insert_or_assign("_pscale", static_cast<double>(is_scale_name(scale_text).value_or(2)));
  return out;
}

bool takes_project_key(std::string_view device_id) {
  const DeviceRecord* r = find_device_record(device_id);
  return r && r->takes_project_key;
}

}  // namespace hm
