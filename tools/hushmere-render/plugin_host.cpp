/*
 * Keeps one plug-in instance alive and moves it through CLAP's life cycle: load, create, activate,
 * process, then deactivate and destroy. The constructor fills the host record whose callbacks lead
 * back to this object through host_data, where they count requests. A request for the main thread
 * only sets a flag, which pump() later answers. Audio blocks, flushes and state calls go to the
 * shared helpers with plugin_, so create() must have succeeded before them.
 */
#include "tools/hushmere-render/plugin_host.h"

#include <algorithm>

#include <cstring>
#include <string_view>

namespace hm::render {
namespace {

using namespace hm::clap;

PluginHost* self(const clap_host* h) { return static_cast<PluginHost*>(h->host_data); }

// Shortens the way from a host record to its counters for the captureless callbacks below.
struct Counters {
  static HostCounters& of(const clap_host* h) { return self(h)->counters(); }
};

}  // namespace

PluginHost::PluginHost() {
  host_.clap_version = kClapVersion;
  host_.host_data = this;
  host_.name = "hushmere-render";
  host_.vendor = "Quorvane";
  host_.url = "";
  host_.version = "1.0.0";
  // Hands out addresses of members, so this object must not move while a plug-in lives. A null
  // answer means the extension is not supported.
  host_.get_extension = [](const clap_host* h, const char* id) -> const void* {
    // A string_view must not be built from a null pointer.
    const std::string_view s = id ? id : "";
    PluginHost* p = self(h);
    if (s == CLAP_EXT_LATENCY) return &p->host_latency_;
    if (s == CLAP_EXT_PARAMS) return &p->host_params_;
    if (s == CLAP_EXT_STATE) return &p->host_state_;
    return nullptr;
  };
  host_.request_restart = [](const clap_host* h) { Counters::of(h).restarts++; };
  host_.request_process = [](const clap_host* h) { Counters::of(h).process_requests++; };
  host_.request_callback = [](const clap_host* h) {
    Counters::of(h).callbacks++;
    self(h)->callback_pending_.store(true);
  };
  host_latency_.changed = [](const clap_host* h) { Counters::of(h).latency_changed++; };
  host_params_.rescan = [](const clap_host* h, clap_param_rescan_flags f) {
    Counters::of(h).rescans++;
    Counters::of(h).last_rescan_flags = f;
  };
  // This and mark_dirty do nothing, but are set so that a plug-in can call them.
  host_params_.clear = [](const clap_host*, clap_id, clap_param_clear_flags) {};
  host_params_.request_flush = [](const clap_host* h) { Counters::of(h).flush_requests++; };
  host_state_.mark_dirty = [](const clap_host*) {};
}

// Runs before the members are destroyed, so the instance is gone while library_ still exists.
PluginHost::~PluginHost() { destroy(); }

std::unique_ptr<PluginHost> PluginHost::load(const std::string& path, std::string& error) {
  std::unique_ptr<PluginHost> h(new PluginHost());
  if (!h->library_.open(path)) {
    error = h->library_.error();
    return nullptr;
  }
  h->factory_ = h->library_.plugin_factory();
  if (!h->factory_) {
    error = path + " offers no plug-in factory";
    return nullptr;
  }
  return h;
}

bool PluginHost::create(std::uint32_t index) {
  destroy();
  const clap_plugin_descriptor* d = factory_->get_plugin_descriptor(factory_, index);
  if (!d) return false;
  plugin_ = factory_->create_plugin(factory_, &host_, d->id);
  // If init fails, plugin_ stays set, so the next create() or the destructor still destroys it, as
  // CLAP requires. Extensions are asked for only after init, because CLAP forbids it earlier; each
  // may be null.
  if (!plugin_ || !plugin_->init(plugin_)) return false;
  auto ext = [&](const char* id) { return plugin_->get_extension(plugin_, id); };
  params_ = static_cast<const clap_plugin_params*>(ext(CLAP_EXT_PARAMS));
  state_ = static_cast<const clap_plugin_state*>(ext(CLAP_EXT_STATE));
  latency_ = static_cast<const clap_plugin_latency*>(ext(CLAP_EXT_LATENCY));
  tail_ = static_cast<const clap_plugin_tail*>(ext(CLAP_EXT_TAIL));
  render_ = static_cast<const clap_plugin_render*>(ext(CLAP_EXT_RENDER));
  return true;
}

void PluginHost::destroy() {
  if (!plugin_) return;
  deactivate();
  plugin_->destroy(plugin_);
  plugin_ = nullptr;
}

bool PluginHost::activate(double sample_rate, std::uint32_t min_frames, std::uint32_t max_frames) {
  if (!plugin_ || active_) return false;
  active_ = plugin_->activate(plugin_, sample_rate, min_frames, max_frames);
  // A refused start does not undo the activation: the result is still true, and processing_ stays
  // false so that deactivate() skips stop_processing.
  if (active_) processing_ = plugin_->start_processing(plugin_);
  return active_;
}

// Undoes activate() in reverse order, and does nothing when not active, so destroy() can call it
// in either state.
void PluginHost::deactivate() {
  if (!active_) return;
  if (processing_) plugin_->stop_processing(plugin_);
  processing_ = false;
  plugin_->deactivate(plugin_);
  active_ = false;
}

void PluginHost::pump() {
  // The exchange clears the flag before the call, so a request made inside on_main_thread is kept
  // for the next pump.
  if (plugin_ && callback_pending_.exchange(false)) plugin_->on_main_thread(plugin_);
}

clap_process_status PluginHost::process(HostBuffers& b, std::uint32_t frames, bool sidechain,
                                        const std::vector<test::AnyEvent>& events,
                                        const clap_event_transport* transport) {
  return process_block(plugin_, b, frames, sidechain, events_, events, transport);
}

void PluginHost::flush(const std::vector<test::AnyEvent>& events) { flush_params(plugin_, events_, events); }

std::optional<std::string> PluginHost::save_state() { return save_plugin_state(plugin_); }

bool PluginHost::load_state(const std::string& bytes) { return load_plugin_state(plugin_, bytes); }

// None when the plug-in has no params extension or does not accept the id.
std::optional<double> PluginHost::param_value(std::uint32_t id) const {
  double v = 0.0;
  if (!params_ || !params_->get_value(plugin_, id, &v)) return std::nullopt;
  return v;
}

}  // namespace hm::render
