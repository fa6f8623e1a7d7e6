/*
 * Gives a plug-in the host side of CLAP by filling tables of function pointers whose callbacks
 * find their FakeHost again through host_data. Most requests are just counted, while a main-thread
 * callback request and the timers wait until the test calls pump, which then calls into the
 * plug-in. The thread that constructs the host is the main thread for thread-check. Counters, the
 * pending flag and the locked log can be touched from other threads, but the timer list has no
 * lock and belongs to the main thread.
 */
#include "tests/host/fake_host.h"

#include <algorithm>
#include <string_view>

namespace hm::test {

const char* hushmere_clap_path() { return HUSHMERE_CLAP_PATH; }

FakeHost::FakeHost() : main_thread_(std::this_thread::get_id()) {
  host_.clap_version = clap::kClapVersion;
  // The callbacks are plain function pointers and cannot capture this, so they rely on this
  // pointer. The host must stay at its address for as long as the plug-in lives.
  host_.host_data = this;
  host_.name = "hushmere-test-host";
  host_.vendor = "Hushmere tests";
  host_.url = "";
  host_.version = "1.0";
  host_.get_extension = get_extension;
  host_.request_restart = [](const clap::clap_host* h) { self(h).restart_requests++; };
  host_.request_process = [](const clap::clap_host* h) { self(h).process_requests++; };
  // The count and the flag differ on purpose: three requests before a pump add three to the count
  // but lead to one on_main_thread call.
  host_.request_callback = [](const clap::clap_host* h) {
    self(h).callback_requests++;
    self(h).callback_pending_.store(true);
  };

  latency_ext_.changed = [](const clap::clap_host* h) { self(h).latency_changes++; };
  params_ext_.rescan = [](const clap::clap_host* h, clap::clap_param_rescan_flags flags) {
    self(h).param_rescans++;
    self(h).last_rescan_flags.store(flags);
  };
  params_ext_.clear = [](const clap::clap_host* h, clap::clap_id, clap::clap_param_clear_flags) {
    self(h).param_clears++;
  };
  params_ext_.request_flush = [](const clap::clap_host* h) { self(h).flush_requests++; };
  state_ext_.mark_dirty = [](const clap::clap_host* h) { self(h).state_dirty_marks++; };
  thread_check_ext_.is_main_thread = [](const clap::clap_host* h) {
    return std::this_thread::get_id() == self(h).main_thread_;
  };
  // Until set_audio_thread is called the stored id is the default one, which matches no running
  // thread, so the answer is false everywhere.
  thread_check_ext_.is_audio_thread = [](const clap::clap_host* h) {
    return std::this_thread::get_id() == self(h).audio_thread_.load();
  };
  log_ext_.log = [](const clap::clap_host* h, clap::clap_log_severity severity, const char* msg) {
    std::lock_guard lock(self(h).log_mutex_);
    self(h).log_.push_back({severity, msg ? msg : ""});
  };
  timer_ext_.register_timer = [](const clap::clap_host* h, uint32_t period_ms,
                                 clap::clap_id* timer_id) {
    if (timer_id == nullptr) return false;
    FakeHost& host = self(h);
    // A period of 0 is raised to 1 ms, so a timer's next time always moves forward.
    auto period = std::chrono::milliseconds(std::max<uint32_t>(period_ms, 1));
    *timer_id = host.next_timer_id_++;
    host.timers_.push_back({*timer_id, period, std::chrono::steady_clock::now() + period});
    return true;
  };
  timer_ext_.unregister_timer = [](const clap::clap_host* h, clap::clap_id timer_id) {
    auto& timers = self(h).timers_;
    auto n = std::erase_if(timers, [&](const Timer& t) { return t.id == timer_id; });
    return n > 0;
  };
}

FakeHost::~FakeHost() { destroy(); }

FakeHost& FakeHost::self(const clap::clap_host* host) {
  return *static_cast<FakeHost*>(host->host_data);
}

// The records returned are members of this host, so they stay valid only as long as it does. An
// unknown id gives null.
const void* FakeHost::get_extension(const clap::clap_host* host, const char* id) {
  if (id == nullptr) return nullptr;
  FakeHost& h = self(host);
  std::string_view name(id);
  if (name == clap::CLAP_EXT_LATENCY) return &h.latency_ext_;
  if (name == clap::CLAP_EXT_PARAMS) return &h.params_ext_;
  if (name == clap::CLAP_EXT_STATE) return &h.state_ext_;
  if (name == clap::CLAP_EXT_THREAD_CHECK) return &h.thread_check_ext_;
  if (name == clap::CLAP_EXT_LOG) return &h.log_ext_;
  if (name == clap::CLAP_EXT_TIMER_SUPPORT) return &h.timer_ext_;
  return nullptr;
}

// Any earlier plug-in is destroyed first, so plugin_ is already null if the library has no
// factory. The new plug-in is only created here; calling init is left to the caller.
const clap::clap_plugin* FakeHost::create(const PluginLibrary& library, const char* plugin_id) {
  destroy();
  const clap::clap_plugin_factory* factory = library.plugin_factory();
  if (factory == nullptr) return nullptr;
  plugin_ = factory->create_plugin(factory, &host_, plugin_id);
  return plugin_;
}

void FakeHost::destroy() {
  // The plug-in goes before the timer list is cleared, so it can still unregister its timers while
  // it is being destroyed. A second call finds null and does nothing to it.
  if (plugin_ != nullptr) plugin_->destroy(plugin_);
  plugin_ = nullptr;
  timers_.clear();
}

int FakeHost::pump(bool all_timers) {
  int calls = 0;
  if (plugin_ == nullptr) return 0;
  // The flag is cleared before the call, so a request made inside on_main_thread is kept for the
  // next pump.
  if (callback_pending_.exchange(false)) {
    plugin_->on_main_thread(plugin_);
    ++calls;
  }
  auto* timer_support =
      extension<clap::clap_plugin_timer_support>(clap::CLAP_EXT_TIMER_SUPPORT);
  if (timer_support == nullptr) return calls;
  auto now = std::chrono::steady_clock::now();
  // Copy the ids: a timer callback may register or unregister timers.
  std::vector<clap::clap_id> due;
  for (Timer& t : timers_) {
    if (all_timers || t.next <= now) {
      due.push_back(t.id);
      // Counted from now and not from the missed time, so a late pump fires a timer once without
      // catching up: a 10 ms timer pumped 35 ms late fires once and is next due 10 ms after this
      // pump.
      t.next = now + t.period;
    }
  }
  for (clap::clap_id id : due) {
    timer_support->on_timer(plugin_, id);
    ++calls;
  }
  return calls;
}

std::vector<FakeHost::LogLine> FakeHost::log_lines() const {
  std::lock_guard lock(log_mutex_);
  return log_;
}

std::vector<clap::clap_id> FakeHost::timer_ids() const {
  std::vector<clap::clap_id> ids;
  for (const Timer& t : timers_) ids.push_back(t.id);
  return ids;
}

}  // namespace hm::test
