// The plug-in object's life, its component and edit-controller sides, the CLAP host it offers
// the plug-in and the main-thread service. The audio side is in plugin_process.cpp.
#include "vst3/plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/util/unicode_text.h"
#include "vst3/faces.h"
#include "vst3/text16.h"
#include "vst3/view.h"

namespace hm::vst3 {

using namespace hm::clap;

namespace {

constexpr uint32_t kEditRing = 1024;
constexpr uint32_t kEventCapacity = 4096;
constexpr uint32_t kMaxStateBytes = 64u << 20;  // well past any state the plug-in writes

// The IBStream side of the CLAP state streams.
int64_t write_to_ibstream(const clap_ostream* s, const void* buffer, uint64_t size) {
  auto* stream = static_cast<IBStream*>(s->ctx);
  // VST 3 counts bytes in an int32, so one call passes on at most 1 GiB. A shorter write is no
  // error in CLAP: the plug-in sees the count returned and carries on from there.
  const int32_t n = static_cast<int32_t>(std::min<uint64_t>(size, 1u << 30));
  int32_t written = 0;
  if (stream->vtbl->write(stream, const_cast<void*>(buffer), n, &written) != kResultOk) return -1;
  return written;
}

// Read position over a string it doesn't own; the string has to outlive the load. The position
// never passes the size, as each read is cut to what is left.
struct MemoryReader {
  const std::string* bytes;
  std::size_t at = 0;
};
int64_t read_from_memory(const clap_istream* s, void* buffer, uint64_t size) {
  auto* r = static_cast<MemoryReader*>(s->ctx);
  // At the end n is 0, which CLAP reads as end of stream. For 5000 bytes read 4096 at a time the
  // results are 4096, 904 and 0.
  const std::size_t n = std::min<std::size_t>(size, r->bytes->size() - r->at);
  std::memcpy(buffer, r->bytes->data() + r->at, n);
  r->at += n;
  return static_cast<int64_t>(n);
}

}  // namespace

// Fills in the faces and the whole host side first, then creates the plug-in and reads what it
// offers. When creation or init fails the constructor returns early, with no ports, parameters or
// rings set up; callers have to test ok() before using the object.
Plugin::Plugin(const clap_plugin_factory* factory, const char* clap_id) {
  component_face.vtbl = &kComponentVtbl;
  processor_face.vtbl = &kProcessorVtbl;
  controller_face.vtbl = &kControllerVtbl;
  connection_face.vtbl = &kConnectionVtbl;
  requirements_face.vtbl = &kRequirementsVtbl;

  host_.clap_version = kClapVersion;
  host_.host_data = this;
  host_.name = "Hushmere VST3";
  host_.vendor = "Quorvane";
  host_.url = "";
  host_.version = "1.0.0";
  host_.get_extension = host_extension;
  // [any-thread] a restart is how the plug-in reports a new latency.
  host_.request_restart = [](const clap_host* h) {
    // Only flags are set here, as the call may come from the audio thread, where the host's
    // handler must not be called. serve() picks them up on the main thread.
    self(h).restart_requested_.store(true);
    self(h).callback_requested_.store(true);
  };
  // [any-thread] VST 3 hosts call process whenever they run.
  host_.request_process = [](const clap_host*) {};
  // [any-thread]
  host_.request_callback = [](const clap_host* h) { self(h).callback_requested_.store(true); };
  // [main-thread]
  host_latency_.changed = [](const clap_host* h) { self(h).restart_requested_.store(true); };
  // [main-thread]
  host_params_.rescan = [](const clap_host* h, clap_param_rescan_flags flags) {
    // Flags from several calls gather until serve() takes them all at once.
    self(h).rescan_flags_.fetch_or(flags);
  };
  // [main-thread]
  host_params_.clear = [](const clap_host*, clap::clap_id, clap_param_clear_flags) {};
  // [any-thread]
  host_params_.request_flush = [](const clap_host* h) { self(h).flush_requested_.store(true); };
  // [any-thread]
  host_state_.mark_dirty = [](const clap_host*) {};
  // [main-thread]
  host_tail_.changed = [](const clap_host*) {};
  // [any-thread]
  host_log_.log = [](const clap_host*, clap_log_severity, const char*) {};
  // The editor's wishes go to the open view, and through it to the host's frame and run loop.
  // [main-thread]
  host_gui_.resize_hints_changed = [](const clap_host*) {};
  // [main-thread]
  host_gui_.request_resize = [](const clap_host* h, uint32_t w, uint32_t hh) {
    return self(h).view_ != nullptr && self(h).view_->request_resize(w, hh);
  };
  // [main-thread] an embedded editor is shown and hidden by its host window
  host_gui_.request_show = [](const clap_host*) { return false; };
  // [main-thread]
  host_gui_.request_hide = [](const clap_host*) { return false; };
  // [main-thread]
  host_gui_.closed = [](const clap_host*, bool) {};
  // [main-thread]
  host_timer_.register_timer = [](const clap_host* h, uint32_t period_ms, clap::clap_id* id) {
    return self(h).view_ != nullptr && self(h).view_->register_timer(period_ms, id);
  };
  // [main-thread]
  host_timer_.unregister_timer = [](const clap_host* h, clap::clap_id id) {
    return self(h).view_ != nullptr && self(h).view_->unregister_timer(id);
  };
  // [main-thread] the editor reads its X connection when the run loop reports it readable
  host_fd_.register_fd = [](const clap_host* h, int fd, clap_posix_fd_flags_t) {
    return self(h).view_ != nullptr && self(h).view_->register_fd(fd);
  };
  // [main-thread]
  host_fd_.modify_fd = [](const clap_host* h, int fd, clap_posix_fd_flags_t) {
    return self(h).view_ != nullptr;
  };
  // [main-thread]
  host_fd_.unregister_fd = [](const clap_host* h, int fd) {
    return self(h).view_ != nullptr && self(h).view_->unregister_fd(fd);
  };

  if (factory == nullptr || clap_id == nullptr) return;
  // host_ has to be complete by now: a plug-in may ask for host extensions as early as its init.
  const clap_plugin* plugin = factory->create_plugin(factory, &host_, clap_id);
  if (plugin == nullptr) return;
  if (!plugin->init(plugin)) {
    plugin->destroy(plugin);
    return;
  }
  clap_ = plugin;
  params_ext_ = extension<clap_plugin_params>(CLAP_EXT_PARAMS);
  state_ext_ = extension<clap_plugin_state>(CLAP_EXT_STATE);
  latency_ext_ = extension<clap_plugin_latency>(CLAP_EXT_LATENCY);
  tail_ext_ = extension<clap_plugin_tail>(CLAP_EXT_TAIL);
  render_ext_ = extension<clap_plugin_render>(CLAP_EXT_RENDER);
  read_ports();
  read_params();
  edits_ = make_ring<EditMessage>(kEditRing);
  host_edits_ = make_ring<HostEdit>(kEditRing);
  // Room for the events is taken on the main thread, as process must not allocate.
  in_events_.reserve(kEventCapacity);
  out_events_.reserve(kEventCapacity);
  main_out_events_.reserve(kEventCapacity);
}

// terminate() goes first, as deactivating still needs clap_; a host that never called terminate
// itself is covered too.
Plugin::~Plugin() {
  terminate();
  if (clap_ != nullptr) clap_->destroy(clap_);
}

tresult Plugin::query(const uint8_t* iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  // The component face answers for FUnknown and IPluginBase as well. The controller face could
  // serve both, but COM-style identity needs the same FUnknown pointer at each query.
  if (same_tuid(iid, kFUnknownIid) || same_tuid(iid, kIPluginBaseIid) || same_tuid(iid, kIComponentIid))
    *obj = &component_face;
  else if (same_tuid(iid, kIAudioProcessorIid))
    *obj = &processor_face;
  else if (same_tuid(iid, kIEditControllerIid))
    *obj = &controller_face;
  else if (same_tuid(iid, kIConnectionPointIid))
    *obj = &connection_face;
  else if (same_tuid(iid, kIProcessContextRequirementsIid))
    *obj = &requirements_face;
  if (*obj == nullptr) return kNoInterface;
  add_ref();
  return kResultOk;
}

// ---- ports and parameters ----------------------------------------------------------------------

void Plugin::read_ports() {
  if (auto* ports = extension<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS)) {
    for (bool is_input : {true, false}) {
      auto& buses = is_input ? inputs_ : outputs_;
      for (uint32_t i = 0, n = ports->count(clap_, is_input); i < n; ++i) {
        clap_audio_port_info info{};
        if (!ports->get(clap_, i, is_input, &info)) continue;
        const bool main = (info.flags & CLAP_AUDIO_PORT_IS_MAIN) != 0;
        buses.push_back({info.name, std::clamp<uint32_t>(info.channel_count, 1, 2), main, main});
      }
    }
  }
  if (auto* notes = extension<clap_plugin_note_ports>(CLAP_EXT_NOTE_PORTS)) {
    note_input_ = notes->count(clap_, true) > 0;
    note_output_ = notes->count(clap_, false) > 0;
  }
}

// Builds the parameter table in the plug-in's order, which gives the host its index, and beside it
// a list of id and position pairs, sorted at the end so that row_of() can search by id.
void Plugin::read_params() {
  if (params_ext_ == nullptr) return;
  for (uint32_t i = 0, n = params_ext_->count(clap_); i < n; ++i) {
    clap_param_info info{};
    if (!params_ext_->get_info(clap_, i, &info)) continue;
    ParamRow row;
    row.id = info.id;
    row.flags = info.flags;
    row.min = info.min_value;
    row.max = std::max(info.max_value, info.min_value);
    row.default_value = info.default_value;
    // A VST 3 step count is the number of values less one: a range of 0 to 3 gives 3 steps for 4
    // values.
    if (info.flags & (CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM))
      row.step_count = static_cast<int32_t>(std::llround(row.max - row.min));
    row.name = info.name;
    param_index_.emplace_back(row.id, static_cast<uint32_t>(params_.size()));
    params_.push_back(std::move(row));
  }
  std::sort(param_index_.begin(), param_index_.end());
}

const ParamRow* Plugin::row_of(clap_id id) const {
  // Pairs sort by id and then by position, so searching for the id with position 0 lands on the
  // first row that has the id, or on the next larger id when there is none.
  auto it = std::lower_bound(param_index_.begin(), param_index_.end(), std::make_pair(id, 0u));
  if (it == param_index_.end() || it->first != id) return nullptr;
  return &params_[it->second];
}

// ---- component ---------------------------------------------------------------------------------

tresult Plugin::initialize(FUnknown* context) {
  if (initialized_) return kResultOk;  // hosts may initialise the controller face again
  if (context != nullptr) {
    context->vtbl->add_ref(context);
    context_ = context;
  }
  initialized_ = true;
  return kResultOk;
}

// May run twice, once from the host and once from the destructor, so each step tests what is left
// to do. Deactivation comes before the handler is released because set_active(false) still sends
// it the last edits.
tresult Plugin::terminate() {
  if (active_) set_active(false);
  if (handler_ != nullptr) release_object(handler_);
  handler_ = nullptr;
  if (context_ != nullptr) release_object(context_);
  context_ = nullptr;
  initialized_ = false;
  return kResultOk;
}

int32_t Plugin::bus_count(int32_t type, int32_t dir) const {
  // A direction other than kInput counts as output. An unknown media type has 0 buses, so
  // bus_info() and activate_bus() refuse each index for it.
  if (type == kAudio) return static_cast<int32_t>((dir == kInput ? inputs_ : outputs_).size());
  if (type == kEvent) return (dir == kInput ? note_input_ : note_output_) ? 1 : 0;
  return 0;
}

tresult Plugin::bus_info(int32_t type, int32_t dir, int32_t index, BusInfo* info) const {
  if (info == nullptr || index < 0 || index >= bus_count(type, dir)) return kInvalidArgument;
  *info = BusInfo{};
  info->media_type = type;
  info->direction = dir;
  if (type == kEvent) {
    info->channel_count = 16;
    copy_utf16(dir == kInput ? "Notes" : "Chords", info->name, 128);
    info->bus_type = static_cast<int32_t>(kMain);
    info->flags = kDefaultActive;
    return kResultOk;
  }
  const AudioBus& bus = (dir == kInput ? inputs_ : outputs_)[static_cast<std::size_t>(index)];
  info->channel_count = static_cast<int32_t>(bus.channels);
  copy_utf16(bus.name, info->name, 128);
  info->bus_type = static_cast<int32_t>(bus.main ? kMain : kAux);
  info->flags = bus.main ? uint32_t{kDefaultActive} : 0u;
  return kResultOk;
}

tresult Plugin::activate_bus(int32_t type, int32_t dir, int32_t index, bool state) {
  if (index < 0 || index >= bus_count(type, dir)) return kInvalidArgument;
  if (type == kAudio) (dir == kInput ? inputs_ : outputs_)[static_cast<std::size_t>(index)].active = state;
  return kResultOk;
}

// Deactivating delivers what is pending, stops and deactivates the plug-in, then serves once more.
// Activating sizes the buffers, passes on the render mode and activates with blocks of 1 to
// max_block_ frames; if the plug-in refuses, active_ stays false and the host may try again.
tresult Plugin::set_active(bool state) {
  if (!ok()) return kResultFalse;
  if (state == active_) return kResultOk;
  if (!state) {
    serve();
    // The audio thread has stopped calling process by now; stop_processing has no other place.
    if (started_) clap_->stop_processing(clap_);
    started_ = false;
    clap_->deactivate(clap_);
    active_ = false;
    // With active_ false, serve() can now run a flush that was asked for while active.
    serve();
    return kResultOk;
  }
  prepare_buffers();
  if (render_ext_ != nullptr)
    render_ext_->set(clap_, process_mode_ == kOffline ? CLAP_RENDER_OFFLINE : CLAP_RENDER_REALTIME);
  if (!clap_->activate(clap_, sample_rate_, 1, max_block_)) return kResultFalse;
  active_ = true;
  // A latency that differs from the one the host last read is announced now.
  in_set_active_ = true;
  // If the host last read 0 and the activated plug-in now reports 512, the host is told. It may
  // call latency_samples() from inside this restart; in_set_active_ then keeps serve() from
  // announcing the change a second time.
  if (latency_ext_ != nullptr && latency_ext_->get(clap_) != reported_latency_) restart(kLatencyChanged);
  // The comparison above has dealt with a latency request made during activation; left set, the
  // flag would bring another restart at the next serve().
  restart_requested_.store(false);
  in_set_active_ = false;
  return kResultOk;
}

tresult Plugin::save_state(IBStream* stream) {
  if (stream == nullptr) return kInvalidArgument;
  if (state_ext_ == nullptr) return kResultFalse;
  // A pending main-thread callback, or a pending flush while inactive, may still change the state,
  // so it runs before saving.
  serve();
  clap_ostream out{stream, write_to_ibstream};
  return state_ext_->save(clap_, &out) ? kResultOk : kResultFalse;
}

tresult Plugin::load_state(IBStream* stream) {
  if (stream == nullptr) return kInvalidArgument;
  if (state_ext_ == nullptr) return kResultFalse;
  // The whole stream first: a host stream may hand out less than asked at a time.
  std::string bytes;
  char chunk[4096];
  for (;;) {
    int32_t got = 0;
    if (stream->vtbl->read(stream, chunk, sizeof chunk, &got) != kResultOk) break;
    if (got <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(std::min<int32_t>(got, sizeof chunk)));
    // The total is checked after each chunk, so an endless stream is given up at most 4096 bytes
    // past the limit.
    if (bytes.size() > kMaxStateBytes) return kResultFalse;
  }
  MemoryReader reader{&bytes};
  clap_istream in{&reader, read_from_memory};
  if (!state_ext_->load(clap_, &in)) return kResultFalse;
  // When loading made the plug-in ask for a rescan, the host hears of the new values before this
  // call returns.
  serve();
  return kResultOk;
}

// ---- audio processor, main-thread side ----------------------------------------------------------

tresult Plugin::set_arrangements(const SpeakerArrangement* ins, int32_t n_in,
                                 const SpeakerArrangement* outs, int32_t n_out) {
  if (n_in < 0 || n_out < 0 || (n_in > 0 && !ins) || (n_out > 0 && !outs)) return kInvalidArgument;
  if (active_) return kResultFalse;
  auto fits = [](const std::vector<AudioBus>& buses, const SpeakerArrangement* arr, int32_t n) {
    // The number of buses must match too: offering one output arrangement to a plug-in with two
    // output buses gives kResultFalse, and nothing is changed.
    if (static_cast<std::size_t>(n) != buses.size()) return false;
    for (int32_t i = 0; i < n; ++i)
      if (arr[i] != (buses[static_cast<std::size_t>(i)].channels == 2 ? speaker::kStereo : speaker::kMono))
        return false;
    return true;
  };
  // The CLAP ports are fixed: the host gets kResultFalse and reads back what they are.
  return fits(inputs_, ins, n_in) && fits(outputs_, outs, n_out) ? kResultTrue : kResultFalse;
}

tresult Plugin::arrangement(int32_t dir, int32_t index, SpeakerArrangement* out) const {
  const auto& buses = dir == kInput ? inputs_ : outputs_;
  if (out == nullptr || index < 0 || static_cast<std::size_t>(index) >= buses.size()) return kInvalidArgument;
  *out = buses[static_cast<std::size_t>(index)].channels == 2 ? speaker::kStereo : speaker::kMono;
  return kResultOk;
}

uint32_t Plugin::latency_samples() {
  serve();
  // Remembered so that set_active() can tell whether the latency has moved since the host last
  // read it.
  reported_latency_ = latency_ext_ != nullptr ? latency_ext_->get(clap_) : 0;
  return reported_latency_;
}

uint32_t Plugin::tail_samples() {
  if (tail_ext_ == nullptr) return 0;
  const uint32_t t = tail_ext_->get(clap_);
  // CLAP takes INT32_MAX and above as an endless tail, which VST 3 writes as kInfiniteTail.
  return t >= static_cast<uint32_t>(INT32_MAX) ? kInfiniteTail : t;
}

// Only stores the values; set_active() uses them for the buffers, the render mode and activation.
// That is why it is refused while active, when they would no longer match the running plug-in.
tresult Plugin::setup_processing(const ProcessSetup* setup) {
  if (setup == nullptr) return kInvalidArgument;
  if (active_) return kResultFalse;
  if (setup->symbolic_sample_size != kSample32) return kResultFalse;
  if (!(setup->sample_rate > 0.0) || !std::isfinite(setup->sample_rate) || setup->max_samples_per_block < 1)
    return kInvalidArgument;
  sample_rate_ = setup->sample_rate;
  max_block_ = static_cast<uint32_t>(setup->max_samples_per_block);
  process_mode_ = setup->process_mode;
  return kResultOk;
}

tresult Plugin::set_processing(bool state) {
  processing_.store(state);
  return kResultOk;
}

// Runs before activation, so process finds its memory ready and isn't using these vectors while
// they change size. With 1 input, 2 outputs and blocks of 512 there are 2 x (1 + 2) = 6 channel
// pointers, 512 zeros and 2 x 512 x 2 = 2048 scratch samples.
void Plugin::prepare_buffers() {
  clap_ins_.assign(inputs_.size(), clap_audio_buffer{});
  clap_outs_.assign(outputs_.size(), clap_audio_buffer{});
  channel_ptrs_.assign(2 * (inputs_.size() + outputs_.size()), nullptr);
  zeros_.assign(max_block_, 0.0f);
  scratch_.assign(2 * std::size_t{max_block_} * std::max<std::size_t>(outputs_.size(), 1), 0.0f);
}

// ---- edit controller -----------------------------------------------------------------------------

tresult Plugin::param_info(int32_t index, ParameterInfo* info) const {
  if (info == nullptr || index < 0 || index >= param_count()) return kInvalidArgument;
  const ParamRow& r = params_[static_cast<std::size_t>(index)];
  *info = ParameterInfo{};
  info->id = r.id;
  copy_utf16(r.name, info->title, 128);
  copy_utf16(r.name, info->short_title, 128);
  info->step_count = r.step_count;
  info->default_normalized_value = to_normalized(r.id, r.default_value);
  info->unit_id = 0;  // the root unit
  int32_t flags = 0;
  if (r.flags & CLAP_PARAM_IS_AUTOMATABLE) flags |= kCanAutomate;
  if (r.flags & CLAP_PARAM_IS_ENUM) flags |= kIsList;
  if (r.flags & CLAP_PARAM_IS_HIDDEN) flags |= kIsHidden;
  if (r.flags & CLAP_PARAM_IS_READONLY) flags = (flags & ~kCanAutomate) | kIsReadOnly;
  if (r.flags & CLAP_PARAM_IS_PERIODIC) flags |= kIsWrapAround;
  if (r.flags & CLAP_PARAM_IS_BYPASS) flags |= kIsBypass;
  info->flags = flags;
  return kResultOk;
}

// Maps 0..1 linearly onto the range: 0.25 on 20 to 120 gives 45. With steps the result is rounded,
// so 0.4 on 0 to 3 gives 1.2 and then 1. Values outside 0..1 are clamped, NaN and infinities count
// as 0, and an unknown id returns the input unchanged.
double Plugin::to_plain(ParamID id, double normalized) const {
  const ParamRow* r = row_of(id);
  if (r == nullptr) return normalized;
  const double n = std::isfinite(normalized) ? std::clamp(normalized, 0.0, 1.0) : 0.0;
  const double plain = r->min + n * (r->max - r->min);
  return r->step_count > 0 ? std::clamp(std::round(plain), r->min, r->max) : plain;
}

// The inverse of to_plain(): 2 on a stepped 0 to 3 gives 2/3, which to_plain() turns back into 2.
// An empty range gives 0 rather than a division by zero.
double Plugin::to_normalized(ParamID id, double plain) const {
  const ParamRow* r = row_of(id);
  if (r == nullptr) return plain;
  if (!(r->max > r->min) || !std::isfinite(plain)) return 0.0;
  double v = std::clamp(plain, r->min, r->max);
  if (r->step_count > 0) v = std::round(v);
  return (v - r->min) / (r->max - r->min);
}

tresult Plugin::param_text(ParamID id, double normalized, char16* out) {
  if (out == nullptr || params_ext_ == nullptr || row_of(id) == nullptr) return kInvalidArgument;
  char text[256] = "";
  if (!params_ext_->value_to_text(clap_, id, to_plain(id, normalized), text, sizeof text)) return kResultFalse;
  copy_utf16(text, out, 128);
  return kResultOk;
}

tresult Plugin::param_from_text(ParamID id, const char16* text, double* normalized) {
  if (text == nullptr || normalized == nullptr || params_ext_ == nullptr || row_of(id) == nullptr)
    return kInvalidArgument;
  const std::string utf8 = utf8_from_utf16(text, 128);
  double plain = 0;
  if (!params_ext_->text_to_value(clap_, id, utf8.c_str(), &plain)) return kResultFalse;
  *normalized = to_normalized(id, plain);
  return kResultOk;
}

double Plugin::param_normalized(ParamID id) {
  serve();
  double plain = 0;
  if (params_ext_ == nullptr || !params_ext_->get_value(clap_, id, &plain)) return 0.0;
  return to_normalized(id, plain);
}

tresult Plugin::set_param_normalized(ParamID id, double normalized) {
  const ParamRow* r = row_of(id);
  if (r == nullptr) return kInvalidArgument;
  const double plain = to_plain(id, normalized);
  if (active_) {
    // The next process call hands it over, on the audio thread.
    if (host_edits_.producer.push(HostEdit{id, plain})) return kResultFalse;
    return kResultOk;
  }
  if (params_ext_ == nullptr) return kResultFalse;
  // While inactive no process call runs, so in_events_ is free for this thread and the value goes
  // straight to the plug-in through flush.
  EventSlot e{};
  e.value.header = {sizeof(clap_event_param_value), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  e.value.param_id = id;
  // In CLAP -1 stands for any note, port, channel or key, so the value applies to the whole
  // parameter.
  e.value.note_id = -1;
  e.value.port_index = e.value.channel = e.value.key = -1;
  e.value.value = plain;
  in_events_.clear();
  in_events_.push(e.header);
  main_out_events_.clear();
  params_ext_->flush(clap_, in_events_.input(), main_out_events_.output());
  in_events_.clear();
  forward_edits(main_out_events_);
  return kResultOk;
}

tresult Plugin::set_handler(IComponentHandler* handler) {
  if (handler == handler_) return kResultOk;
  if (handler != nullptr) handler->vtbl->unknown.add_ref(handler);
  if (handler_ != nullptr) release_object(handler_);
  handler_ = handler;
  return kResultOk;
}

IPlugView* Plugin::create_view(const char* name) {
  if (!ok() || name == nullptr || std::string_view(name) != kEditorViewType) return nullptr;
  auto* gui = extension<clap_plugin_gui>(CLAP_EXT_GUI);
  if (gui == nullptr) return nullptr;
  // One view at a time: the CLAP editor is one per plug-in.
  if (view_ != nullptr) return nullptr;
  auto* view = new View(*this, clap_, gui);
  view_ = view;
  return view->as_view();
}

// ---- the CLAP host -------------------------------------------------------------------------------

const void* Plugin::host_extension(const clap_host* host, const char* id) {
  if (id == nullptr) return nullptr;
  Plugin& p = self(host);
  const std::string_view name(id);
  // The structs are members, so the pointers stay good as long as this object, which outlives the
  // plug-in.
  if (name == CLAP_EXT_LATENCY) return &p.host_latency_;
  if (name == CLAP_EXT_PARAMS) return &p.host_params_;
  if (name == CLAP_EXT_STATE) return &p.host_state_;
  if (name == CLAP_EXT_TAIL) return &p.host_tail_;
  if (name == CLAP_EXT_LOG) return &p.host_log_;
  if (name == CLAP_EXT_GUI) return &p.host_gui_;
  if (name == CLAP_EXT_TIMER_SUPPORT) return &p.host_timer_;
  if (name == CLAP_EXT_POSIX_FD_SUPPORT) return &p.host_fd_;
  return nullptr;
}

// ---- main-thread service -------------------------------------------------------------------------

void Plugin::restart(int32_t flags) {
  if (handler_ != nullptr) handler_->vtbl->restart_component(handler_, flags);
}

// Turns the plug-in's events into edits on the host's handler. The event type tells which member
// of the slot holds the data, so it is tested before gesture or value is read. Values leave as
// normalised ones; other event types and foreign event spaces are skipped.
void Plugin::forward_edits(const EventList& events) {
  if (handler_ == nullptr) return;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const clap_event_header& h = events[i].header;
    if (h.space_id != CLAP_CORE_EVENT_SPACE_ID) continue;
    if (h.type == CLAP_EVENT_PARAM_GESTURE_BEGIN)
      handler_->vtbl->begin_edit(handler_, events[i].gesture.param_id);
    else if (h.type == CLAP_EVENT_PARAM_GESTURE_END)
      handler_->vtbl->end_edit(handler_, events[i].gesture.param_id);
    else if (h.type == CLAP_EVENT_PARAM_VALUE)
      handler_->vtbl->perform_edit(handler_, events[i].value.param_id,
                                   to_normalized(events[i].value.param_id, events[i].value.value));
  }
}

// Does on the main thread what the host callbacks only flagged. Host calls such as
// latency_samples() and save_state() lead here. The handler may make the host call one of them
// again from inside, and serving_ makes that inner call return at once.
void Plugin::serve() {
  if (!ok() || serving_) return;
  serving_ = true;
  // First, because the plug-in may set restart or rescan flags in it, which the next lines then
  // handle in the same pass. The flag is cleared before the call, so a request made during it is
  // kept for the next one.
  if (callback_requested_.exchange(false)) clap_->on_main_thread(clap_);
  if (restart_requested_.exchange(false) && !in_set_active_) restart(kLatencyChanged);
  if (const uint32_t flags = rescan_flags_.exchange(0)) {
    if (flags & (CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT)) restart(kParamValuesChanged);
    if (flags & (CLAP_PARAM_RESCAN_INFO | CLAP_PARAM_RESCAN_ALL)) restart(kParamTitlesChanged);
  }
  // Emptied even without a handler, so that old edits don't fill the ring or reach a handler set
  // later.
  while (auto m = edits_.consumer.pop()) {
    if (handler_ == nullptr) continue;
    if (m->kind == EditMessage::Begin) handler_->vtbl->begin_edit(handler_, m->id);
    if (m->kind == EditMessage::Perform) handler_->vtbl->perform_edit(handler_, m->id, to_normalized(m->id, m->value));
    if (m->kind == EditMessage::End) handler_->vtbl->end_edit(handler_, m->id);
  }
  // Outside activation the flush runs here; while active only the audio thread may call it.
  if (!active_ && params_ext_ != nullptr && flush_requested_.exchange(false)) {
    // The flag is tested last above, so a request made while active stays set rather than being
    // lost here.
    main_out_events_.clear();
    in_events_.clear();
    params_ext_->flush(clap_, in_events_.input(), main_out_events_.output());
    forward_edits(main_out_events_);
  }
  serving_ = false;
}

}  // namespace hm::vst3
