#pragma once
// What the numbers stored in the modulation slots mean: the source table (the `_src` and `_via`
// rows) and the destination list (the `_dst` rows). Both are stored format: saved values,
// presets and patches hold these numbers.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace hm {

inline constexpr std::size_t kOrvoSourceCount = 23;
inline constexpr std::size_t kOrvoDestinationCount = 142;

inline constexpr std::array<std::string_view, kOrvoSourceCount> kOrvoModSources = {
    "none",     "env1",       "env2",     "env3",      "env4",   "lfo1",     "lfo2",     "lfo3",
    "lfo4",     "velocity",   "keytrack", "aftertouch", "modwheel", "pitchbend", "random",  "macro1",
    "macro2",   "macro3",     "macro4",   "chaos",     "follower", "note_pressure", "note_slide"};

// [any-thread, no alloc after the first call] the parameter rows a modulation may drive, in list
// order: stored `_dst` value v (1 to 142) drives entry v - 1.
std::span<const std::size_t> orvo_mod_destinations();

// [any-thread, no alloc after the first call] the row of stored destination value v, or none for
// 0 (no destination) and 143 or more.
std::optional<std::size_t> orvo_destination_row(std::size_t v);

// [any-thread, no alloc after the first call] the destination value (1 to 142) that drives a row,
// or none when the row is no destination.
std::optional<std::size_t> orvo_destination_of_row(std::size_t row);

}  // namespace hm
