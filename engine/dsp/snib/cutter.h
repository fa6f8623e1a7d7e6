#pragma once
// Cutting one mono recording into the slices Snib plays: by sung notes, by transients or on a
// beat grid, then the loudest regions kept, each start moved onto a zero crossing and each
// slice given its sung pitch. Pure computation; no state, no failure.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/analysis/analysis.h"
#include "engine/dsp/snib/snib_state.h"

namespace hm {

enum class CutHow : std::uint8_t { notes = 0, transients = 1, grid = 2 };

struct CutOptions {
  CutHow how = CutHow::notes;
  double grid = 0.5;   // beats
  double bpm = 120.0;
};

inline constexpr std::size_t kMaxCuts = 48;

// [any-thread] not the audio thread. At most the limit (0 counts as 1, above 48 as 48) slices,
// in time order; empty when nothing usable was found.
std::vector<Slice> cut_recording(std::span<const float> samples, float rate, const CutOptions& options,
                                 std::size_t limit);

// [any-thread] the sung notes of a pitch track, in time order.
std::vector<NoteSegment> find_sung_notes(const PitchTrack& track, float rate);

// [any-thread] the upward zero crossing nearest `position` within `window` samples either side
// (the earlier of two equally near); `position` itself when there is none.
std::size_t snap_to_zero_crossing(std::span<const float> samples, std::size_t position, std::size_t window);

// [any-thread] the median sung pitch (MIDI) of the frames from `start` to `end`; none when fewer
// than 3 frames, or under 30 % of them, are voiced.
std::optional<float> slice_pitch(const PitchTrack& track, std::size_t start, std::size_t end);

// [any-thread] the grid step in samples for a grid in beats at a tempo: one cell of the grid, or
// the fewest whole cells that are longer than the shortest slice kept (60 ms).
std::size_t grid_step_samples(float rate, double grid, double bpm);

}  // namespace hm
