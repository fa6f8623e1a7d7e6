#pragma once
// Which chord of the active set could come next after the one just played, and why: root motion,
// harmonic function, a few cadences, shared notes and how often the set's genre moves that way
// in the built-in progressions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/harlune/library.h"
#include "engine/harlune/theory.h"

namespace hm {

struct ChordSuggestion {
  Chord chord;
  std::string reason;
  std::size_t index = 0;  // 0..6 the set's main chords, 7..11 its colour chords
  double weight = 0.0;    // relative to the best, two decimals
};

// 0 tonic, 1 predominant, 2 dominant, 3 other.
enum class HarmonicFunction : std::uint8_t { Tonic = 0, Predominant = 1, Dominant = 2, Other = 3 };

// [any-thread] The function class of a chord in a key.
HarmonicFunction harmonic_function(const Chord& chord, const Key& key);

// [any-thread] The set's chords ranked as successors of `last`, best first, at most max(max, 1).
// Builds the genre's transition table from the whole progression library on every call.
std::vector<ChordSuggestion> suggest_next_chords(const ChordSet& set, const Key& key, const Chord& last,
                                                 std::size_t max);

// [any-thread] A suggestion's key-map slot: main chords keep their index, colour chords sit at
// slots 14..18.
inline std::size_t suggestion_slot(std::size_t index) { return index < 7 ? index : index + 7; }

}  // namespace hm
