// get_extension, the small extensions (latency, tail, render, audio ports, note ports) and the
// main-thread service that answers the status bits the audio side raises.
#include <cstring>
#include <string_view>

#include "clap-plugins/device_values.h"
#include "clap-plugins/instance.h"
#include "clap-plugins/value_text.h"

namespace hm {

// Without extern, a const at namespace scope would have internal linkage and be private to this
// source.
extern const clap::clap_plugin_params kParamsExtension;
extern const clap::clap_plugin_state kStateExtension;

namespace {

using namespace hm::clap;

// Instruments and the note effect take notes; so do the audio effects whose records say so
// (Vocal Tune follows the notes held on its track when its midi_target is on).
bool takes_notes(const PluginInstance& p) {
  // The record is consulted only for audio effects; the other kinds answer true without a lookup.
  return p.row.kind != DeviceKind::AudioEffect || row_record(p.row_index).takes_notes;
}

// [main-thread]
uint32_t latency_get(const clap_plugin* plugin) {
  return instance_of(plugin)->store->latency.load();
}
const clap_plugin_latency kLatency{latency_get};

// [main-thread]
uint32_t tail_get(const clap_plugin* plugin) {
  // CLAP treats a tail of INT32_MAX or more as infinite, so a host should keep processing
  // instruments and effects after their input falls silent.
  return instance_of(plugin)->row.kind == DeviceKind::NoteEffect ? 0 : 2147483647u;
}
const clap_plugin_tail kTail{tail_get};

// [main-thread]
bool render_hard_realtime(const clap_plugin*) { return false; }

// [main-thread]
bool render_set(const clap_plugin* plugin, clap_plugin_render_mode mode) {
  PluginInstance* p = instance_of(plugin);
  const bool offline = mode == CLAP_RENDER_OFFLINE;
  // Setting the mode it already has succeeds without building a new engine.
  if (offline == p->offline) return true;
  p->offline = offline;
  // While inactive only the flag is stored; an active instance publishes an engine at once, and
  // the host gets that result.
  if (!p->store->active.load()) return true;
  return p->publish_engine();
}
const clap_plugin_render kRender{render_hard_realtime, render_set};

// [main-thread]
uint32_t audio_ports_count(const clap_plugin* plugin, bool is_input) {
  const PluginInstance* p = instance_of(plugin);
  if (!is_input) return p->row.kind == DeviceKind::NoteEffect ? 0 : 1;
  // An audio effect with a sidechain has 2 inputs and one without has 1. Instruments and note
  // effects have 0, since row_has_sidechain is false for them.
  return (p->row.kind == DeviceKind::AudioEffect ? 1 : 0) + (row_has_sidechain(p->row_index) ? 1 : 0);
}

// [main-thread]
bool audio_ports_get(const clap_plugin* plugin, uint32_t index, bool is_input,
                     clap_audio_port_info* info) {
  const PluginInstance* p = instance_of(plugin);
  // The count is the only bound on the index, so below this line input index 1 can only be the
  // second input of an effect that has one.
  if (!info || index >= audio_ports_count(plugin, is_input)) return false;
  const char* name = "Output";
  info->id = index;
  info->flags = CLAP_AUDIO_PORT_IS_MAIN;
  info->channel_count = 2;
  info->port_type = CLAP_PORT_STEREO;
  // An effect's output may share its buffer with input port 0. An instrument has no audio input to
  // pair with.
  info->in_place_pair = p->row.kind == DeviceKind::AudioEffect ? 0 : CLAP_INVALID_ID;
  if (is_input && index == 0) {
    name = "Input";
    info->in_place_pair = 0;
  } else if (is_input) {
    name = row_record(p->row_index).second_input == SecondInput::carrier ? "Carrier" : "Sidechain";
    // The second input drops the main flag set above and is never processed in place; only port 0
    // on each side is main.
    info->flags = 0;
    info->in_place_pair = CLAP_INVALID_ID;
  }
  copy_c_text(name, info->name, sizeof info->name);
  return true;
}
const clap_plugin_audio_ports kAudioPorts{audio_ports_count, audio_ports_get};

// [main-thread]
uint32_t note_ports_count(const clap_plugin* plugin, bool is_input) {
  const PluginInstance* p = instance_of(plugin);
  // Both answers are 0 or 1, which is why note_ports_get can use id 0 for every port.
  if (is_input) return takes_notes(*p) ? 1 : 0;
  return p->row.kind == DeviceKind::NoteEffect ? 1 : 0;
}

// [main-thread]
bool note_ports_get(const clap_plugin* plugin, uint32_t index, bool is_input,
                    clap_note_port_info* info) {
  if (!info || index >= note_ports_count(plugin, is_input)) return false;
  info->id = 0;
  if (is_input) {
    info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
    info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
  } else {
    info->supported_dialects = CLAP_NOTE_DIALECT_MIDI;
    info->preferred_dialect = CLAP_NOTE_DIALECT_MIDI;
  }
  copy_c_text(is_input ? "Notes" : "Chords", info->name, sizeof info->name);
  return true;
}
const clap_plugin_note_ports kNotePorts{note_ports_count, note_ports_get};

}  // namespace

const void* plugin_extension(const PluginInstance& p, const char* id_text) {
  if (!id_text) return nullptr;
  const std::string_view id(id_text);
  if (id == CLAP_EXT_GUI) return gui_extension();
  // The embedded editor's frame timer and its X11 connection run on these two.
  if (id == CLAP_EXT_TIMER_SUPPORT) return gui_timer_extension();
  if (id == CLAP_EXT_POSIX_FD_SUPPORT) return gui_fd_extension();
  if (id == CLAP_EXT_TAIL) return &kTail;
  if (id == CLAP_EXT_STATE) return &kStateExtension;
  if (id == CLAP_EXT_PARAMS) return &kParamsExtension;
  if (id == CLAP_EXT_RENDER) return &kRender;
  if (id == CLAP_EXT_LATENCY) return &kLatency;
  // Returning null hides the extension from the host. Testing the input side is enough, because
  // the one kind with a note output, the note effect, also takes notes.
  if (id == CLAP_EXT_NOTE_PORTS) return takes_notes(p) ? &kNotePorts : nullptr;
  if (id == CLAP_EXT_AUDIO_PORTS)
    return p.row.kind == DeviceKind::NoteEffect ? nullptr : &kAudioPorts;
  return nullptr;
}

// Works from one reading of the status bits. Each handled bit is cleared before its work starts,
// so a bit raised meanwhile survives for the next call instead of being wiped with the old one.
// Bits set again in here are likewise left for a later call.
void serve_main_thread(PluginInstance& p) {
  ParamStore& store = *p.store;
  // A failed publish keeps the flag, so the next call tries again. An inactive instance has no
  // running engine to replace and drops the retry.
  if (p.retry_publish) {
    if (!store.active.load())
      p.retry_publish = false;
    else if (p.publish_engine())
      p.retry_publish = false;
  }
  const std::uint32_t status = store.status.load();

  if (status & kStatusReturned) {
    store.status.fetch_and(~kStatusReturned);
    // Popping takes ownership and the result is discarded at once, so returned engines are freed
    // here and not on the audio thread. The ring is tested first because it may not exist.
    if (p.rings.snapshot_returns)
      while (p.rings.snapshot_returns.pop()) {
      }
    if (p.rings.message_returns)
      while (p.rings.message_returns.pop()) {
      }
  }

  if (status & kStatusParams) {
    store.status.fetch_and(~kStatusParams);
    if (!p.takes_chord_map) {
      p.keep_orvo_tables();
      store.status.fetch_or(kStatusApplyAll);
    } else if (auto msg = harlune_chord_map_message(p.row.id, p.instance_param_map(), p.state_text);
               msg && p.rings.messages) {
      if (p.rings.messages.push(std::move(msg))) store.status.fetch_or(kStatusParams);
    }
    p.request_process();
  }

  if (status & kStatusLibrary) {
    store.status.fetch_and(~kStatusLibrary);
    // If publishing fails, the bit is put back and another callback is requested, so the update is
    // not lost. An inactive instance just drops the bit.
    if (store.active.load() && !p.publish_engine()) {
      store.status.fetch_or(kStatusLibrary);
      p.request_callback();
    }
  }

  // This bit is not cleared here, so restart_requested is what keeps repeated calls from asking
  // the host for a restart each time.
  if ((status & kStatusLatency) && p.host && !p.restart_requested) {
    p.restart_requested = true;
    p.request_restart();
  }
  editor_on_main_thread(p.editor);  // the frame tick of hosts without timer support
}

}  // namespace hm
