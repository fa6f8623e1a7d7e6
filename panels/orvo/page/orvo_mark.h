#pragma once
// Orvo's logo mark: the program's own 512 x 512 picture, or the same mark in vectors when the
// picture cannot be shown.
#include <imgui.h>

#include <span>
#include <string_view>

#include "panels/theme/draw_list.h"

namespace hm {

// [gui-thread] the mark filling the square; `phase` moves its waves.
void orvo_logo_mark(ImDrawList* dl, const Rect& square, float phase);

// [gui-thread] the mark from the given PNG bytes, decoded once and kept under `memory_key`.
void orvo_logo_mark_from(ImDrawList* dl, const Rect& square, float phase, std::span<const unsigned char> png,
                         std::string_view memory_key);

// [gui-thread] the vector mark, centred in the square.
void orvo_vector_mark(ImDrawList* dl, const Rect& square, float phase);

}  // namespace hm
