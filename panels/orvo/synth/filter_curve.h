#pragma once
// The picture of Orvo's two filters: their responses on a log-frequency plot, the filter shown
// in front with a glow and a filled area, and while modulation moves a filter, its live curve.
#include <imgui.h>

#include <cstddef>
#include <cstdint>

#include "engine/dsp/orvo/filter/orvo_filter.h"
#include "panels/orvo/panel_state.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

// The set values of filter k (0 or 1) as the picture reads them.
struct OrvoFilterPictureInputs {
  bool on = false;
  OrvoFilterSettings setting;
};

// [gui-thread] Filter k's switch and setting from the panel's values (drive always 0).
OrvoFilterPictureInputs orvo_filter_inputs(PanelCtx& ctx, std::size_t k);
// [any-thread] The cached picture's key: the rectangle to whole points, the shown filter and
// both filters' switches and settings.
std::uint64_t orvo_filter_curve_key(const Rect& r, std::size_t shown, const OrvoFilterPictureInputs (&f)[2]);

// [gui-thread] Draws the plot into `r` for one frame; `caller` keeps two callers' pictures
// apart in the cache.
void orvo_filter_curve(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& state, const ModSnapshot& snapshot,
                       const Rect& r, std::size_t shown, std::size_t caller);

}  // namespace hm
