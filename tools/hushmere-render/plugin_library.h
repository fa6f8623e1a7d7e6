#pragma once
// A CLAP plug-in library opened as a host opens it: dlopen, clap_entry, init with the path;
// deinit and dlclose when the object goes.
#include <string>

#include "clap-plugins/abi/clap_abi.h"

namespace hm {

class PluginLibrary {
 public:
  PluginLibrary() = default;
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;
  ~PluginLibrary();

  // [main-thread] false with error() set when the file cannot be loaded, has no clap_entry,
  // or its init refuses.
  bool open(const std::string& path);
  // [main-thread] deinit, then dlclose; safe to call twice.
  void close();

  const clap::clap_plugin_entry* entry() const { return entry_; }
  // [main-thread] the named factory, or null.
  const void* factory(const char* id) const;
  const clap::clap_plugin_factory* plugin_factory() const;
  // [main-thread] dlsym on the opened library, for checks of what it exports.
  void* symbol(const char* name) const;
  const std::string& error() const { return error_; }

 private:
  void* handle_ = nullptr;
  const clap::clap_plugin_entry* entry_ = nullptr;
  bool initialised_ = false;
  std::string error_;
};

}  // namespace hm
