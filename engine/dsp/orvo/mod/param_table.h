#pragma once
// Orvo's 495 parameter rows: every setting of the synthesizer (rows 0 to 361) and of its effects
// rack (rows 362 to 494). The row number is a parameter's index everywhere: host list, device
// value arrays, modulation destinations, editor.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "engine/device/param_kind.h"
#include "engine/device/params.h"

namespace hm {

inline constexpr std::size_t kOrvoParamCount = 495;

extern const std::array<ParamSpec, kOrvoParamCount> OrvoParamTable;

// Sections of the table.
inline constexpr std::size_t kOrvoOscFirstRow = 19;  // 18 rows per oscillator, three of them
inline constexpr std::size_t kOrvoOscRows = 18;
inline constexpr std::size_t kOrvoEnvFirstRow = 102;  // 8 rows per envelope, four of them
inline constexpr std::size_t kOrvoEnvRows = 8;
inline constexpr std::size_t kOrvoLfoFirstRow = 134;  // 25 rows per LFO, four of them
inline constexpr std::size_t kOrvoLfoRows = 25;
inline constexpr std::size_t kOrvoModFirstRow = 234;  // slot i (0 to 31): src, dst, amt, via
inline constexpr std::size_t kOrvoModSlots = 32;
inline constexpr std::size_t kOrvoRackFirstRow = 362;
inline constexpr std::size_t kOrvoRackUnits = 17;
// Unit i owns rows kOrvoRackFirstRow + off[i] up to kOrvoRackFirstRow + off[i + 1]: its `_on`
// row, its `_pos` row, then its own settings as one slice.
inline constexpr std::array<std::size_t, kOrvoRackUnits + 1> kOrvoRackOffsets = {
    0, 8, 14, 21, 29, 36, 45, 55, 66, 74, 86, 91, 98, 105, 112, 115, 125, 133};

// [any-thread, no alloc] the kind of a row below 495, by its unit text alone.
ParamKind orvo_param_kind(std::size_t row);

// [any-thread, no alloc after the first call] the row of a name: exact, case-sensitive.
std::optional<std::size_t> orvo_param_index(std::string_view name);

// [any-thread, no alloc] rows the running device never takes one at a time: the wavetable rows
// (a new table may have to be built first) and the compressor and reverb rows that redesign
// their units. They take effect when the whole map is applied.
bool orvo_is_deferred_row(std::size_t row);

// [any-thread, no alloc] Orvo's knob curve: a value to a 0-to-1 position and back, in 32-bit
// floats. Frequencies and the shimmer decay are logarithmic (when the minimum is above 0), times
// cubic, everything else linear. A NaN value gives position 0; positions are clamped to 0..1.
float orvo_to_norm(std::size_t row, float value);
float orvo_from_norm(std::size_t row, float position);

}  // namespace hm
