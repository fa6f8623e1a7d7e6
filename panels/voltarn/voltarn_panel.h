#pragma once
// Voltarn's editor: a header with the rig and the A/B switch, the source and capture column with
// the tone knobs, and the load area with the rig list; or, where space is short, a rig summary
// with the response picture over one row of knobs.
#include <imgui.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/commands/command.h"
#include "panels/theme/draw_list.h"
#include "panels/voltarn/voltarn_state.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

struct KnobEntry {
  std::string_view name;
  std::string_view caption;
};

// [any-thread] Compact when the panel is under 800 wide or under 460 high.
bool voltarn_compact(const Rect& panel);
// [any-thread] The knobs of the compact row: nine when the content is wider than 520, else six.
std::span<const KnobEntry> compact_knobs(float content_width);

// [any-thread] The A/B switch's hover text for the view.
std::string_view ab_tooltip(const RigView& view);
// [any-thread] The wide header's note when there is nothing to compare (empty when there is).
std::string_view ab_note(const RigView& view);
// [any-thread] The wide header's subtitle: where the rig comes from.
std::string ab_subtitle(const RigView& view);
// [any-thread] A starting rig's chip label: its name without trailing " guitar", then " bass".
std::string chip_label(std::string_view name);
// [any-thread] The rig list's scrollable height for N rows of which U are the user's.
float rig_list_content_height(std::size_t rows, std::size_t user_rows);

// [gui-thread] The header row: mark, rig name and instrument, where it comes from, A/B switch.
void ab_block(PanelCtx& ctx, ImDrawList* dl, const Rect& header, std::string_view track, VoltarnPanelState& state,
              bool compact);
// [gui-thread] The device mark into a square: the built-in picture, else its vector drawing.
void panel_mark(ImDrawList* dl, const Rect& square);
// [gui-thread] The vector drawing of the mark.
void vector_mark(ImDrawList* dl, const Rect& square);
// [gui-thread] The save row and the user's and starting rigs.
void rig_browser(PanelCtx& ctx, ImDrawList* dl, const Rect& rect, std::string_view track, VoltarnPanelState& state);
// [gui-thread] The lower block: heading, response picture and the START HERE, NAM CAPTURE or
// MATCH column.
void draw_capture_column(PanelCtx& ctx, ImDrawList* dl, const Rect& block, std::string_view track,
                         VoltarnPanelState& state);

// [gui-thread] One frame of the editor into rect (the editor less its footer).
void draw_voltarn_panel(PanelCtx& ctx, ImDrawList* dl, const Rect& rect, std::string_view track,
                        const CommandContext& command, VoltarnPanelState& state, std::uint64_t token);

// [gui-thread] The editor's frame step: keeps the panel's state in the toolkit context (one per
// open editor) and draws the panel.
void voltarn_panel_frame(PanelCtx& ctx, ImDrawList* dl, const Rect& rect);

}  // namespace hm
