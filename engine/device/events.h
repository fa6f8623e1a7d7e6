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

// Bounded list of note events: capacity fixed when made, never grows on the audio thread.
class EventBuffer {
 public:
  explicit EventBuffer(std::size_t capacity = 4096) { events_.reserve(capacity); }
  // [audio-thread, no alloc] false when full; the event is dropped.
  bool push(const NoteEvent& e) {
    if (events_.size() >= events_.capacity()) return false;
    events_.push_back(e);
    return true;
  }
  void clear() { events_.clear(); }
  std::size_t size() const { return events_.size(); }
  std::size_t capacity() const { return events_.capacity(); }
  bool full() const { return events_.size() >= events_.capacity(); }
  std::span<const NoteEvent> events() const { return events_; }

 private:
  std::vector<NoteEvent> events_;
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
