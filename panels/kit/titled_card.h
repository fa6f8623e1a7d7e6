#pragma once
// The titled card of the chord tool's look, which the generic effect panel draws too.
#include <imgui.h>

#include <optional>
#include <string_view>

#include "panels/theme/draw_list.h"

namespace hm {

// [any-thread] The inner rect of a titled card: inset 8 left, 24 top, 8 right, 6 bottom.
Rect titled_card_inner(const Rect& card);
// [gui-thread] A card (#202327, radius 5, 1 px #0A0B0C) with an optional accent-barred title;
// answers its inner rect.
Rect titled_card(ImDrawList* dl, const Rect& card, std::optional<std::string_view> title, Rgba accent);

}  // namespace hm
