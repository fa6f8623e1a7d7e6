#pragma once
// What the SYNTH view's pieces share: the oscillators' colours and the rows named by their
// place (oscillator, filter, envelope) rather than spelled out.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "panels/theme/palette.h"

namespace hm {

inline constexpr std::array<Rgba, 3> kOscAccent = {rgb(0x38E2C4), rgb(0x58C8F0), rgb(0x9AB4FF)};

// [any-thread] The row of an Orvo parameter the views name in code; such names are fixed, so
// a missing one is a programming error and reads as row 0.
std::size_t orvo_row(std::string_view name);
// [any-thread] "osc2_table" for (1, "table"): the oscillator's numbered prefix and the suffix.
std::string orvo_numbered(std::string_view prefix, std::size_t index, std::string_view suffix);

}  // namespace hm
