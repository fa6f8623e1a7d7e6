#include "tools/hushmere-render/plugin_host.h"

#include <dlfcn.h>

#include <algorithm>

#include <cstring>
#include <string_view>

namespace hm::render {
namespace {

using namespace hm::clap;

PluginHost* self(const clap_host* h) { return static_cast<PluginHost*>(h->host_data); }

struct Counters {
  static HostCounters& of(const clap_host* h) { return self(h)->counters(); }
};

}  // namespace

HostBuffers::HostBuffers(std::uint32_t max_frames) {
  for (auto& v : in) v.assign(max_frames, 0.0f);
  for (auto& v : out) v.assign(max_frames, 0.0f);
  in_main[0] = in[0].data(), in_main[1] = in[1].data();
  in_side[0] = in[2].data(), in_side[1] = in[3].data();
  out_ptr[0] = out[0].data(), out_ptr[1] = out[1].data();
  inputs[0] = {in_main, nullptr, 2, 0, 0};
  inputs[1] = {in_side, nullptr, 2, 0, 0};
  outputs[0] = {out_ptr, nullptr, 2, 0, 0};
}

PluginHost::PluginHost() {
  host_.clap_version = kClapVersion;
  host_.host_data = this;
  host_.name = "hushmere-render";
  host_.vendor = "Quorvane";
  host_.url = "";
  host_.version = "1.0.0";
  host_.get_extension = [](const clap_host* h, const char* id) -> const void* {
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
  host_params_.clear = [](const clap_host*, clap_id, clap_param_clear_flags) {};
  host_params_.request_flush = [](const clap_host* h) { Counters::of(h).flush_requests++; };
  host_state_.mark_dirty = [](const clap_host*) {};
  // Room reserved up front so that a block's event traffic allocates nothing here.
  in_.events.reserve(4096);
  out_.events.reserve(4096);
}

PluginHost::~PluginHost() {
  destroy();
  if (entry_) entry_->deinit();
  // The library stays mapped: the plug-in pins itself for the life of the process.
}

std::unique_ptr<PluginHost> PluginHost::load(const std::string& path, std::string& error) {
  std::unique_ptr<PluginHost> h(new PluginHost());
  h->lib_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h->lib_) {
    error = std::string("cannot open plug-in: ") + dlerror();
    return nullptr;
  }
  h->entry_ = static_cast<const clap_plugin_entry*>(dlsym(h->lib_, "clap_entry"));
  if (!h->entry_) {
    error = "no clap_entry in " + path;
    return nullptr;
  }
  if (!h->entry_->init(path.c_str())) {
    h->entry_ = nullptr;
    error = "clap_entry init failed";
    return nullptr;
  }
  h->factory_ = static_cast<const clap_plugin_factory*>(h->entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
  if (!h->factory_) {
    error = "no plug-in factory";
    return nullptr;
  }
  return h;
}

bool PluginHost::create(std::uint32_t index) {
  destroy();
  const clap_plugin_descriptor* d = factory_->get_plugin_descriptor(factory_, index);
  if (!d) return false;
  plugin_ = factory_->create_plugin(factory_, &host_, d->id);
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
  if (active_) processing_ = plugin_->start_processing(plugin_);
  return active_;
}

void PluginHost::deactivate() {
  if (!active_) return;
  if (processing_) plugin_->stop_processing(plugin_);
  processing_ = false;
  plugin_->deactivate(plugin_);
  active_ = false;
}

void PluginHost::pump() {
  if (plugin_ && callback_pending_.exchange(false)) plugin_->on_main_thread(plugin_);
}

clap_process_status PluginHost::process(HostBuffers& b, std::uint32_t frames, bool sidechain,
                                        const std::vector<test::AnyEvent>& events,
                                        const clap_event_transport* transport) {
  in_.events.assign(events.begin(), events.end());
  out_.events.clear();
  clap_process p{};
  p.steady_time = -1;
  p.frames_count = frames;
  p.transport = transport;
  p.audio_inputs = b.inputs;
  p.audio_inputs_count = sidechain ? 2 : 1;
  p.audio_outputs = b.outputs;
  p.audio_outputs_count = 1;
  p.in_events = &in_.list;
  p.out_events = &out_.list;
  return plugin_->process(plugin_, &p);
}

void PluginHost::flush(const std::vector<test::AnyEvent>& events) {
  in_.events.assign(events.begin(), events.end());
  out_.events.clear();
  if (params_) params_->flush(plugin_, &in_.list, &out_.list);
}

std::optional<std::string> PluginHost::save_state() {
  std::string bytes;
  clap_ostream s{&bytes, [](const clap_ostream* st, const void* buf, std::uint64_t n) -> std::int64_t {
                   static_cast<std::string*>(st->ctx)->append(static_cast<const char*>(buf), n);
                   return static_cast<std::int64_t>(n);
                 }};
  if (!state_ || !state_->save(plugin_, &s)) return std::nullopt;
  return bytes;
}

bool PluginHost::load_state(const std::string& bytes) {
  struct Reader {
    const std::string* bytes;
    std::size_t at = 0;
  } r{&bytes};
  clap_istream s{&r, [](const clap_istream* st, void* buf, std::uint64_t n) -> std::int64_t {
                   auto* rd = static_cast<Reader*>(st->ctx);
                   const std::size_t k = std::min<std::size_t>(n, rd->bytes->size() - rd->at);
                   std::memcpy(buf, rd->bytes->data() + rd->at, k);
                   rd->at += k;
                   return static_cast<std::int64_t>(k);
                 }};
  return state_ && state_->load(plugin_, &s);
}

std::optional<std::uint32_t> PluginHost::param_id_by_name(const std::string& display_name) const {
  if (!params_) return std::nullopt;
  for (std::uint32_t i = 0, n = params_->count(plugin_); i < n; ++i) {
    clap_param_info info{};
    if (params_->get_info(plugin_, i, &info) && display_name == info.name) return info.id;
  }
  return std::nullopt;
}

std::optional<double> PluginHost::param_value(std::uint32_t id) const {
  double v = 0.0;
  if (!params_ || !params_->get_value(plugin_, id, &v)) return std::nullopt;
  return v;
}

}  // namespace hm::render
