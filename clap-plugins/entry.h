#pragma once
// What the exported clap_entry of a build forwards to: the device selection with the build's
// device id, then the descriptors and the three factories.
#include "clap-plugins/abi/clap_abi.h"

namespace hm {

// [any-thread] builds the descriptors once; the library stays loaded through its link flags
// (-z nodelete), so nothing needs pinning here. Always true.
bool entry_init();

// [any-thread] the factory record whose id equals `factory_id` in full, or null.
const void* entry_get_factory(const char* factory_id);

// [main-thread] the entry's init: selects `build_device_id`, then entry_init.
bool shell_init(const char* build_device_id);

// [main-thread] the entry's deinit: drains the background jobs (engine/jobs), so that no worker
// is still running the library's code, or using what it owns, once the host lets it go.
void shell_deinit();

// [any-thread] the entry's get_factory: null unless `build_device_id` is the selected device.
const void* shell_get_factory(const char* build_device_id, const char* factory_id);

}  // namespace hm
