#pragma once
// What the editor tells the shell: parameter gestures and values, and audition notes.
// One producer (the editor on the host's GUI thread), one consumer (the shell: the audio
// thread while processing, the main thread's flush otherwise). Kept below both, so the audio
// runtime never includes the editor's kit.
#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>

#include "engine/util/rings.h"

namespace hm {

enum class EditorEventKind : std::uint8_t {
  BeginGesture = 0,
  SetValue = 1,
  EndGesture = 2,
  AuditionNoteOn = 3,
  AuditionNoteOff = 4,
};

// A tagged record; fields a kind does not use carry no meaning.
struct EditorEvent {
  EditorEventKind kind = EditorEventKind::BeginGesture;
  std::uint8_t key = 0;       // audition notes: MIDI key 0..127
  std::uint8_t velocity = 0;  // AuditionNoteOn: 1..127
  std::uint32_t param = 0;    // gestures and values: position in the device's parameter list
  double value = 0.0;         // SetValue: already sanitised

  static constexpr EditorEvent begin(std::uint32_t p) {
    return {EditorEventKind::BeginGesture, 0, 0, p, 0.0};
  }
  static constexpr EditorEvent set(std::uint32_t p, double v) {
    return {EditorEventKind::SetValue, 0, 0, p, v};
  }
  static constexpr EditorEvent end(std::uint32_t p) {
    return {EditorEventKind::EndGesture, 0, 0, p, 0.0};
  }
  static constexpr EditorEvent note_on(std::uint8_t k, std::uint8_t vel) {
    return {EditorEventKind::AuditionNoteOn, k, vel, 0, 0.0};
  }
  static constexpr EditorEvent note_off(std::uint8_t k) {
    return {EditorEventKind::AuditionNoteOff, k, 0, 0, 0.0};
  }
  friend constexpr bool operator==(const EditorEvent&, const EditorEvent&) = default;
};

// The editor's queue to the shell: a ring of 1024 events that counts what it had to drop.
class ParamEventQueue {
 public:
  static constexpr std::uint32_t kCapacity = 1024;

  // [main-thread] allocates the ring.
  ParamEventQueue() {
    Ring<EditorEvent> ring = make_ring<EditorEvent>(kCapacity);
    producer_ = std::move(ring.producer);
    consumer_ = std::move(ring.consumer);
  }

  // [gui-thread, no alloc] false when the ring is full: the event is dropped and counted.
  bool push(const EditorEvent& e) {
    if (!producer_.push(e)) return true;
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }

  // [audio-thread, no alloc] or [main-thread] (whichever consumes now, never both at once)
  bool pop(EditorEvent& out) {
    std::optional<EditorEvent> e = consumer_.pop();
    if (!e) return false;
    out = *e;
    return true;
  }

  // [any-thread] events waiting (approximate while the other side runs).
  std::uint32_t size() const { return consumer_.size(); }
  // [any-thread] events dropped because the ring was full, since it was made.
  std::uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  // The consumer's end on a cache line of its own: the editor pushes while the audio thread pops.
  RingProducer<EditorEvent> producer_;
  std::atomic<std::uint64_t> dropped_{0};
  alignas(64) RingConsumer<EditorEvent> consumer_;
};

}  // namespace hm
