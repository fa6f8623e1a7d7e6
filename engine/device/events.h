#pragma once
// What travels with every sub-block from the runtime to a device.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace hm {

class TempoMap;

struct NoteEvent {
  std::uint32_t offset = 0;  // frame offset within the sub-block
  std::uint8_t status = 0;
  std::uint8_t data1 = 0;
  std::uint8_t data2 = 0;
  std::uint8_t length = 3;  // meaningful MIDI bytes: 3, or 2 for program change and channel pressure
};
static_assert(sizeof(NoteEvent) == 8);

// [any-thread, no alloc] the event with its data bytes taken as 7-bit MIDI data, as every reader of
// raw MIDI takes them: a byte with its top bit set is no data byte, so no key, velocity or
// controller above 127 reaches a voice.
constexpr NoteEvent seven_bit_data(NoteEvent e) {
  e.data1 &= 0x7F;
  e.data2 &= 0x7F;
  return e;
}

// [any-thread, no alloc] a channel message (note, controller, program, pressure, bend): the only
// status bytes a host's MIDI brings in and a note effect sends on.
constexpr bool is_channel_message(std::uint8_t status) { return status >= 0x80 && status <= 0xEF; }

// [any-thread, no alloc] a status byte at all: a byte below 0x80 is data, and an event led by one is no
// message.
constexpr bool is_status_byte(std::uint8_t status) { return status >= 0x80; }

// A list with a capacity fixed when made; a full list refuses instead of growing, so that the
// audio thread never allocates through it.
template <class T>
class BoundedList {
 public:
  explicit BoundedList(std::size_t capacity) { items_.reserve(capacity); }
  // [audio-thread, no alloc] false when full; the item is dropped.
  bool push(const T& v) {
    if (items_.size() >= items_.capacity()) return false;
    items_.push_back(v);
    return true;
  }
  void clear() { items_.clear(); }
  std::size_t size() const { return items_.size(); }
  std::size_t capacity() const { return items_.capacity(); }
  bool full() const { return items_.size() >= items_.capacity(); }
  const T& operator[](std::size_t i) const { return items_[i]; }
  std::span<const T> items() const { return items_; }
  // [audio-thread, no alloc] the items to rearrange in place (the count stays).
  std::span<T> writable_items() { return items_; }

 private:
  std::vector<T> items_;
};

// Bounded list of note events: capacity fixed when made, never grows on the audio thread.
class EventBuffer : public BoundedList<NoteEvent> {
 public:
  explicit EventBuffer(std::size_t capacity = 4096) : BoundedList(capacity) {}
  std::span<const NoteEvent> events() const { return items(); }
};

struct TimeSignature {
  std::uint32_t numerator = 4;
  std::uint32_t denominator = 4;
};

struct Sidechain {
  std::span<const float> left;
  std::span<const float> right;
};

struct ProcessContext {
  std::span<const NoteEvent> events;
  double tempo = 120.0;
  TimeSignature time_signature;
  std::uint64_t position = 0;  // song position of the sub-block's first frame, in samples
  std::optional<Sidechain> sidechain;
  const TempoMap* tempo_map = nullptr;  // always none in the plug-in
  float sample_rate = 48000.0f;
  bool playing = false;
};

}  // namespace hm
