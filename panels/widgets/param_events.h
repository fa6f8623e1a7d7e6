#pragma once
// What the editor tells the shell: parameter gestures and values, and audition notes.
// One producer (the editor on the host's GUI thread), one consumer (the shell: the audio
// thread while processing, the main thread's flush otherwise). No ImGui here: the shell
// includes this header.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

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

// Fixed ring of 1024 events. Both indices run over 0..2047 (twice the capacity) so that a
// full ring (difference 1024) and an empty one (difference 0) differ without a spare slot.
class ParamEventQueue {
 public:
  static constexpr std::uint32_t kCapacity = 1024;

  // [gui-thread, no alloc] false when the ring is full: the event is dropped and counted.
  bool push(const EditorEvent& e) {
    const std::uint32_t head = producer_.index.load(std::memory_order_relaxed);
    if (distance(head, producer_.cached_consumer) == kCapacity) {
      producer_.cached_consumer = consumer_.index.load(std::memory_order_acquire);
      if (distance(head, producer_.cached_consumer) == kCapacity) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
      }
    }
    slots_[slot(head)] = e;
    producer_.index.store(advance(head), std::memory_order_release);
    return true;
  }

  // [audio-thread, no alloc] or [main-thread] (whichever consumes now, never both at once)
  bool pop(EditorEvent& out) {
    const std::uint32_t tail = consumer_.index.load(std::memory_order_relaxed);
    if (tail == producer_.index.load(std::memory_order_acquire)) return false;
    out = slots_[slot(tail)];
    consumer_.index.store(advance(tail), std::memory_order_release);
    return true;
  }

  // [any-thread] events waiting (approximate while the other side runs).
  std::uint32_t size() const {
    return distance(producer_.index.load(std::memory_order_acquire),
                    consumer_.index.load(std::memory_order_acquire));
  }
  // [any-thread] events dropped because the ring was full, since it was made.
  std::uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  static constexpr std::uint32_t kIndexSpan = 2 * kCapacity;
  static constexpr std::uint32_t slot(std::uint32_t i) { return i < kCapacity ? i : i - kCapacity; }
  static constexpr std::uint32_t advance(std::uint32_t i) { return i + 1 == kIndexSpan ? 0 : i + 1; }
  static constexpr std::uint32_t distance(std::uint32_t head, std::uint32_t tail) {
    return (head + kIndexSpan - tail) % kIndexSpan;
  }

  struct alignas(64) ProducerEnd {
    std::atomic<std::uint32_t> index{0};
    std::uint32_t cached_consumer = 0;  // the producer's last look at the consumer index
  };
  struct alignas(64) ConsumerEnd {
    std::atomic<std::uint32_t> index{0};
  };

  ProducerEnd producer_;
  ConsumerEnd consumer_;
  alignas(64) std::atomic<std::uint64_t> dropped_{0};
  std::array<EditorEvent, kCapacity> slots_{};
};

}  // namespace hm
