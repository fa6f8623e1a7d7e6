#pragma once
// One VST 3 instance around one CLAP plug-in: a single-component effect or instrument whose
// component, audio processor, edit controller and connection point are faces of one object.
// It drives the plug-in only through the CLAP interface the entry hands out.
//
// Sections: lifecycle and faces | component | audio processor | edit controller | the CLAP
// host it offers | main-thread service.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "clap-plugins/abi/clap_abi.h"
#include "engine/util/rings.h"
#include "vst3/abi/vst3_abi.h"
#include "vst3/object.h"

namespace hm::vst3 {

// One parameter as the host sees it, from the CLAP record.
struct ParamRow {
  clap::clap_id id = 0;
  uint32_t flags = 0;
  double min = 0, max = 1, default_value = 0;
  int32_t step_count = 0;  // 0: continuous
  std::string name;
};

struct AudioBus {
  std::string name;
  uint32_t channels = 2;
  bool main = true;
  bool active = true;
};

// An edit the audio side saw the plug-in make, for the host's component handler.
struct EditMessage {
  enum Kind : uint8_t { Begin, Perform, End } kind = Perform;
  clap::clap_id id = 0;
  double value = 0;  // plain
};

// A host value set outside process, for the plug-in's next process call.
struct HostEdit {
  clap::clap_id id = 0;
  double value = 0;  // plain
};

// One CLAP event of any kind the binding sends or receives.
union EventSlot {
  clap::clap_event_header header;
  clap::clap_event_note note;
  clap::clap_event_param_value value;
  clap::clap_event_param_gesture gesture;
  clap::clap_event_midi midi;
};

// A fixed-capacity CLAP event list: room is made on the main thread, the audio thread only
// fills and empties it. Events past the capacity are dropped and counted.
class EventList {
 public:
  // [main-thread]
  void reserve(std::size_t capacity);
  // [audio-thread, no alloc]
  void clear() { size_ = 0; }
  // [audio-thread, no alloc]
  bool push(const clap::clap_event_header& e);
  // [audio-thread, no alloc] orders by time, keeping the order of pushing among equal times.
  void sort_by_time();
  std::size_t size() const { return size_; }
  const EventSlot& operator[](std::size_t i) const { return slots_[i]; }
  const clap::clap_input_events* input() const { return &input_; }
  const clap::clap_output_events* output() const { return &output_; }
  uint64_t dropped() const { return dropped_; }

 private:
  std::vector<EventSlot> slots_;
  std::vector<EventSlot> order_;  // room to sort slots_ in
  std::size_t size_ = 0;
  uint64_t dropped_ = 0;
  clap::clap_input_events input_{this, &EventList::count, &EventList::get};
  clap::clap_output_events output_{this, &EventList::try_push};
  static uint32_t count(const clap::clap_input_events* list);
  static const clap::clap_event_header* get(const clap::clap_input_events* list, uint32_t i);
  static bool try_push(const clap::clap_output_events* list, const clap::clap_event_header* e);
};

class View;

class Plugin : public RefCounted {
 public:
  // [main-thread] creates and initialises the CLAP plug-in `clap_id`; ok() tells whether it did.
  Plugin(const clap::clap_plugin_factory* factory, const char* clap_id);
  ~Plugin() override;
  bool ok() const { return clap_ != nullptr; }

  // [any-thread] the face of interface `iid`, with a reference, or kNoInterface.
  tresult query(const uint8_t* iid, void** obj);

  // Main-thread work the plug-in asked for: its callback, a restart, a rescan, its edits.
  // [main-thread]
  void serve();

  // The faces (public for the method tables' sake).
  Face<Plugin> component_face{nullptr, this};
  Face<Plugin> processor_face{nullptr, this};
  Face<Plugin> controller_face{nullptr, this};
  Face<Plugin> connection_face{nullptr, this};
  Face<Plugin> requirements_face{nullptr, this};

  // ---- component ----
  tresult initialize(FUnknown* context);
  tresult terminate();
  int32_t bus_count(int32_t type, int32_t dir) const;
  tresult bus_info(int32_t type, int32_t dir, int32_t index, BusInfo* info) const;
  tresult activate_bus(int32_t type, int32_t dir, int32_t index, bool state);
  tresult set_active(bool state);
  tresult save_state(IBStream* stream);
  tresult load_state(IBStream* stream);

  // ---- audio processor ----
  tresult set_arrangements(const SpeakerArrangement* ins, int32_t n_in,
                           const SpeakerArrangement* outs, int32_t n_out);
  tresult arrangement(int32_t dir, int32_t index, SpeakerArrangement* out) const;
  uint32_t latency_samples();
  uint32_t tail_samples();
  tresult setup_processing(const ProcessSetup* setup);
  tresult set_processing(bool state);
  tresult process(ProcessData* data);

  // ---- edit controller ----
  int32_t param_count() const { return static_cast<int32_t>(params_.size()); }
  tresult param_info(int32_t index, ParameterInfo* info) const;
  tresult param_text(ParamID id, double normalized, char16* out);
  tresult param_from_text(ParamID id, const char16* text, double* normalized);
  double to_plain(ParamID id, double normalized) const;
  double to_normalized(ParamID id, double plain) const;
  double param_normalized(ParamID id);
  tresult set_param_normalized(ParamID id, double normalized);
  tresult set_handler(IComponentHandler* handler);
  IPlugView* create_view(const char* name);

  // ---- the editor's view ----
  // [main-thread] the view whose run loop serves the CLAP editor's timer and descriptor.
  void set_view(View* view) { view_ = view; }
  // [main-thread]
  void view_gone(View* view) {
    if (view_ == view) view_ = nullptr;
  }

 private:
  const ParamRow* row_of(clap::clap_id id) const;
  void read_ports();
  void read_params();
  void prepare_buffers();
  // [audio-thread, no alloc]
  void gather_events(const ProcessData& d, uint32_t frames);
  // [audio-thread, no alloc]
  void fill_transport(const ProcessContext* ctx);
  // [audio-thread, no alloc]
  void send_outputs(ProcessData& d, uint32_t frames);
  // [main-thread] the plug-in's edits to the component handler.
  void forward_edits(const EventList& events);
  void restart(int32_t flags);

  template <class T>
  const T* extension(const char* id) const {
    return static_cast<const T*>(clap_->get_extension(clap_, id));
  }

  // The CLAP host this object is to the plug-in.
  static const void* host_extension(const clap::clap_host* host, const char* id);
  static Plugin& self(const clap::clap_host* host) {
    return *static_cast<Plugin*>(host->host_data);
  }
  clap::clap_host host_{};
  clap::clap_host_latency host_latency_{};
  clap::clap_host_params host_params_{};
  clap::clap_host_state host_state_{};
  clap::clap_host_tail host_tail_{};
  clap::clap_host_log host_log_{};
  clap::clap_host_gui host_gui_{};
  clap::clap_host_timer_support host_timer_{};
  clap::clap_host_posix_fd_support host_fd_{};
  View* view_ = nullptr;

  const clap::clap_plugin* clap_ = nullptr;
  const clap::clap_plugin_params* params_ext_ = nullptr;
  const clap::clap_plugin_state* state_ext_ = nullptr;
  const clap::clap_plugin_latency* latency_ext_ = nullptr;
  const clap::clap_plugin_tail* tail_ext_ = nullptr;
  const clap::clap_plugin_render* render_ext_ = nullptr;

  FUnknown* context_ = nullptr;
  IComponentHandler* handler_ = nullptr;
  bool initialized_ = false;

  std::vector<AudioBus> inputs_, outputs_;
  bool note_input_ = false, note_output_ = false;
  std::vector<ParamRow> params_;
  std::vector<std::pair<clap::clap_id, uint32_t>> param_index_;  // sorted by id

  double sample_rate_ = 48000.0;
  uint32_t max_block_ = 1024;
  int32_t process_mode_ = kRealtime;
  bool active_ = false;
  bool in_set_active_ = false;
  uint32_t reported_latency_ = 0;
  std::atomic<bool> processing_{false};
  bool started_ = false;  // start_processing was called: audio thread while active

  // Audio-thread work space, sized on the main thread before activation.
  EventList in_events_, out_events_;
  EventList main_out_events_;
  clap::clap_event_transport transport_{};
  std::vector<clap::clap_audio_buffer> clap_ins_, clap_outs_;
  std::vector<float*> channel_ptrs_;  // two per port, inputs first
  std::vector<float> zeros_, scratch_;

  Ring<EditMessage> edits_;    // audio -> main
  Ring<HostEdit> host_edits_;  // main -> audio
  std::atomic<bool> callback_requested_{false};
  std::atomic<bool> restart_requested_{false};
  std::atomic<bool> flush_requested_{false};
  std::atomic<uint32_t> rescan_flags_{0};
  bool serving_ = false;
};

}  // namespace hm::vst3
