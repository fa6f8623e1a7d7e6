#pragma once
// The cards of the effect panels: the modulation-style controls card and header, card headers
// with a legend, display wells, captioned readouts and dashed polylines.
#include <imgui.h>

#include <span>
#include <string_view>

#include "panels/theme/draw_list.h"

namespace hm {

struct ModFxLayout {
  Rect display;
  Rect rate_row;
  Rect knob_row;
  float rate_extra = 0;
  float knob_size = 0;
  bool wide = false;
};

// A text and its colour: the legend entries of a card header and the tags of a display header.
struct LegendEntry {
  std::string_view text;
  Rgba color;
};
using HeaderTag = LegendEntry;

// [any-thread] The geometry of `mod_fx_layout` and the controls card it paints.
ModFxLayout mod_fx_geometry(const Rect& rect, Rect* controls_card = nullptr);
// [gui-thread] Paints the controls card of a modulation-style panel; answers its areas.
ModFxLayout mod_fx_layout(ImDrawList* dl, const Rect& rect);
// [gui-thread] Title, tags while they fit, a note at the right, and the header line.
void mod_fx_header(ImDrawList* dl, const Rect& rect, std::string_view title, std::span<const HeaderTag> tags,
                   std::string_view note, Rgba note_color);
// [gui-thread] A header line 20.5 px below the top; answers the rect below it.
Rect header_separator(ImDrawList* dl, const Rect& rect);
// [gui-thread] A card header with a legend at the right and the longest title that fits.
void card_legend_header_fit(ImDrawList* dl, const Rect& rect, std::string_view title, std::string_view short_title,
                            std::span<const LegendEntry> entries);
// [gui-thread] The dark fill of a display.
void display_well_fill(ImDrawList* dl, const Rect& rect);
// [gui-thread] The display's inner and outer borders, drawn after its contents.
void display_well_border(ImDrawList* dl, const Rect& rect);

// [any-thread] The readout value's font size: it fills the box's height or width, 9.5..19 px.
float readout_font_size(const Rect& rect, std::string_view value_text);
// [gui-thread] A captioned numeric readout.
void readout_box(ImDrawList* dl, const Rect& rect, std::string_view caption, std::string_view value_text, Rgba color);

// [gui-thread] A dashed line through the points; the dash pattern runs on across corners.
void dashed_polyline(ImDrawList* dl, std::span<const ImVec2> points, Rgba color, float thickness, float dash,
                     float gap);

}  // namespace hm
