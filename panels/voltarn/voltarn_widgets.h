#pragma once
// The small widgets of Voltarn's editor: an outlined button, an underlined tab strip, the tone
// knob bound to a device parameter with its dial, the letter-spaced caption and a thin progress
// line. They keep no state; a knob's drag lives in the toolkit's memory.
#include <imgui.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "engine/device/params.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"

namespace hm {

namespace vtn_color {
inline constexpr Rgba background = rgb(0x08090B);
inline constexpr Rgba rule = rgb(0x1A1D22);
inline constexpr Rgba dim = rgb(0x585F69);
inline constexpr Rgba secondary = rgb(0x8B939D);
inline constexpr Rgba text = rgb(0xE4E9EE);
inline constexpr Rgba accent = rgb(0x9CE6EE);
inline constexpr Rgba disabled = rgb(0x343941);
inline constexpr Rgba hover_outline = rgb(0x2A2F37);
inline constexpr Rgba idle_track = rgb(0x22262D);
inline constexpr Rgba warm = rgb(0xD9A08A);
inline constexpr Rgba record = rgb(0x848C98);
inline constexpr Rgba white = rgb(0xFFFFFF);
}  // namespace vtn_color

// The id scope of the panel's widgets.
inline constexpr std::string_view kVoltarnScope = "vtn";

// [any-thread] A colour at alpha a (of 255): each of its red, green and blue bytes times a / 255,
// rounded, with alpha a.
Rgba vtn_alpha(Rgba c, int a);

// [any-thread] The coordinate to hand the toolkit's line drawing for a 1 px rule on the centres of
// pixel row (or column) round(v): the toolkit adds the half pixel itself.
float pixel_centre(float v);

// [gui-thread] Hover only, no clicks: for tooltips and disabled controls. The rect is cut to the
// clip rectangle.
Response sense_hover(ImVec2 min, ImVec2 max, ImGuiID id);

// [gui-thread] The outlined button; disabled it senses hover only.
Response outline_button(ImDrawList* dl, const Rect& r, std::string_view key, std::string_view label, bool selected,
                        bool enabled);
Response outline_button(ImDrawList* dl, const Rect& r, std::string_view key, std::size_t index, std::string_view label,
                        bool selected, bool enabled);

// [gui-thread] The button's look in a state: fill, outline and label.
void outline_button_look(ImDrawList* dl, const Rect& r, bool hot, std::string_view label, bool selected, bool enabled);

struct TabClick {
  bool clicked = false;
  std::size_t index = 0;
};

// [gui-thread] n equal cells over a hairline; answers a click on a cell other than the selected
// one of an enabled strip.
TabClick tab_strip(ImDrawList* dl, const Rect& r, std::string_view key, std::span<const std::string_view> labels,
                   std::size_t selected, bool enabled);

// [any-thread] The knob's value text for a catalog row.
std::string tone_knob_text(const ParamSpec& row, double value);
// [any-thread] The value text's colour: white while hot, bright away from the default, else grey.
Rgba tone_knob_text_colour(bool hot, double value, double default_value);
// [any-thread] The position the value arc starts from: that of 0 on a range across 0, else 0.
double tone_knob_origin(const ParamSpec& row);

// [gui-thread] The tone knob on a catalog parameter of the instance's device, centred at (x, y),
// s px; a name the catalog lacks draws and sends nothing.
void tone_knob(PanelCtx& ctx, ImDrawList* dl, float x, float y, float s, std::string_view name,
               std::string_view caption, std::string_view track);

// [gui-thread] The dial: track, value arc from `origin` with its glow, pointer dot and tick.
void knob_face(ImDrawList* dl, ImVec2 centre, float s, float position, float origin, bool hot, bool dim);

// [gui-thread] One row at 8.8 px with 1.6 px letter spacing placed by the anchor; empty text paints
// nothing and answers a rect at the point.
Rect caption_label(ImDrawList* dl, ImVec2 point, Anchor anchor, std::string_view text, Rgba color);
// [gui-thread] The caption's width.
float caption_width(std::string_view text);

// [gui-thread] A 1 px track across the rect's middle, filled to the fraction with a dot at its end.
void progress_line(ImDrawList* dl, const Rect& r, float fraction, Rgba color);

// [gui-thread] A tooltip after the usual delay while the pointer rests on the rect.
void hover_tip(ImVec2 min, ImVec2 max, std::string_view key, std::string_view text);

}  // namespace hm
