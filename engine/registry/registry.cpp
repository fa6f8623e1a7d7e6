/*
 * Takes the first catalogue record whose id or non-empty alias equals the requested text and runs
 * its factory, or builds a pass-through placeholder while the record has none.
 */
#include "engine/registry/registry.h"

#include "engine/catalog/catalog.h"
#include "engine/registry/placeholder.h"

namespace hm {

DeviceBox create_device(std::string_view id) {
  for (const DeviceRecord* r : device_records()) {
    if (r->id() != id && (r->alias.empty() || r->alias != id)) continue;
    if (r->make) return r->make();
    // The placeholder stores only a view, so it gets the record's own text, not the caller's
    // argument, whose buffer may be gone later.
    return std::make_unique<PlaceholderDevice>(r->id() == id ? r->id() : r->alias);
  }
  return nullptr;
}

std::vector<std::string_view> placeholder_ids() {
  std::vector<std::string_view> out;
  for (const DeviceRecord* r : device_records())
    if (!r->make) out.push_back(r->id());
  return out;
}

}  // namespace hm
