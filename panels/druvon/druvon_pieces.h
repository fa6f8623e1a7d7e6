#pragma once
// Drawing pieces the Druvon panel's sections share: the section card, the choice box, the bank
// letters, the value texts of the kit-wide knobs, and the Druvon mark.
#include <imgui.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "panels/theme/draw_list.h"

namespace hm {

namespace druvon_color {
inline constexpr Rgba background = rgb(0x0A0B0D);
inline constexpr Rgba card = rgb(0x101215);
inline constexpr Rgba well = rgb(0x0D0E10);
inline constexpr Rgba outline = rgb(0x1E2126);
inline constexpr Rgba accent = rgb(0xF2B544);
inline constexpr Rgba text = rgb(0xD9DCE1);
inline constexpr Rgba dim = rgb(0x9AA0A9);
inline constexpr Rgba grey = rgb(0x6E757F);
}  // namespace druvon_color

// [gui-thread] A section card with an optional caption; answers the area inside it.
Rect panel_card(ImDrawList* dl, const Rect& r, std::string_view caption);

// [gui-thread] A drop-down over a few texts; answers the index picked in this frame. An index
// past the options shows "—" and still opens the list.
std::optional<std::size_t> choice_box(const Rect& r, std::string_view id_source,
                                      std::span<const std::string_view> options, std::size_t chosen);

// [any-thread] The letters of banks first .. end - 1: "A" for bank 0.
std::vector<std::string> bank_labels(std::size_t first, std::size_t end);

// Value texts of the kit-wide knobs.
// [any-thread]
std::string signed_db_text(double v);       // "0.0 dB" near 0, else signed with one decimal
std::string percent_or_off_text(double v);  // "off" below 0.005, else a whole percentage
std::string percent_text(double v);         // a whole percentage
std::string seconds_text(double v);         // two decimals and " s"
std::string loosen_text(double v);          // "off" below 0.05, else one decimal and " ms"
std::string vary_vel_text(double v);        // "off" below 0.005, else "±" and 24 v
std::string xfade_text(double v);           // "hard" below 0.5, else whole velocity steps
std::string voices_text(double v);          // a whole number

// [any-thread] The text under a pad knob: row `row` (0..38) of the pad parameter table at `v`,
// by the row's unit and meaning ("L25", "full", "off", "3.50 kHz", "kit", "+7 st", "1.5:1").
std::string pad_value_text(std::size_t row, double v);

// [gui-thread] Druvon's mark in the square: the stored picture in the accent colour from 48 px
// up while a renderer can show it, else the same mark in vectors, in shades of `colour`.
void draw_druvon_mark(ImDrawList* dl, const Rect& square, Rgba colour);
// [gui-thread] The vector form alone.
void draw_druvon_vector_mark(ImDrawList* dl, const Rect& square, Rgba colour);

}  // namespace hm
