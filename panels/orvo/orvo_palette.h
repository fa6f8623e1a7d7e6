#pragma once
// The Orvo editor's own colours: a dark blue-green ground with one teal accent. Colours are
// kept premultiplied as everywhere in the editor.
#include "panels/theme/palette.h"

namespace hm {

namespace orvo_colour {
inline constexpr Rgba track = rgb(0x040C10);        // troughs, graph and picture grounds
inline constexpr Rgba card = rgb(0x0A1A21);
inline constexpr Rgba outline = rgb(0x152C35);
inline constexpr Rgba outline_hot = rgb(0x224450);
inline constexpr Rgba box = rgb(0x10252E);
inline constexpr Rgba box_hot = rgb(0x17333E);
inline constexpr Rgba text = rgb(0x8AABB1);
inline constexpr Rgba bright = rgb(0xDDEEEF);
inline constexpr Rgba dim = rgb(0x517077);
inline constexpr Rgba highlight = rgb(0xD6E6FF);
inline constexpr Rgba accent = rgb(0x38E2C4);
inline constexpr Rgba chip_text = rgb(0x77E4DC);
inline constexpr Rgba ground_top = rgb(0x091A21);
inline constexpr Rgba ground_bottom = rgb(0x061116);
inline constexpr Rgba envelope = rgb(0x9EF0D2);
inline constexpr Rgba lfo = rgb(0x5CB0FF);
inline constexpr Rgba macro = rgb(0xE6DFC4);
}  // namespace orvo_colour

// [any-thread] The colour at alpha a of 0..255, premultiplied with rounding to the nearest.
inline Rgba at_alpha(Rgba c, int a) { return with_alpha(c, (static_cast<float>(a) + 0.5f) / 255.0f); }

}  // namespace hm
