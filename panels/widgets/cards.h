#pragma once
// Cards and the two panel layouts built from them, with their header rows.
#include <imgui.h>

#include <span>
#include <string_view>

#include "panels/theme/draw_list.h"

namespace hm {

struct Tag {
  std::string_view text;
  Rgba color;
};

struct KnobCardLayout {
  Rect display;
  Rect card;
  float knob_size = 0;
  float row_height = 0;
  bool wide = false;
};

struct DisplaySideLayout {
  Rect display;
  Rect side;
  Rect strip;
  float strip_size = 0;
  float knob_spacing = 0;
  bool wide = false;
};

inline constexpr float kWidePanel = 780.0f;

// [gui-thread] A card: #202327 fill, radius 4, 1 px #0A0B0C outline.
void draw_card(ImDrawList* dl, const Rect& r);
// [gui-thread] Title at the left, tags while they fit, the note at the right.
void card_title_row(ImDrawList* dl, const Rect& card, std::string_view title, std::span<const Tag> tags,
                    std::string_view note, Rgba note_color);
// [gui-thread] Title (or its short form) at the left, a legend of swatches at the right.
void card_legend_header(ImDrawList* dl, const Rect& card, std::string_view title, std::string_view short_title,
                        std::span<const Tag> legend);
// [gui-thread] Paints the knob card at the bottom and answers the display above it.
KnobCardLayout knob_card_layout(ImDrawList* dl, const Rect& panel, int knob_rows);
// [gui-thread] Paints the strip card and the side card and answers the display between them.
DisplaySideLayout display_side_layout(ImDrawList* dl, const Rect& panel, float side_width);

}  // namespace hm
