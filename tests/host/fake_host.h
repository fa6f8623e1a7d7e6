#pragma once
// A small CLAP host for tests: it loads the built Hushmere.clap with dlopen, offers the host
// extensions latency, params, state, thread-check, log and timer-support, counts what the
// plug-in asks of it, and serves request_callback and timers from a main-thread pump.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "clap-plugins/abi/clap_abi.h"
#include "tools/hushmere-render/plugin_library.h"

namespace hm::test {

// The path of the Hushmere.clap this build made.
const char* hushmere_clap_path();

class FakeHost {
 public:
  FakeHost();
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;
  ~FakeHost();

  const clap::clap_host* host() const { return &host_; }

  // [main-thread] creates the plug-in `plugin_id` from the library and remembers it for the
  // pump; null when the factory refuses.
  const clap::clap_plugin* create(const PluginLibrary& library, const char* plugin_id);
  // [main-thread] destroys the remembered plug-in, if any.
  void destroy();
  const clap::clap_plugin* plugin() const { return plugin_; }

  // [any-thread] the plug-in's extension record, or null.
  template <class T>
  const T* extension(const char* id) const {
    if (plugin_ == nullptr || plugin_->get_extension == nullptr) return nullptr;
    return static_cast<const T*>(plugin_->get_extension(plugin_, id));
  }

  // [main-thread] answers a pending request_callback with on_main_thread and fires due timers
  // (all registered timers when `all_timers`). Returns how many callbacks it made.
  int pump(bool all_timers = false);

  // Marks the calling thread as the audio thread for thread-check (until cleared).
  void set_audio_thread(std::thread::id id) { audio_thread_.store(id); }

  std::atomic<int> callback_requests{0};
  std::atomic<int> restart_requests{0};
  std::atomic<int> process_requests{0};
  std::atomic<int> latency_changes{0};
  std::atomic<int> param_rescans{0};
  std::atomic<std::uint32_t> last_rescan_flags{0};
  std::atomic<int> param_clears{0};
  std::atomic<int> flush_requests{0};
  std::atomic<int> state_dirty_marks{0};

  struct LogLine {
    clap::clap_log_severity severity;
    std::string message;
  };
  // [any-thread] a copy of every line logged so far.
  std::vector<LogLine> log_lines() const;
  // [main-thread] ids of the timers now registered.
  std::vector<clap::clap_id> timer_ids() const;

 private:
  struct Timer {
    clap::clap_id id;
    std::chrono::milliseconds period;
    std::chrono::steady_clock::time_point next;
  };
  static FakeHost& self(const clap::clap_host* host);
  static const void* get_extension(const clap::clap_host* host, const char* id);

  clap::clap_host host_{};
  const clap::clap_plugin* plugin_ = nullptr;
  std::atomic<bool> callback_pending_{false};
  std::thread::id main_thread_;
  std::atomic<std::thread::id> audio_thread_{};
  mutable std::mutex log_mutex_;
  std::vector<LogLine> log_;
  std::vector<Timer> timers_;
  clap::clap_id next_timer_id_ = 1;

  clap::clap_host_latency latency_ext_{};
  clap::clap_host_params params_ext_{};
  clap::clap_host_state state_ext_{};
  clap::clap_host_thread_check thread_check_ext_{};
  clap::clap_host_log log_ext_{};
  clap::clap_host_timer_support timer_ext_{};
};

}  // namespace hm::test
