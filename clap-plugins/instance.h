#pragma once
// One plug-in instance as the host sees it: the clap_plugin record with its callbacks and the
// parameter store it shares with the audio thread and the editor.
#include <cstddef>
#include <memory>

#include "clap-plugins/clap_abi.h"
#include "clap-plugins/device_rows.h"
#include "clap-plugins/param_list.h"
#include "clap-plugins/param_store.h"

namespace hm {

struct PluginInstance {
  PluginInstance(std::size_t row_index, const clap::clap_plugin_descriptor* desc,
                 const clap::clap_host* host);

  std::size_t row_index;
  const DeviceRow& row;
  const DeviceParamList& params;
  std::shared_ptr<ParamStore> store;
  clap::clap_plugin plugin{};
  const clap::clap_host* host = nullptr;
  const clap::clap_host_latency* host_latency = nullptr;
  const clap::clap_host_params* host_params = nullptr;
  const clap::clap_host_state* host_state = nullptr;
  double sample_rate = 48000.0;
};

// [main-thread] a new instance of the row (below 45); the host owns it until `destroy`.
clap::clap_plugin* make_plugin_instance(std::size_t row, const clap::clap_plugin_descriptor* desc,
                                        const clap::clap_host* host);

}  // namespace hm
