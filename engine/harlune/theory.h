#pragma once
// The chord tool's music theory: note names, scales and keys. Pure functions, any thread.
#include <cstdint>
#include <optional>
#include <string_view>

namespace hm {

// [any-thread] the pitch class (C = 0 .. B = 11) a whole note name gives: a letter C..B in any
// case, optionally followed by '#' or a 'b' (either case), around white space; none for
// anything else (E#, B#, Cb, Fb, double accidentals, the sharp and flat signs, the empty text).
std::optional<std::uint8_t> note_name_to_pitch_class(std::string_view text);

}  // namespace hm
