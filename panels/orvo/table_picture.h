#pragma once
// Wavetable pictures: a table drawn as a stack of frames receding in perspective with the
// oscillator's frame picked out, the live frame while modulation moves the position, the
// previews they are drawn from, and the two stroke helpers every Orvo picture shares.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/dsp/orvo/recipes/user_table.h"
#include "engine/dsp/orvo/tables/wavetable.h"
#include "panels/orvo/panel_state.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

inline constexpr std::size_t kStackFramesShown = 22;
inline constexpr std::size_t kUserPreviewLimit = 12;  // more previews than this empty the map

// [gui-thread] The polyline twice: a glow four times as wide at alpha 17, then the line.
void push_glow_line(ImDrawList& shapes, std::span<const ImVec2> points, Rgba colour, float width);
// [gui-thread] One mesh from the curve down to `base_y`, `top` at the curve and `bottom` at
// the base.
void push_fill_under_curve(ImDrawList& shapes, std::span<const ImVec2> points, float base_y, Rgba top, Rgba bottom);

// Where a frame at depth p (0 front, 1 back) sits in a picture; `flat` for a single frame.
struct FrameGeometry {
  float left = 0, width = 0, baseline = 0, amplitude = 0;
};
// [any-thread]
FrameGeometry table_frame_geometry(const Rect& r, float depth, bool flat);
// [any-thread] The frames a stack of `frames` draws, back to front.
std::vector<std::size_t> table_stack_frames(std::uint64_t frames);

// [gui-thread] The stack of `preview` into `r`, frame `frame_index` highlighted.
void paint_table_stack(ImDrawList& shapes, const Rect& r, const TablePreview& preview, std::size_t frame_index,
                       Rgba colour, bool on);
// [gui-thread] The frame at `position` 0..1 between its neighbours, at its own depth.
void paint_table_frame(ImDrawList& dl, const Rect& r, const TablePreview& preview, float position);

// [any-thread] The preview of a user wavetable slot.
std::shared_ptr<const TablePreview> build_user_preview(const UserTable& table);
// [any-thread] The key of a user slot's preview: its name, frame count, data length and a
// hash of the data, so new data of the same length gets a new picture.
std::string user_preview_key(const UserTable& table);
// [gui-thread] The preview of table index 0..162: a factory table from the bank, a user slot
// from the panel's cache (factory table 0 for an empty slot).
std::shared_ptr<const TablePreview> orvo_table_preview(OrvoPanelState& state, std::size_t index);
// [gui-thread] The display name of table index 0..162.
std::string orvo_table_display_name(const OrvoPanelState& state, std::size_t index);

// [gui-thread] The picture of oscillator `osc` (0..2) in `r`.
void orvo_osc_picture(PanelCtx& ctx, OrvoPanelState& state, const ModSnapshot& snapshot, const Rect& r,
                      std::size_t osc, Rgba colour, bool on);

}  // namespace hm
