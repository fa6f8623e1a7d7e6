#pragma once
// The Orvo editor's pieces on one page, for screenshots and pixel checks: the knob's looks,
// the small controls, the Orvo widgets and wavetable stacks of 1, 4 and 48 frames. Bound
// pieces use Orvo's parameter names; on another device they draw what exists.
#include "panels/orvo/panel_state.h"
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

inline constexpr float kOrvoGalleryWidth = 1040.0f;
inline constexpr float kOrvoGalleryHeight = 640.0f;

// [gui-thread] The modulation the page shows on its knobs: lfo1 and env2 on the first
// filter's cutoff, macro1 on its resonance, with live values.
ModSnapshot orvo_gallery_snapshot();

// [gui-thread]
void draw_orvo_gallery(PanelCtx& ctx, OrvoPanelState& state, const Rect& area);

}  // namespace hm
