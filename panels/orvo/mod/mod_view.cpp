/*
 * Splits the MOD view's body into cards and draws them in a fixed sequence. orvo_mod_view_layout
 * is pure geometry; orvo_mod_view passes its rectangles, with the same page state and snapshot, to
 * the envelope, LFO and matrix cards, and draws the source strip only when the layout made room
 * for it.
 */
#include "panels/orvo/mod/mod_view.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "panels/orvo/mod/lfo_card.h"
#include "panels/orvo/modview/source_chips.h"
#include "panels/orvo/orvo_widgets.h"
#include "panels/orvo/synth/envelope.h"

namespace hm {
namespace {

// kChipOrder holds each source index from 1 to 22 once. A new source needs both the count and the
// list changed, since missing entries would be filled with 0.
constexpr std::size_t kSourceCount = 22;
// Envelopes, LFOs and macros first: the sources a patch is built from most.
constexpr std::array<std::size_t, kSourceCount> kChipOrder = {1,  2,  3,  4,  5,  6,  7,  8,  15, 16, 17,
                                                             18, 9,  10, 11, 12, 13, 14, 19, 20, 21, 22};

}  // namespace

ModViewLayout orvo_mod_view_layout(const Rect& body) {
  ModViewLayout l;
  const float x0 = body.min.x, y0 = body.min.y, x1 = body.max.x, y1 = body.max.y;
  const float W = x1 - x0;
  const float columns = std::max(1.0f, std::floor((W - 15.0f) / 75.0f));
  // Starting 10 points below the body makes yM equal y1 when there is no source strip, so the
  // other cards reach the bottom edge.
  float yS = y1 + 10.0f;
  if (y1 - y0 > 620.0f) {
    // One 29 point step per chip row plus 36 for the card's frame. A body 1000 wide gives 13
    // columns, so 22 chips need 2 rows and 94 points.
    const float height = 29.0f * std::ceil(static_cast<float>(kSourceCount) / columns) + 36.0f;
    yS = y1 - height;
    l.sources = Rect{{x0, yS}, {x1, y1}};
  }
  const float yM = yS - 10.0f;
  const float A = yM - y0;
  l.stacked = W < 900.0f;
  if (l.stacked) {
    const float U = 0.62f * (A - 10.0f);
    const float mid = x0 + (W - 10.0f) / 2.0f;
    l.envelope = {{x0, y0}, {mid, y0 + U}};
    l.lfo = {{mid + 10.0f, y0}, {x1, y0 + U}};
    l.matrix = {{x0, y0 + U + 10.0f}, {x1, yM}};
  } else {
    const float xL = x0 + 0.54f * (W - 10.0f);
    l.envelope = {{x0, y0}, {xL, y0 + std::round((A - 10.0f) / 2.0f)}};
    l.lfo = {{x0, l.envelope.max.y + 10.0f}, {xL, yM}};
    l.matrix = {{xL + 10.0f, y0}, {x1, yM}};
  }
  return l;
}

void orvo_mod_view(PanelCtx& ctx, ImDrawList* ui, OrvoPanelState& page, const ModSnapshot& snapshot, const Rect& body,
                   std::string_view track, const CommandContext& command) {
  const ModViewLayout l = orvo_mod_view_layout(body);
  orvo_env_lfo_section(ctx, ui, page, snapshot, l.envelope, track, command);
  orvo_lfo_card(ctx, ui, page, snapshot, l.lfo, track, command);
  orvo_mod_matrix(ctx, ui, page, snapshot, l.matrix, track, command);
  if (l.sources) {
    const Rect inner = orvo_section_card(
        ui, *l.sources, "",
        "SOURCES  \xC2\xB7  LIVE  \xC2\xB7  DRAG ONE ONTO A KNOB IN THE SYNTH VIEW, OR PICK IT IN A ROW",
        orvo_colour::lfo);
    orvo_source_chips(ui, page, snapshot, inner.shrink(0.0f, -2.0f, 0.0f, 0.0f), kChipOrder);
  }
}

}  // namespace hm
