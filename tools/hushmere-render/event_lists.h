/*
 * Builds CLAP events by value and passes them through C callbacks. The builders fill one member of
 * AnyEvent with its header; InEvents lends stored events to the plug-in, and OutEvents copies what
 * it pushes back. The lists and CountingHost keep their own address in a context pointer, so they
 * must stay where they were built while a plug-in uses them.
 */
#pragma once
// CLAP event lists and a counting host record, for driving a plug-in without a real host.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "clap-plugins/abi/clap_abi.h"

namespace hm::test {

union AnyEvent {
  clap::clap_event_header header;
  clap::clap_event_note note;
  clap::clap_event_param_value param;
  clap::clap_event_param_gesture gesture;
  clap::clap_event_midi midi;
};

inline AnyEvent param_event(std::uint32_t time, std::uint32_t id, double value) {
  AnyEvent e{};
  e.param.header = {sizeof(clap::clap_event_param_value), time, 0, clap::CLAP_EVENT_PARAM_VALUE, 0};
  e.param.param_id = id;
  // -1 is CLAP's wildcard: the value is for the parameter as a whole, not for one note, port,
  // channel or key.
  e.param.note_id = -1;
  e.param.port_index = e.param.channel = e.param.key = -1;
  e.param.value = value;
  return e;
}

inline AnyEvent note_event(std::uint16_t type, std::uint32_t time, int key, double velocity,
                           int channel = 0) {
  AnyEvent e{};
  e.note.header = {sizeof(clap::clap_event_note), time, 0, type, 0};
  e.note.key = static_cast<std::int16_t>(key);
  e.note.channel = static_cast<std::int16_t>(channel);
  e.note.velocity = velocity;
  return e;
}

inline AnyEvent midi_event(std::uint32_t time, std::uint8_t s, std::uint8_t d1, std::uint8_t d2) {
  AnyEvent e{};
  e.midi.header = {sizeof(clap::clap_event_midi), time, 0, clap::CLAP_EVENT_MIDI, 0};
  e.midi.data[0] = s;
  e.midi.data[1] = d1;
  e.midi.data[2] = d2;
  return e;
}

struct InEvents {
  std::vector<AnyEvent> events;
  clap::clap_input_events list{this, &InEvents::size, &InEvents::get};
  static std::uint32_t size(const clap::clap_input_events* l) {
    return static_cast<std::uint32_t>(static_cast<InEvents*>(l->ctx)->events.size());
  }
  // The index must be below size(). Events go out in vector order, so the caller stores them by
  // ascending time, as CLAP expects.
  static const clap::clap_event_header* get(const clap::clap_input_events* l, std::uint32_t i) {
    return &static_cast<InEvents*>(l->ctx)->events[i].header;
  }
};

struct OutEvents {
  std::vector<AnyEvent> events;
  clap::clap_output_events list{this, &OutEvents::push};
  static bool push(const clap::clap_output_events* l, const clap::clap_event_header* h) {
    AnyEvent e{};
    // The min keeps an event larger than the union from being written past e.
    std::memcpy(&e, h, std::min<std::size_t>(h->size, sizeof e));
    static_cast<OutEvents*>(l->ctx)->events.push_back(e);
    return true;
  }
};

// A host record that counts its callbacks.
struct CountingHost {
  clap::clap_host host{};
  std::atomic<int> callbacks{0}, restarts{0}, process_requests{0};
  CountingHost() {
    host.clap_version = clap::kClapVersion;
    host.host_data = this;
    host.name = "counting";
    // A C function pointer takes no captures, so self() finds the counters through host_data. They
    // are atomic because CLAP allows these requests from any thread.
    host.request_callback = [](const clap::clap_host* h) { self(h)->callbacks++; };
    host.request_restart = [](const clap::clap_host* h) { self(h)->restarts++; };
    host.request_process = [](const clap::clap_host* h) { self(h)->process_requests++; };
  }
  static CountingHost* self(const clap::clap_host* h) { return static_cast<CountingHost*>(h->host_data); }
};

}  // namespace hm::test
