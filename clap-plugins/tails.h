#pragma once
// Replaced devices that still play out after an editor rebuild: an effect crossfades into its
// successor over 20 ms; an instrument keeps sounding on note-offs for up to 3 s, then fades over
// 50 ms, or stops once it has stayed silent. At most four play at once.
#include <array>
#include <cstdint>
#include <span>

#include "clap-plugins/engine_snapshot.h"
#include "engine/util/rings.h"

namespace hm {

inline constexpr double kEffectCrossfadeS = 0.02;
inline constexpr double kInstrumentHoldS = 3.0;
inline constexpr double kInstrumentFadeS = 0.05;
inline constexpr float kSilenceLevel = 1e-5f;
inline constexpr std::uint64_t kSilenceFrames = 4096;
inline constexpr std::size_t kTailSlots = 4;

using SnapshotReturns = RingProducer<SnapshotBox>;

// [audio-thread, no alloc] hands a retired engine back to the main thread; a full return ring
// keeps it unreleased for good, since the audio thread never frees.
void hand_back(SnapshotReturns& returns, SnapshotBox engine);

struct TailSlot {
  SnapshotBox engine;
  std::uint64_t rendered = 0;  // frames rendered since it was retired
  std::uint64_t quiet = 0;     // consecutive frames below the silence level (instruments)
};

// The work buffers of one sub-block, each n frames long.
struct TailBuffers {
  std::span<float> out_l, out_r;         // the running device's output, mixed into
  std::span<const float> dry_l, dry_r;   // the sub-block's input (effects)
  std::span<float> tail_l, tail_r;       // scratch for a tail device
};

class TailSet {
 public:
  // [audio-thread, no alloc]
  bool any() const { return occupied_ != 0; }
  std::size_t count() const { return occupied_; }
  const TailSlot& slot(std::size_t i) const { return slots_[i]; }

  // [audio-thread, no alloc] takes the first empty slot; with all four taken, the one that has
  // rendered the most (the later one on a tie) is handed back to make room.
  void place(SnapshotBox replaced, SnapshotReturns& returns);

  // [audio-thread, no alloc] empties every slot.
  void clear(SnapshotReturns& returns);

  // [audio-thread, no alloc] runs every tail over one sub-block and mixes it into the output;
  // `notes` are the sub-block's events already filtered by `keep_tail_note`.
  void render(const TailBuffers& b, const ProcessContext& ctx, bool effect, float sample_rate,
              SnapshotReturns& returns);

 private:
  void retire(std::size_t i, SnapshotReturns& returns);
  std::array<TailSlot, kTailSlots> slots_{};
  std::size_t occupied_ = 0;
};

// [audio-thread, no alloc] what a retiring device still hears: note-offs (also note-ons of
// velocity 0) and the sustain, all-sound-off and all-notes-off controllers.
bool keep_tail_note(const NoteEvent& e);

}  // namespace hm
