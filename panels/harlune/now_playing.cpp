// The NOW PLAYING card: the chord last played and a five-octave keyboard of what sounds.
#include <algorithm>
#include <string>

#include "engine/harlune/theory.h"
#include "panels/harlune/harlune_sections.h"
#include "panels/kit/titled_card.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr bool kBlackKey[12] = {false, true, false, true, false, false, true, false, true, false, true, false};

}  // namespace

// Shows the last slot's chord even after its notes end; only the text colours then change from
// bright to dimmer ones. `any` covers all 128 notes, so a note outside the drawn keyboard still
// brightens the text.
void now_playing_strip(ImDrawList* ui, const Rect& rect, const HarlunePanelState& state,
                       const std::array<bool, 128>& sounding, bool compact) {
  const Rect in = titled_card(ui, rect, "NOW PLAYING", harlune_color::amber);
  const float x0 = in.min.x, y0 = in.min.y, x1 = in.max.x, y1 = in.max.y;
  if (x1 <= x0 || y1 <= y0) return;
  const bool any = std::any_of(sounding.begin(), sounding.end(), [](bool b) { return b; });
  std::string name = "\xE2\x80\x94", second = "Play a key or a pad", notes;
  // The slot is checked against the current view, which may have been rebuilt since the slot was
  // stored; without a valid slot the dash and the hint remain.
  if (state.last_slot && *state.last_slot < state.view.slots.size()) {
    const SlotView& v = state.view.slots[*state.last_slot];
    name = v.symbol;
    second = v.numeral + "  \xC2\xB7  " + v.relation;
    for (const std::string& n : v.note_names) notes += (notes.empty() ? "" : "  ") + n;
  }
  const float cy = y0 + (compact ? 10.0f : 16.0f);
  const Rect chord = weighted_text(ui, {x0 + 2.0f, cy}, kLeftCentre, name, compact ? 18.0f : 26.0f, 600.0f,
                                   any ? harlune_color::bright : harlune_color::dim);
  if (chord.max.x + 12.0f < x1)
    elided_text(ui, {{chord.max.x + 12.0f, cy - 9.0f}, {x1, cy + 9.0f}}, second, 11.0f, harlune_color::dim);

  // The key area is what is left between the chord line and the note names. In compact form an
  // inner height of 60 puts it from 24 to 44.
  const float kt = cy + (compact ? 14.0f : 22.0f), kb = y1 - (compact ? 16.0f : 22.0f);
  if (kb > kt) {
    // Notes 36 to 96 hold 36 white keys: seven in each of five octaves, plus the closing C.
    const float s = (x1 - x0) / 36.0f;
    int white = 0;
    for (int note = 36; note <= 96; ++note) {
      if (kBlackKey[note % 12]) continue;
      const float kx = x0 + static_cast<float>(white) * s;
      ui->AddRectFilled({kx, kt}, {kx + s - 0.8f, kb}, im(sounding[note] ? harlune_color::amber : rgb(0xCFD2D7)), 2.0f,
                        ImDrawFlags_RoundCornersBottom);
      // Each C gets its octave number, 60 giving 4.
      if (!compact && note % 12 == 0)
        family_text(ui, FontFamily::proportional, {kx + (s - 0.8f) * 0.5f, kb - 6.0f}, kCentre,
                    std::to_string(note / 12 - 1), 7.5f, rgb(0x70747B));
      ++white;
    }
    // Black keys need a second pass, as a white key drawn later would cover the half that overlaps
    // it.
    white = 0;
    for (int note = 36; note <= 96; ++note) {
      if (!kBlackKey[note % 12]) {
        ++white;
        continue;
      }
      // `white` counts the white keys to the left, so x0 + white * s is the boundary the black key
      // is centred on, 0.32 of a key to each side. For note 37 it is 1.
      const float kx = x0 + static_cast<float>(white) * s - 0.32f * s;
      ui->AddRectFilled({kx, kt}, {kx + 0.64f * s, kt + 0.58f * (kb - kt)},
                        im(sounding[note] ? rgb(0xC18C3B) : rgb(0x1C1D21)), 1.0f, ImDrawFlags_RoundCornersBottom);
    }
  }
  elided_text(ui, {{x0 + 2.0f, kb + 2.0f}, {x1, y1}}, notes, compact ? 10.0f : 11.5f,
              any ? harlune_color::bright : harlune_color::label);
}

}  // namespace hm
