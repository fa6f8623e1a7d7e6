// Merging host and editor events into one block's change and note lists, and the params flush
// of an active instance.
#include <algorithm>

#include "clap-plugins/runtime.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

using namespace hm::clap;

// Time 0 suits the events built here: they echo the editor, whose events carry no frame.
clap_event_header header_of(std::uint32_t size, std::uint16_t type) {
  return {size, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
}

// Maps 0..1 to 0..127: 0.8 * 127 = 101.6 gives 102. Velocities outside that range are clamped
// before the narrowing cast.
std::uint8_t midi_velocity(double v) {
  return static_cast<std::uint8_t>(std::clamp(round_to<int>(v * 127.0), 0, 127));
}

}  // namespace

// An event is dropped quietly when the host gave no list or refuses it.
void AudioRuntime::push_out(const clap_output_events* out, const clap_event_header& e) {
  if (out && out->try_push) out->try_push(out, &e);
}

// A full list loses the newest note and counts it, since the list cannot grow on this thread.
void AudioRuntime::add_note(const BlockNote& n) {
  if (!notes_.push(n)) store_->dropped_events.fetch_add(1, std::memory_order_relaxed);
}

// Editor events are read before the host's, so when both set one parameter the store leaves this
// method with the host's value.
void AudioRuntime::merge_events(const clap_input_events* in, std::uint32_t frames,
                                const clap_output_events* out, bool processing) {
  changes_.clear();
  notes_.clear();
  // A flush runs no device, so it leaves held notes and pending auditions for the next process
  // call.
  if (processing) {
    // Held notes came before the auditions: a flush between two calls adds only new ones.
    for (const BlockNote& n : held_notes_.items()) add_note(n);
    held_notes_.clear();
    for (const NoteEvent& a : pending_auditions_.items())
      add_note({0, a.status, a.data1, a.data2, a.length});
    pending_auditions_.clear();
  }
  const std::size_t count = params_.records.size();
  auto add_change = [&](const ParamChange& c) {
    if (!changes_.push(c)) store_->dropped_events.fetch_add(1, std::memory_order_relaxed);
  };

  EditorEvent ev;
  while (editor_ && editor_->pop(ev)) {
    switch (ev.kind) {
      case EditorEventKind::BeginGesture:
      case EditorEventKind::EndGesture: {
        // The editor sends an index, not an id; one past the list is ignored before it is used on
        // records.
        if (ev.param >= count) break;
        clap_event_param_gesture g{};
        g.header = header_of(sizeof g, ev.kind == EditorEventKind::BeginGesture
                                           ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                           : CLAP_EVENT_PARAM_GESTURE_END);
        g.param_id = params_.records[ev.param].id;
        push_out(out, g.header);
        break;
      }
      case EditorEventKind::SetValue: {
        if (ev.param >= count) break;
        const double v = sanitize_param_value(params_, ev.param, ev.value);
        // An editor value goes three ways: to the store, to the change list for the device, and to
        // the host as an event so that it can follow or record it.
        store_->set_value(ev.param, v);
        add_change({v, 0, ev.param});
        clap_event_param_value pv{};
        pv.header = header_of(sizeof pv, CLAP_EVENT_PARAM_VALUE);
        pv.param_id = params_.records[ev.param].id;
        pv.cookie = nullptr;
        // In CLAP -1 is the wildcard: the value holds for the whole parameter, not for one note,
        // port, channel or key.
        pv.note_id = -1;
        pv.port_index = pv.channel = pv.key = -1;
        pv.value = v;
        push_out(out, pv.header);
        break;
      }
      case EditorEventKind::AuditionNoteOn:
      case EditorEventKind::AuditionNoteOff: {
        const bool on = ev.kind == EditorEventKind::AuditionNoteOn;
        const std::uint8_t key = std::min<std::uint8_t>(ev.key, 127);
        // A note-on keeps a velocity of at least 1, because MIDI reads 0 as a note-off.
        const std::uint8_t vel = on ? std::clamp<std::uint8_t>(ev.velocity, 1, 127) : 0;
        const NoteEvent note{0, static_cast<std::uint8_t>(on ? 0x90 : 0x80), key, vel, 3};
        if (processing)
          add_note({0, note.status, note.data1, note.data2, note.length});
        else
          (void)pending_auditions_.push(note);  // a full list drops it silently
        break;
      }
    }
  }

  if (!in || !in->size || !in->get) return;
  const std::uint32_t n = in->size(in);
  for (std::uint32_t i = 0; i < n; ++i) {
    const clap_event_header* h = in->get(in, i);
    if (!h || h->space_id != CLAP_CORE_EVENT_SPACE_ID) continue;
    // A time past the block moves to its last frame, so the event still falls into a sub-block:
    // with 256 frames, 300 becomes 255. frames must be at least 1.
    const std::uint32_t time = std::min(h->time, frames - 1);
    switch (h->type) {
      case CLAP_EVENT_NOTE_ON:
      case CLAP_EVENT_NOTE_OFF:
      case CLAP_EVENT_NOTE_CHOKE: {
        const auto* ne = reinterpret_cast<const clap_event_note*>(h);
        // A key outside 0..127, such as the wildcard -1, has no MIDI note and is skipped; a
        // channel outside 0..15 is clamped instead.
        if (ne->key < 0 || ne->key > 127) break;
        const auto ch = static_cast<std::uint8_t>(std::clamp<int>(ne->channel, 0, 15));
        std::uint8_t vel = midi_velocity(ne->velocity);
        // Note-off and choke both become a plain MIDI note-off; only a note-on replaces this
        // status.
        std::uint8_t status = 0x80 + ch;
        if (h->type == CLAP_EVENT_NOTE_ON) {
          status = 0x90 + ch;
          // A very soft note such as 0.001 rounds to 0 and would end the note instead of starting
          // it.
          vel = std::max<std::uint8_t>(vel, 1);
        }
        add_note({time, status, static_cast<std::uint8_t>(ne->key), vel, 3});
        break;
      }
      case CLAP_EVENT_PARAM_VALUE: {
        const auto* pv = reinterpret_cast<const clap_event_param_value*>(h);
        auto idx = params_.index_of_id(pv->param_id);
        // Ids the parameter list does not know are ignored.
        if (!idx) break;
        const double v = sanitize_param_value(params_, *idx, pv->value);
        store_->set_value(*idx, v);
        add_change({v, time, static_cast<std::uint32_t>(*idx)});
        break;
      }
      case CLAP_EVENT_MIDI: {
        const auto* m = reinterpret_cast<const clap_event_midi*>(h);
        const std::uint8_t status = m->data[0];
        if (!is_channel_message(status)) break;
        const std::uint8_t kind = status & 0xF0;
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
        // messages two.
        const std::uint8_t length = (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
        // A host's byte with its top bit set is no data byte: the device gets 7-bit data.
        const NoteEvent data = seven_bit_data({0, status, m->data[1], m->data[2], length});
        add_note({time, status, data.data1, data.data2, length});
        break;
      }
      default:
        break;
    }
  }
}

// Treated as a block of one frame, so all times clamp to 0 and the changes apply at once.
// finish_block comes last because the changes may set report_params_ or alter the device's
// latency.
void AudioRuntime::flush(const clap_input_events* in, const clap_output_events* out) {
  merge_events(in, 1, out, false);
  std::size_t c = 0;
  apply_changes_until(c, 0, true);
  finish_block();
}

}  // namespace hm
