/*
 * Puts the device selection in front of init and factory lookup, so a build id that differs from
 * the selected one gets false or null before descriptors or factories are reached.
 */
#include "clap-plugins/entry.h"

#include <string_view>

#include "clap-plugins/device_rows.h"
#include "clap-plugins/factory.h"
#include "engine/jobs/background_jobs.h"

namespace hm {

// [any-thread]
bool entry_init() {
  descriptor_set();
  return true;
}

// [any-thread]
const void* entry_get_factory(const char* factory_id) {
  if (factory_id == nullptr) return nullptr;
  std::string_view id(factory_id);
  if (id == clap::CLAP_PLUGIN_FACTORY_ID) return &plugin_factory;
  if (id == clap::CLAP_PLUGIN_FACTORY_INFO_VST3) return &vst3_factory;
  if (id == clap::CLAP_PLUGIN_FACTORY_INFO_AUV2) return &auv2_factory;
  return nullptr;
}

// [main-thread]
bool shell_init(const char* build_device_id) {
  if (!select_device(build_device_id)) return false;
  return entry_init();
}

// [main-thread]
void shell_deinit() { drain_jobs(); }

// [any-thread]
const void* shell_get_factory(const char* build_device_id, const char* factory_id) {
  // This also makes the selection if none exists yet, so it does not depend on an earlier
  // shell_init.
  if (!select_device(build_device_id)) return nullptr;
  return entry_get_factory(factory_id);
}

}  // namespace hm
