#pragma once
// The components of the chord tool's page, each drawn into the rectangle the page gives it.
#include <imgui.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "panels/harlune/harlune_panel.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

inline constexpr std::string_view kHarluneScope = "harlune";

namespace harlune_color {
inline constexpr Rgba teal = rgb(0x4FB3C8);
inline constexpr Rgba purple = rgb(0x9A7BD8);
inline constexpr Rgba amber = rgb(0xE3A545);
inline constexpr Rgba green = rgb(0x58B98A);
inline constexpr Rgba button = rgb(0x2A2E33);
inline constexpr Rgba button_hover = rgb(0x363B42);
inline constexpr Rgba chosen = rgb(0x584C38);
inline constexpr Rgba outline = rgb(0x0A0B0C);
inline constexpr Rgba bright = rgb(0xD9DCE1);
inline constexpr Rgba dim = rgb(0x9AA0A9);
inline constexpr Rgba label = rgb(0x6E757F);
}  // namespace harlune_color

// [any-thread] The pads' twelve rectangles (main chords 0..6, colour chords 7..11).
std::array<Rect, 12> chord_pad_rects(const Rect& r);
// [any-thread] Pad i's key-map slot.
inline std::size_t pad_slot(std::size_t pad) { return pad < 7 ? pad : pad + 7; }
// [any-thread] A pad's fill: its base tinted toward the accent by 0.55 glow + 0.1.
Rgba pad_fill(Rgba base, Rgba accent, float glow);
// [any-thread] The dot colour of a slot's class text.
Rgba class_dot_colour(std::string_view class_label);

// [gui-thread]
void chord_pads(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, std::string_view track, HarlunePanelState& state,
                bool compact);
// [gui-thread]
void trigger_key_card(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, std::string_view track,
                      HarlunePanelState& state, const std::array<bool, 128>& trigger_keys, bool compact);
// [gui-thread]
void now_playing_strip(ImDrawList* ui, const Rect& rect, const HarlunePanelState& state,
                       const std::array<bool, 128>& sounding, bool compact);
// [gui-thread]
void harlune_sound_cards(PanelCtx& ctx, ImDrawList* ui, const std::array<Rect, 3>& cards);
// [gui-thread]
void progressions_card(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, std::string_view track,
                       HarlunePanelState& state);
// [gui-thread]
void chord_set_browser(PanelCtx& ctx, ImDrawList* ui, const Rect& rect, std::string_view track,
                       HarlunePanelState& state);

}  // namespace hm
