#pragma once
// The vertical level bar of the drum panels' mixer, also the gain-reduction meter's bar.
#include <imgui.h>

#include <optional>
#include <vector>

#include "panels/wx/draw.h"

namespace hm {

// [any-thread] The filled part from the top down: value / maximum (0..1) of the height less
// 2 px, inset 1 px; none when 0.5 px or shorter.
std::optional<Rect> level_bar_fill(const Rect& bar, float value, float maximum);
// [any-thread] Tick positions every 3 units below the maximum (every 6 above a maximum of 18),
// as y coordinates from the top.
std::vector<float> level_bar_ticks(const Rect& bar, float maximum);
// [gui-thread] Background, fill in `color`, ticks and border.
void draw_level_bar(ImDrawList* dl, const Rect& bar, float value, float maximum, Rgba color);

}  // namespace hm
