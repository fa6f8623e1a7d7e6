#pragma once
// The matching rules of the chord-set browser and the progressions card: genre, mood and free
// search text over the built-in libraries.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/harlune/library.h"

namespace hm {

// The moods of the browser's chips, in chip order.
inline constexpr std::string_view kHarluneMoods[12] = {"happy", "sad",      "dark",   "dreamy",    "tense",  "uplifting",
                                                       "romantic", "nostalgic", "smooth", "warm", "euphoric", "hypnotic"};

// [any-thread] Each absent filter, or one empty once prepared, passes. A genre filter also finds
// a set whose name holds it.
bool set_matches(const ChordSet& set, std::optional<std::string_view> genre, std::optional<std::string_view> mood,
                 std::optional<std::string_view> query);
// [any-thread] As set_matches, the genre compared with the progression's genre only.
bool progression_matches(const Progression& progression, std::optional<std::string_view> genre,
                         std::optional<std::string_view> mood, std::optional<std::string_view> query);
// [any-thread] The chords as written, without their lengths, joined by single spaces.
std::string progression_chord_text(const Progression& progression);
// [any-thread] The sets of a genre row ("all", or a genre compared byte for byte) that the mood
// and query accept, in library order.
std::vector<const ChordSet*> filter_sets(std::span<const ChordSet> sets, std::string_view genre_row,
                                         std::optional<std::string_view> mood, std::optional<std::string_view> query);
// [any-thread] The genres of all sets and progressions, sorted by bytes, each once.
std::vector<std::string> library_genres();

}  // namespace hm
