/*
 * Names the constants that snib_panel.cpp reads through its `col` alias. There `dim` replaces the
 * accent on a dimmed panel; `on_bright` and `background` hold the same value.
 */
#pragma once
// The colours of Snib's panel.
#include "panels/theme/palette.h"

namespace hm::snib_color {

inline constexpr Rgba background = rgb(0x0B0D10);
inline constexpr Rgba accent = rgb(0xFF7A3D);
inline constexpr Rgba title = rgb(0xECEFF2);
inline constexpr Rgba subtitle = rgb(0x939BA7);
inline constexpr Rgba dim = rgb(0x5A626E);
inline constexpr Rgba outline = rgb(0x333A45);
inline constexpr Rgba separator = rgb(0x20252D);
inline constexpr Rgba knob = rgb(0xF8A37C);
inline constexpr Rgba card = rgb(0x12151A);
inline constexpr Rgba on_bright = rgb(0x0B0D10);

}  // namespace hm::snib_color
