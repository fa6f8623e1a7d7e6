#include "clap-plugins/instance.h"

#include <cmath>

namespace hm {
namespace {

PluginInstance* self(const clap::clap_plugin* plugin) {
  return static_cast<PluginInstance*>(plugin->plugin_data);
}

template <class T>
const T* host_extension(const clap::clap_host* host, const char* id) {
  if (host == nullptr || host->get_extension == nullptr) return nullptr;
  return static_cast<const T*>(host->get_extension(host, id));
}

// [main-thread]
bool plugin_init(const clap::clap_plugin* plugin) {
  PluginInstance* p = self(plugin);
  p->host_latency = host_extension<clap::clap_host_latency>(p->host, clap::CLAP_EXT_LATENCY);
  p->host_params = host_extension<clap::clap_host_params>(p->host, clap::CLAP_EXT_PARAMS);
  p->host_state = host_extension<clap::clap_host_state>(p->host, clap::CLAP_EXT_STATE);
  return true;
}

// [main-thread]
void plugin_destroy(const clap::clap_plugin* plugin) { delete self(plugin); }

// [main-thread]
bool plugin_activate(const clap::clap_plugin* plugin, double sample_rate, uint32_t, uint32_t) {
  PluginInstance* p = self(plugin);
  if (!(sample_rate > 0.0)) return false;
  p->sample_rate = sample_rate;
  p->store->active.store(1);
  return true;
}

// [main-thread]
void plugin_deactivate(const clap::clap_plugin* plugin) { self(plugin)->store->active.store(0); }

// [audio-thread]
bool plugin_start_processing(const clap::clap_plugin*) { return true; }

// [audio-thread]
void plugin_stop_processing(const clap::clap_plugin*) {}

// [audio-thread]
void plugin_reset(const clap::clap_plugin*) {}

// [audio-thread, no alloc]
clap::clap_process_status plugin_process(const clap::clap_plugin*, const clap::clap_process*) {
  return clap::CLAP_PROCESS_CONTINUE;
}

// [any-thread]
const void* plugin_get_extension(const clap::clap_plugin*, const char*) { return nullptr; }

// [main-thread]
void plugin_on_main_thread(const clap::clap_plugin*) {}

}  // namespace

PluginInstance::PluginInstance(std::size_t row_index, const clap::clap_plugin_descriptor* desc,
                               const clap::clap_host* host)
    : row_index(row_index),
      row(DEVICE_ROWS.at(row_index)),
      params(param_lists()[row_index]),
      store(std::make_shared<ParamStore>(params)),
      host(host) {
  plugin.desc = desc;
  plugin.plugin_data = this;
  plugin.init = plugin_init;
  plugin.destroy = plugin_destroy;
  plugin.activate = plugin_activate;
  plugin.deactivate = plugin_deactivate;
  plugin.start_processing = plugin_start_processing;
  plugin.stop_processing = plugin_stop_processing;
  plugin.reset = plugin_reset;
  plugin.process = plugin_process;
  plugin.get_extension = plugin_get_extension;
  plugin.on_main_thread = plugin_on_main_thread;
}

// [main-thread]
clap::clap_plugin* make_plugin_instance(std::size_t row, const clap::clap_plugin_descriptor* desc,
                                        const clap::clap_host* host) {
  auto* instance = new PluginInstance(row, desc, host);
  return &instance->plugin;
}

}  // namespace hm
