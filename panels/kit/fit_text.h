#pragma once
// A short label squeezed into a fixed width: its font shrinks in half-point steps and, as a
// last resort, the text is cut with "…" at the size it shrank to.
#include <imgui.h>

#include <cstdint>
#include <string_view>

#include "panels/theme/draw_list.h"
#include "panels/widgets/text.h"

namespace hm {

// Where a fitted text sits on its point: starting there, centred on it, or ending there.
enum class FitAnchor : std::uint8_t { Start = 0, Centre = 1, End = 2 };

// [gui-thread] The size the label is painted at: from `size` down by 0.5 while above `min_size`
// and still wider than `max_width` (so it may end up to 0.5 below `min_size`).
float fitted_text_size(std::string_view text, float size, float min_size, float max_width);

// [gui-thread] Paints the label vertically centred on `point` at the fitted size; one still too
// wide is cut with "…" into a box `max_width` wide and (fitted size + 4) high placed by the anchor.
// Answers the painted rectangle.
Rect fit_text(ImDrawList* dl, ImVec2 point, FitAnchor anchor, std::string_view text, float size, float min_size,
              float max_width, Rgba colour);

}  // namespace hm
