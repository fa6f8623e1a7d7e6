#pragma once
// One record of the chord tool's command ring: what the editor and the commands ask the running
// device to play. A plain fixed-size value; a kind carries only its own fields.
#include <cstdint>

#include "engine/harlune/theory.h"

namespace hm {

struct UiCommand {
  enum class Kind : std::uint8_t { TriggerSlot = 0, Audition = 1, QueueChord = 2, StartQueue = 3, StopQueue = 4 };
  Kind kind = Kind::StopQueue;
  std::uint8_t slot = 0;      // TriggerSlot: key-map slot 0-23
  std::uint8_t velocity = 0;  // TriggerSlot, Audition, QueueChord
  std::uint8_t on = 0;        // TriggerSlot, Audition: 1 on, 0 off
  float start = 0.0f;         // QueueChord: beats from the queue's start
  float length = 0.0f;        // QueueChord: beats
  ChordTones tones;           // Audition, QueueChord

  static UiCommand trigger_slot(std::uint8_t slot, std::uint8_t velocity, bool on) {
    UiCommand c;
    c.kind = Kind::TriggerSlot, c.slot = slot, c.velocity = velocity, c.on = on ? 1 : 0;
    return c;
  }
  static UiCommand audition(std::uint8_t velocity, const ChordTones& tones, bool on) {
    UiCommand c;
    c.kind = Kind::Audition, c.velocity = velocity, c.tones = tones, c.on = on ? 1 : 0;
    return c;
  }
  static UiCommand queue_chord(std::uint8_t velocity, float start, float length, const ChordTones& tones) {
    UiCommand c;
    c.kind = Kind::QueueChord, c.velocity = velocity, c.start = start, c.length = length, c.tones = tones;
    return c;
  }
  static UiCommand start_queue() {
    UiCommand c;
    c.kind = Kind::StartQueue;
    return c;
  }
  static UiCommand stop_queue() { return UiCommand{}; }
};
static_assert(sizeof(UiCommand) == 40);

}  // namespace hm
