#pragma once
// Two sections of the Druvon panel: the card shown in place of a kit the library lacks, and the
// mic mixer strip under the kit bus strip.
#include <imgui.h>

#include <string>
#include <string_view>

#include "panels/druvon/druvon_panel_state.h"
#include "panels/druvon/kit_view.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

// The card's progress bar and size text for a kit on its way.
struct MissingKitProgress {
  float share = 0.0f;  // of the bar, 0..1
  std::string size_text;
};
// [any-thread] "waiting" and "downloading" fill by bytes of total; later stages fill the bar.
MissingKitProgress missing_kit_progress(const MissingKit& m);
// [any-thread] The card's title: why the kit is missing, or what is being done about it.
std::string missing_kit_title(const MissingKit& m);

// [gui-thread] The missing-kit card centred in the content area `area`: a kit on its way, a
// failed download with "Retry" and "Browse kits", or one that is nowhere to be had.
void draw_missing_kit_card(PanelCtx& ctx, ImDrawList* dl, DruvonPanelState& st, const Rect& area, const MissingKit& m);

// [gui-thread] The mic mixer strip: `box` spans the kit bus strip's width from its bottom edge to
// the content area's bottom. One column per mic of the view kit, each a name, a mute button and
// LEVEL and PAN knobs, every change a `druvon_mic_set`.
void draw_mic_mixer(PanelCtx& ctx, ImDrawList* dl, const DruvonPanelState& st, const Rect& box, std::string_view track);

// [gui-thread] One mic knob (row 0 level, 1 pan) of diameter `size` centred at (cx, cy).
void mic_knob(PanelCtx& ctx, ImDrawList* dl, const DruvonPanelState& st, float cx, float cy, float size,
              std::string_view track, const std::string& mic, std::size_t row, std::string_view caption);

}  // namespace hm
