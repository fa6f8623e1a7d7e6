#pragma once
// Every widget kind of the kit and all icons on one page, for screenshots and pixel checks.
// Bound widgets use Sothren's parameter names; on another device they draw what exists.
#include "panels/theme/draw_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

class Tap;

inline constexpr float kGalleryWidth = 1040.0f;
inline constexpr float kGalleryHeight = 640.0f;

// [gui-thread] `scope` feeds the spectrum display (none: an empty display).
void draw_widget_gallery(PanelCtx& ctx, const Rect& area, const Tap* scope);

}  // namespace hm
