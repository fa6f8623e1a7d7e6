// Hushmere.vst3's exports: the Linux module entry and exit, which run the CLAP entry's init and
// deinit, and the factory over the CLAP plug-in linked into this same library.
#include <dlfcn.h>

#include <mutex>

#include "clap-plugins/abi/clap_abi.h"
#include "vst3/factory.h"

extern "C" const hm::clap::clap_plugin_entry clap_entry;

namespace {

std::mutex g_module_lock;  // hosts may scan from several threads
int g_entries = 0;
bool g_clap_ready = false;
hm::vst3::IPluginFactory* g_factory = nullptr;

// [main-thread] the path of this library, for the CLAP entry's init.
const char* library_path() {
  static Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&library_path), &info) == 0 || info.dli_fname == nullptr) return "";
  return info.dli_fname;
}

bool init_clap_locked() {
  if (!g_clap_ready) g_clap_ready = clap_entry.init(library_path());
  return g_clap_ready;
}

}  // namespace

// [main-thread]
extern "C" __attribute__((visibility("default"))) bool ModuleEntry(void*) {
  std::lock_guard lock(g_module_lock);
  ++g_entries;
  return init_clap_locked();
}

// [main-thread] the last exit deinitialises the CLAP entry; the factory stays, as the library
// is never unloaded (-z nodelete).
extern "C" __attribute__((visibility("default"))) bool ModuleExit() {
  std::lock_guard lock(g_module_lock);
  if (g_entries > 0 && --g_entries == 0 && g_clap_ready) {
    clap_entry.deinit();
    g_clap_ready = false;
  }
  return true;
}

// [main-thread] the one factory, with a reference for the caller.
extern "C" __attribute__((visibility("default"))) hm::vst3::IPluginFactory* GetPluginFactory() {
  std::lock_guard lock(g_module_lock);
  if (!init_clap_locked()) return nullptr;
  if (g_factory == nullptr) g_factory = hm::vst3::make_factory(&clap_entry);
  g_factory->vtbl->factory2.factory.unknown.add_ref(g_factory);
  return g_factory;
}
