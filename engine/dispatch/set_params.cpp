/*
 * Applies named edits to a device's parameter map, or returns an error text. An unknown id is
 * refused first; a record's own setter, when there is one, takes over the whole job, and otherwise
 * each edit is checked against the catalog rows.
 */
#include "engine/dispatch/set_params.h"

#include "engine/catalog/catalog.h"
#include "engine/device/device_record.h"
#include "engine/util/numerics.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace {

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
  if (!info) return "unknown builtin '" + echoed_text(device_id) + "'";
  // A device with a setter of its own (one not built yet takes the catalog path).
  if (const DeviceRecord* record = find_device_record(device_id); record && record->set_params)
    return record->set_params(params, edits);
  for (const auto& [name, value] : edits) {
    auto row = param_index(info->params, name);
    if (!row)
      return "'" + std::string(device_id) + "' has no parameter '" + echoed_text(name) + "'. Valid: " + valid_names(*info);
    const ParamSpec& spec = info->params[*row];
    // Clamped before the step is applied, so the snap starts from a value already limited to the
    // row's range; a name the map lacks is added.
    params.insert_or_assign(name, snap_stepped_param(device_id, name, clamp_to(value, spec.min, spec.max)));
  }
  return std::nullopt;
}

}  // namespace hm
