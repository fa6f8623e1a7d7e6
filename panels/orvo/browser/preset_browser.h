#pragma once
// Orvo's PRESETS view: the library sidebar, the searchable list with favourite stars, and the
// details card with Load, Audition and the save section.
#include <imgui.h>

#include <string>
#include <string_view>

#include "panels/orvo/browser/browser_actions.h"
#include "panels/orvo/browser/preset_list.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

struct OrvoPanelState;

// [gui-thread] the whole view in `area`, once per frame while the editor shows PRESETS.
void orvo_preset_browser(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& state, const Rect& area,
                         std::string_view track, bool compact);

// [gui-thread] one sidebar row at the cursor y, which moves down by the row height.
void orvo_browser_filter_row(ImDrawList* ui, OrvoBrowserState& b, const Rect& content, float& y, float row_height,
                             const BrowserFilter& filter, std::string_view label);

// [gui-thread] the details card's preset, its Load and Audition, and the save section.
void orvo_preset_details(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& state, const Rect& card,
                         std::string_view track);

// [gui-thread] a frameless one-line field over `text` in the UI font; true when edited.
bool orvo_text_field(const Rect& r, std::string_view salt, std::string& text, const char* hint, float size, bool focus);

// [gui-thread] the dark rounded box behind a text field.
void orvo_field_box(ImDrawList* ui, const Rect& box);

// [any-thread] the scroll that shows `position` in a list of row pitch `pitch` and view height `view`.
float orvo_scroll_to_show(float scroll, std::size_t position, float pitch, float view);

}  // namespace hm
