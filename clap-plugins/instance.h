#pragma once
// One plug-in instance as the host sees it: the clap_plugin record with its callbacks, the
// parameter store it shares with the audio thread and the editor, the device's state text, and
// the main-thread machinery that builds the device and hands it to the audio thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "clap-plugins/abi/clap_abi.h"
#include "clap-plugins/device_rows.h"
#include "clap-plugins/engine_snapshot.h"
#include "clap-plugins/gui/gui_ext.h"
#include "clap-plugins/param_list.h"
#include "clap-plugins/param_store.h"
#include "clap-plugins/runtime.h"
#include "engine/device/editor_events.h"
#include "engine/device/resource_keeper.h"

namespace hm {

inline constexpr std::uint32_t kPreparedBlock = 1024;
inline constexpr std::chrono::milliseconds kRebuildGuard{40};

struct PluginInstance {
  PluginInstance(std::size_t row_index, const clap::clap_plugin_descriptor* desc,
                 const clap::clap_host* host);
  ~PluginInstance();

  // [main-thread] a new snapshot for the present values, state text, sample rate and mode.
  SnapshotBox rebuild_engine();
  // [main-thread] builds and hands a snapshot over; false when inactive or the ring is full.
  bool publish_engine();
  // [gui-thread] the editor's rebuild after a state-text change, at most once per 40 ms unless
  // forced.
  void maybe_rebuild_engine(bool force);
  // [main-thread] name -> value of every record with a catalog row, plus hidden entries.
  ParamMap instance_param_map() const;
  // [main-thread] name -> value of every record, `sc_external` included.
  ParamMap all_param_values() const;
  // [main-thread] has the device's keeper build and hold what the present values select (Orvo's
  // wavetables) and drop what the audio side handed back; nothing for other devices.
  void keep_orvo_tables();
  // [any-thread] "com.quorvane." + device id
  std::string plugin_id() const;
  // [any-thread] host callbacks that may be missing.
  void request_callback() const;
  void request_process() const;
  void request_restart() const;

  std::size_t row_index;
  const DeviceRow& row;
  const DeviceParamList& params;
  std::shared_ptr<ParamStore> store;
  clap::clap_plugin plugin{};
  const clap::clap_host* host = nullptr;
  const clap::clap_host_latency* host_latency = nullptr;
  const clap::clap_host_params* host_params = nullptr;
  const clap::clap_host_state* host_state = nullptr;
  std::shared_ptr<ParamEventQueue> editor_queue;  // producer: the editor; consumer: process/flush

  std::optional<std::string> state_text;
  std::uint64_t state_counter = 0;
  double sample_rate = 48000.0;
  bool offline = false;
  bool takes_chord_map = false;
  bool rebuild_pending = false;
  bool retry_publish = false;
  bool restart_requested = false;
  std::optional<std::chrono::steady_clock::time_point> last_rebuild;

  MainRings rings;                        // present only while active
  std::unique_ptr<AudioRuntime> runtime;  // present only while active
  EditorSlot editor;                      // the editor while open, and its link to this instance
  std::unique_ptr<ResourceKeeper> keeper;  // what the device only looks up (Orvo's wavetables)
};

// [main-thread] a new instance of the row (below 45); the host owns it until `destroy`.
clap::clap_plugin* make_plugin_instance(std::size_t row, const clap::clap_plugin_descriptor* desc,
                                        const clap::clap_host* host);

// [any-thread] the instance behind a clap_plugin.
inline PluginInstance* instance_of(const clap::clap_plugin* plugin) {
  return static_cast<PluginInstance*>(plugin->plugin_data);
}

// The callbacks of the extensions, each table static (defined beside their callbacks).
// [any-thread]
const void* plugin_extension(const PluginInstance& p, const char* id);
// [main-thread]
void serve_main_thread(PluginInstance& p);
// [main-thread] gives the instance's editor slot its host and its link to the instance.
void attach_editor_slot(PluginInstance& p);

}  // namespace hm
