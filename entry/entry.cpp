// The build's exported CLAP entry: the only thing that differs from one build to another is the
// device id handed to the shell.
#include "clap-plugins/abi/clap_abi.h"
#include "clap-plugins/entry.h"

namespace {

constexpr char BUILD_DEVICE_ID[] = "resonance";

// [main-thread] the path is not needed: everything is compiled in.
bool entry_init_cb(const char*) { return hm::shell_init(BUILD_DEVICE_ID); }

// [main-thread] the library itself stays loaded until the process ends, but the background jobs
// it started must be over before the host may consider it gone.
void entry_deinit_cb() { hm::shell_deinit(); }

// [any-thread]
const void* entry_get_factory_cb(const char* factory_id) {
  return hm::shell_get_factory(BUILD_DEVICE_ID, factory_id);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const hm::clap::clap_plugin_entry clap_entry{
    hm::clap::kClapVersion, entry_init_cb, entry_deinit_cb, entry_get_factory_cb};
