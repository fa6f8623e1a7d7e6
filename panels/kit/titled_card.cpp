/*
 * Draws a card's background and outline, plus an accent bar and label when a title is given, then
 * hands back the content area.
 */
#include "panels/kit/titled_card.h"

#include "panels/widgets/text.h"

namespace hm {

// The 24 px top inset holds without a title too, so content starts at the same height.
Rect titled_card_inner(const Rect& card) { return card.shrink(8.0f, 24.0f, 8.0f, 6.0f); }

Rect titled_card(ImDrawList* dl, const Rect& card, std::optional<std::string_view> title, Rgba accent) {
  dl->AddRectFilled(card.min, card.max, im(rgb(0x202327)), 5.0f);
  dl->AddRect(card.min, card.max, im(rgb(0x0A0B0C)), 5.0f, 0, 1.0f);
  if (title) {
    const ImVec2 bar{card.min.x + 9.0f, card.min.y + 8.0f};
    dl->AddRectFilled(bar, {bar.x + 3.0f, bar.y + 9.0f}, im(accent), 1.0f);
    spaced_label(dl, {card.min.x + 17.0f, card.min.y + 12.5f}, kLeftCentre, *title, rgb(0x9AA0A9));
  }
  return titled_card_inner(card);
}

}  // namespace hm
