// The cards of the page whose contents come later: each draws its frame and title only.
#include "panels/harlune/harlune_sections.h"
#include "panels/kit/titled_card.h"
#include "panels/widgets/buttons.h"

namespace hm {

// Only the title depends on the state: it follows the layout and the base note of the view.
void trigger_key_card(PanelCtx&, ImDrawList* ui, const Rect& rect, std::string_view, HarlunePanelState& state,
                      const std::array<bool, 128>&, bool) {
  // The range covers two octaves, first and last key included: base note 48 gives 48 to 71. The
  // sum is made as int, so a high base note does not wrap at 255.
  const std::string title = state.view.pads_layout ? std::string("PADS  \xC2\xB7  16 FROM C1")
                                                   : "KEYS  \xC2\xB7  " + fixed_note_name(state.view.base_note) +
                                                         "\xE2\x80\x93" + fixed_note_name(state.view.base_note + 23);
  titled_card(ui, rect, title, harlune_color::teal);
}

void harlune_sound_cards(PanelCtx&, ImDrawList* ui, const std::array<Rect, 3>& cards) {
  titled_card(ui, cards[0], "VOICING", harlune_color::teal);
  titled_card(ui, cards[1], "PLAYING", harlune_color::amber);
  titled_card(ui, cards[2], "ARPEGGIATOR", rgb(0xD880B0));
}

void progressions_card(PanelCtx&, ImDrawList* ui, const Rect& rect, std::string_view, HarlunePanelState&) {
  titled_card(ui, rect, "PROGRESSIONS", harlune_color::green);
}

void chord_set_browser(PanelCtx&, ImDrawList* ui, const Rect& rect, std::string_view, HarlunePanelState& state) {
  titled_card(ui, rect, "CHORD SETS", harlune_color::amber);
  // A button of 58 by 18 points in the title row, placed from the card's right edge so that it
  // stays there at any width.
  const Rect close{{rect.max.x - 66.0f, rect.min.y + 3.0f}, {rect.max.x - 8.0f, rect.min.y + 21.0f}};
  const Response r = interact(close.min, close.max, widget_id("hrl_close", kHarluneScope, ""));
  chip_button(close, r, "Close", false, harlune_color::amber);
  // Clears the flag only; this card is still drawn to the end of the current call.
  if (r.clicked) state.browser_open = false;
}

}  // namespace hm
