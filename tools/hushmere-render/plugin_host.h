#pragma once
// A small offline CLAP host: opens a plug-in library through clap_entry as a DAW does, offers
// the host extensions the shell asks for (latency, params, state), counts the plug-in's requests
// and serves request_callback on its main thread through `pump`.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clap-plugins/abi/clap_abi.h"
#include "tools/hushmere-render/host_calls.h"
#include "tools/hushmere-render/plugin_library.h"

namespace hm::render {

struct HostCounters {
  std::atomic<int> callbacks{0};        // request_callback calls
  std::atomic<int> restarts{0};         // request_restart calls
  std::atomic<int> process_requests{0}; // request_process calls
  std::atomic<int> rescans{0};          // params rescan calls
  std::atomic<int> flush_requests{0};   // params request_flush calls
  std::atomic<int> latency_changed{0};  // latency changed calls
  std::atomic<std::uint32_t> last_rescan_flags{0};
};

class PluginHost {
 public:
  ~PluginHost();
  // [main-thread] dlopen + clap_entry->init + the plug-in factory; null with `error` set.
  static std::unique_ptr<PluginHost> load(const std::string& path, std::string& error);

  // [main-thread] creates and inits the factory's plug-in of this index; false when it fails.
  bool create(std::uint32_t index = 0);
  // [main-thread] destroys the plug-in (deactivating first when needed).
  void destroy();
  bool activate(double sample_rate, std::uint32_t min_frames = 1, std::uint32_t max_frames = 4096);
  void deactivate();
  // [main-thread] answers a pending request_callback with on_main_thread.
  void pump();

  // [audio-thread] one block of `frames` through the buffers, with the given events.
  clap::clap_process_status process(HostBuffers& b, std::uint32_t frames, bool sidechain,
                                    const std::vector<test::AnyEvent>& events,
                                    const clap::clap_event_transport* transport = nullptr);
  // Out-events of the last process or flush.
  std::vector<test::AnyEvent>& out_events() { return events_.out.events; }
  // [main-thread] the params flush with the given in-events.
  void flush(const std::vector<test::AnyEvent>& events);

  // [main-thread] through clap.state streams.
  std::optional<std::string> save_state();
  bool load_state(const std::string& bytes);

  // [main-thread] a parameter's value through clap.params, none for an unknown id.
  std::optional<double> param_value(std::uint32_t id) const;

  const clap::clap_plugin* plugin() const { return plugin_; }
  const clap::clap_plugin_factory* factory() const { return factory_; }
  const clap::clap_plugin_params* params() const { return params_; }
  const clap::clap_plugin_state* state() const { return state_; }
  const clap::clap_plugin_latency* latency() const { return latency_; }
  const clap::clap_plugin_tail* tail() const { return tail_; }
  const clap::clap_plugin_render* render_ext() const { return render_; }
  HostCounters& counters() { return counters_; }
  const clap::clap_host* host() const { return &host_; }
  bool active() const { return active_; }

 private:
  PluginHost();
  PluginLibrary library_;
  const clap::clap_plugin_factory* factory_ = nullptr;
  const clap::clap_plugin* plugin_ = nullptr;
  const clap::clap_plugin_params* params_ = nullptr;
  const clap::clap_plugin_state* state_ = nullptr;
  const clap::clap_plugin_latency* latency_ = nullptr;
  const clap::clap_plugin_tail* tail_ = nullptr;
  const clap::clap_plugin_render* render_ = nullptr;
  bool active_ = false;
  bool processing_ = false;
  std::atomic<bool> callback_pending_{false};
  HostCounters counters_;
  clap::clap_host host_{};
  clap::clap_host_latency host_latency_{};
  clap::clap_host_params host_params_{};
  clap::clap_host_state host_state_{};
  HostEvents events_;
};

}  // namespace hm::render
