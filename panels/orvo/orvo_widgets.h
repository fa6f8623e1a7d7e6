#pragma once
// The Orvo editor's look on top of the kit: cards, letter-spaced captions, chips, a toggle
// pill, segmented control, tab strip with activity dots, drop-down, star, background
// gradient, the horizontal drag of a bar bound to a parameter, and the cached small wavetable
// picture of the picker and the browser. None keeps state of its own.
#include <imgui.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "engine/dsp/orvo/tables/wavetable.h"
#include "panels/orvo/orvo_palette.h"
#include "panels/orvo/picture_cache.h"
#include "panels/widgets/panel_ctx.h"
#include "panels/widgets/response.h"
#include "panels/widgets/text.h"

namespace hm {

// Points one wheel notch scrolls in every Orvo list: the picker, the preset list, the matrix.
inline constexpr float kOrvoWheelStep = 40.0f;

// [gui-thread] One row of text in the UI font with `spacing` added after every character,
// placed by the anchor; answers its rectangle (painted only when it has characters).
Rect spaced_text(ImDrawList* dl, ImVec2 point, Anchor anchor, std::string_view text, float size, float spacing,
                 Rgba colour);
// [gui-thread] A titled card; answers its content rectangle.
Rect orvo_section_card(ImDrawList* dl, const Rect& card, std::string_view title, std::string_view subtitle,
                       Rgba accent);
// [gui-thread]
void paint_panel_gradient(ImDrawList* dl, const Rect& r);
// [gui-thread] A five-pointed star, filled or outlined.
void paint_star(ImDrawList* dl, ImVec2 centre, float radius, bool filled, Rgba colour);

// [gui-thread]
Response orvo_chip(const Rect& r, ImGuiID id, std::string_view label, bool selected);
// [gui-thread]
Response orvo_toggle_pill(const Rect& r, ImGuiID id, std::string_view caption, bool on, Rgba colour);
// [gui-thread] The cell newly activated (not the selected one), or none.
std::optional<std::size_t> orvo_segmented(const Rect& r, ImGuiID id, std::span<const std::string_view> labels,
                                          std::size_t selected, Rgba accent);
// [gui-thread] The tab newly activated (not the selected one), or none. A tab whose activity
// value passes 0.01 carries a dot.
std::optional<std::size_t> orvo_tab_strip(const Rect& r, ImGuiID id, std::span<const std::string_view> labels,
                                          std::size_t selected, std::span<const float> activity = {});
// [gui-thread] The option picked in the list this frame, or none.
std::optional<std::size_t> orvo_dropdown(const Rect& r, ImGuiID id, std::span<const std::string_view> options,
                                         std::size_t selected, Rgba text_colour);
// [gui-thread] A bar or knob the caller drew, dragged sideways over `span` points for the
// whole of twice the value; answers the value to draw.
double orvo_spec_knob(PanelCtx& ctx, const Response& response, std::string_view name, float span);
// [gui-thread] The small picture of a wavetable's stack (its first frame highlighted) kept in
// the cache under `key` while `check` holds.
PictureShape cached_table_picture(ShapeMeshCache& cache, const ImDrawList& painter, std::uint64_t key,
                                  std::uint64_t check, const Rect& r, const TablePreview& preview, Rgba colour);

// Laws the widgets follow, kept apart so they can be checked without drawing.
// [any-thread] The alpha of an activity dot for value v (none at 0.01 and below).
std::optional<int> activity_dot_alpha(float v);
// [any-thread] The label size of a segmented control of height h.
float segmented_label_size(float height);
// [any-thread] The drop-down's text colour for a given colour.
Rgba dropdown_text_colour(Rgba c);

}  // namespace hm
