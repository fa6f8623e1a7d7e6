/*
 * Loads a shared library with dlopen and keeps its handle and clap_entry pointer as one state,
 * from which the factory and symbol lookups answer. While nothing is open those lookups give null.
 * A failed open leaves its reason in error_ and nothing loaded.
 */
#include "tools/hushmere-render/plugin_library.h"

#include <dlfcn.h>

namespace hm {

PluginLibrary::~PluginLibrary() { close(); }

// [main-thread]
bool PluginLibrary::open(const std::string& path) {
  // Ends the earlier library first; otherwise its handle would be overwritten and never closed.
  close();
  // dlopen looks a name without "/" up on the library path; a user naming a file means that file.
  const std::string file = path.empty() || path.find('/') != std::string::npos ? path : "./" + path;
  handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error_ = why ? why : "cannot load " + path;
    return false;
  }
  entry_ = static_cast<const clap::clap_plugin_entry*>(dlsym(handle_, "clap_entry"));
  if (entry_ == nullptr) {
    error_ = path + " exports no clap_entry";
    close();
    return false;
  }
  if (!entry_->init(file.c_str())) {
    error_ = path + ": clap_entry init refused";
    // initialised_ is still false here, so close unloads the library without calling deinit.
    close();
    return false;
  }
  initialised_ = true;
  return true;
}

// [main-thread]
void PluginLibrary::close() {
  // deinit is code inside the library, so it has to run before dlclose.
  if (initialised_ && entry_ != nullptr) entry_->deinit();
  initialised_ = false;
  entry_ = nullptr;
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

// [main-thread]
const void* PluginLibrary::factory(const char* id) const {
  return entry_ ? entry_->get_factory(id) : nullptr;
}

// [main-thread]
const clap::clap_plugin_factory* PluginLibrary::plugin_factory() const {
  return static_cast<const clap::clap_plugin_factory*>(factory(clap::CLAP_PLUGIN_FACTORY_ID));
}

// [main-thread]
void* PluginLibrary::symbol(const char* name) const {
  return handle_ ? dlsym(handle_, name) : nullptr;
}

}  // namespace hm
