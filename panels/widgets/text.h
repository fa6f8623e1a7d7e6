#pragma once
// Text painters of the kit: weighted proportional text, elided one-row text and the small
// letter-spaced labels of captions and card titles.
#include <imgui.h>

#include <string>
#include <string_view>

#include "panels/theme/draw_list.h"
#include "panels/theme/style.h"

namespace hm {

enum class Align : std::uint8_t { Min, Centre, Max };
struct Anchor {
  Align h = Align::Min;
  Align v = Align::Min;
};
inline constexpr Anchor kLeftTop{Align::Min, Align::Min};
inline constexpr Anchor kLeftCentre{Align::Min, Align::Centre};
inline constexpr Anchor kCentre{Align::Centre, Align::Centre};
inline constexpr Anchor kRightCentre{Align::Max, Align::Centre};
inline constexpr Anchor kRightBottom{Align::Max, Align::Max};

inline constexpr float kSpacedLabelSize = 9.5f;
inline constexpr float kSpacedLabelSpacing = 0.9f;
// The smaller, wider-spaced caption of section cards.
inline constexpr float kCardCaptionSize = 8.8f;
inline constexpr float kCardCaptionSpacing = 1.5f;

// [any-thread] The rectangle of a w x h box placed by the anchor at a point.
Rect anchored_rect(ImVec2 point, Anchor anchor, ImVec2 size);

// [gui-thread] One row in the proportional font at `size` and `wght` weight.
Rect weighted_text(ImDrawList* dl, ImVec2 point, Anchor anchor, std::string_view text, float size,
                   float weight, Rgba color);
// [gui-thread] One row in a family at `size`, placed by the anchor.
Rect family_text(ImDrawList* dl, FontFamily family, ImVec2 point, Anchor anchor,
                 std::string_view text, float size, Rgba color);
// [gui-thread] One row cut with "…" to the rectangle's width, left edge and vertical centre.
void elided_text(ImDrawList* dl, const Rect& rect, std::string_view text, float size, Rgba color);
// [gui-thread] The same in a font of the caller's; answers the painted row's rect.
Rect elided_text(ImDrawList* dl, ImFont* font, const Rect& rect, std::string_view text, float size, Rgba color);
// [gui-thread] The small letter-spaced label (9.5 px, 0.9 px spacing).
Rect spaced_label(ImDrawList* dl, ImVec2 point, Anchor anchor, std::string_view text, Rgba color);
// [gui-thread] The card caption (8.8 px, 1.5 px spacing, one row) placed by the anchor at a point;
// answers the rectangle it takes, also for an empty text, which paints nothing.
Rect paint_text_aligned(ImDrawList* dl, ImVec2 point, Anchor anchor, std::string_view text, Rgba color);
// [gui-thread] Width of a text in a font (family and size) without spacing, plus spacing per
// character.
float spaced_text_width(std::string_view text, FontFamily family, float size, float spacing);
// [gui-thread] The width `spaced_label` draws a text with.
float spaced_label_width(std::string_view text);
// The line pitch of wrapped text blocks, as a multiple of the font size.
inline constexpr float kWrappedLineHeight = 1.42f;
// [gui-thread] Proportional text laid out left-aligned from its top-left point, wrapped at
// max(width, 10) px (and at line breaks) with lines 1.42 x size apart; painted unless `dl` is
// null. Returns the height laid out: the number of lines times the line pitch (0 for "").
float wrapped_text(ImDrawList* dl, ImVec2 top_left, float width, std::string_view text, float size, Rgba color);
// [gui-thread] The height `wrapped_text` lays a text out to, without painting it.
float text_height(std::string_view text, float width, float size = 10.5f);
// [gui-thread] Size of one row in a family at a size.
ImVec2 text_size(FontFamily family, float size, std::string_view text);
// [gui-thread] Width of one row in a family at a size.
float text_width(FontFamily family, float size, std::string_view text);

}  // namespace hm
