/*
 * Writes named parameter edits into a device's map, either through the device's own setter or,
 * where it has none, row by row from the catalog. Both return no value on success and the error
 * text otherwise.
 */
#include "engine/commands/set_params.h"

#include "engine/catalog/catalog.h"
#include "engine/commands/eq.h"
#include "engine/dsp/classic/stepped.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

using NamedSetter = std::optional<std::string> (*)(ParamMap& params, const ParamMap& edits);

// Devices with a setter of their own; one not built yet is null and takes the catalog path.
struct DeviceSetter {
  std::string_view device;
  // Null sends the device down the catalog path.
  NamedSetter set;
};
constexpr DeviceSetter kSetters[] = {
    {"orvo", nullptr},    // orvo_set_named_params
    {"calmyr", nullptr},  // calmyr_set_named_params
    {"eq", &set_eq_params_whole},
};

std::string valid_names(const DeviceInfo& info) {
  std::string out;
  for (const auto& row : info.params) {
    if (!out.empty()) out += ", ";
    out += row.name;
  }
  return out;
}

}  // namespace

std::optional<std::string> set_device_params(std::string_view device_id, ParamMap& params,
                                             const ParamMap& edits) {
  const DeviceInfo* info = device_info(device_id);
  if (!info) return "unknown builtin '" + std::string(device_id) + "'";
  for (const auto& s : kSetters)
    if (s.device == device_id && s.set) return s.set(params, edits);
  // An unknown name ends the loop at once; edits that came before it in map order are already in
  // params.
  for (const auto& [name, value] : edits) {
    auto row = param_index(info->params, name);
    if (!row)
      return "'" + std::string(device_id) + "' has no parameter '" + name + "'. Valid: " + valid_names(*info);
    const ParamSpec& spec = info->params[*row];
    // Clamped first and then snapped, so the stepping sees only values inside the row's range.
    params.insert_or_assign(name, snap_stepped_param(device_id, name, clamp_to(value, spec.min, spec.max)));
  }
  return std::nullopt;
}

}  // namespace hm
