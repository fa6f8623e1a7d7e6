#pragma once
// The words of Orvo's modulation sources as the editor shows them and where the chips of a strip
// go.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>


namespace hm {

// [any-thread] ASCII letters upper-cased, everything else as it is.
std::string orvo_upper_ascii(std::string_view text);

// [any-thread] "AMP ENV", "LFO 2", "MACRO 1" ...; past the table, the lower-case name of
// min(source, 22).
std::string orvo_source_label(std::size_t source);

// Where chip k of a strip goes: column k mod columns, row k div columns.
struct ChipGrid {
  std::size_t columns = 1, rows = 1;
  float chip_width = 0.0f;
};
inline constexpr float kChipGap = 5.0f;
inline constexpr float kChipPitch = 29.0f;  // row to row
inline constexpr float kChipHeight = 24.0f;

// [any-thread] n chips spread evenly over the rows a strip of `width` needs.
ChipGrid orvo_chip_grid(float width, std::size_t n);

}  // namespace hm
