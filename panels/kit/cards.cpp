#include "panels/kit/cards.h"

#include <algorithm>
#include <cmath>

#include "panels/theme/style.h"
#include "panels/widgets/cards.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

constexpr Rgba kLabel = rgb(0x6E757F);
constexpr Rgba kLine = rgb(0x25282D);
constexpr Rgba kOutline = rgb(0x0A0B0C);
constexpr Rgba kWell = rgb(0x0D0E10);

}  // namespace

ModFxLayout mod_fx_geometry(const Rect& r, Rect* controls_card) {
  ModFxLayout out;
  out.wide = r.width() >= kWidePanel;
  const float m = out.wide ? 12.0f : 8.0f;
  out.knob_size = out.wide ? 34.0f : 23.0f;
  out.rate_extra = out.wide ? 54.0f : 34.0f;
  const float bottom = r.max.y - m;
  // Works upwards from the bottom margin. The final 12 is 6 px above the rate row, 4 px between
  // the rows and 2 px below the knobs. The card is 138 px high when narrow (70 + 56 + 12) and 169
  // px when wide (90 + 67 + 12). The display gets the rest, so the rectangle must be taller than
  // 162 px or 201 px for it to have any height.
  const float y0 = bottom - (36.0f + out.rate_extra) - (33.0f + out.knob_size) - 12.0f;
  if (controls_card) *controls_card = {{r.min.x + m, y0}, {r.max.x - m, bottom}};
  out.display = {{r.min.x + m, r.min.y + m}, {r.max.x - m, y0 - 8.0f}};
  out.rate_row = {{r.min.x + m, y0 + 6.0f}, {r.max.x - m, y0 + 6.0f + 36.0f + out.rate_extra}};
  const float knob_top = out.rate_row.max.y + 4.0f;
  out.knob_row = {{r.min.x + m, knob_top}, {r.max.x - m, knob_top + 33.0f + out.knob_size}};
  return out;
}

ModFxLayout mod_fx_layout(ImDrawList* dl, const Rect& rect) {
  Rect card;
  const ModFxLayout out = mod_fx_geometry(rect, &card);
  dl->AddRectFilled(card.min, card.max, im(rgb(0x202327)), 4.0f);
  dl->AddRect(card.min, card.max, im(kOutline), 4.0f, 0, 1.0f);
  // Repeats the terms of rate_row to put the divider 1.5 px below that row, inside the 4 px gap
  // before the knobs; change the two together.
  const float y = card.min.y + 6.0f + 36.0f + out.rate_extra + 1.5f;
  dl->AddLine({card.min.x + 10.0f, y}, {card.max.x - 10.0f, y}, im(rgb(0x2C3035)), 1.0f);
  return out;
}

void mod_fx_header(ImDrawList* dl, const Rect& r, std::string_view title, std::span<const HeaderTag> tags,
                   std::string_view note, Rgba note_color) {
  const float y = r.min.y + 10.0f;
  const Rect t = spaced_label(dl, {r.min.x + 8.0f, y}, kLeftCentre, title, kLabel);
  // Room kept for the note, including a 12 px gap, or none without a note.
  const float w = note.empty() ? 0.0f : text_width(FontFamily::monospace, 9.0f, note) + 12.0f;
  float x = t.max.x + 14.0f;
  for (const HeaderTag& tag : tags) {
    // The first tag that does not fit ends the list, even if a later one is shorter, so callers
    // should put the important tags first.
    if (spaced_label_width(tag.text) + x > (r.max.x - 8.0f) - w) break;
    x = spaced_label(dl, {x, y}, kLeftCentre, tag.text, tag.color).max.x + 12.0f;
  }
  // The note's left edge lies at r.max.x + 4 - w, so this asks whether it clears x, where the next
  // tag would have started.
  if (!note.empty() && x + w <= r.max.x + 4.0f) {
    family_text(dl, FontFamily::monospace, {r.max.x - 8.0f, y}, kRightCentre, note, 9.0f, note_color);
  }
  dl->AddLine({r.min.x, r.min.y + 20.5f}, {r.max.x, r.min.y + 20.5f}, im(kLine), 1.0f);
}

Rect header_separator(ImDrawList* dl, const Rect& r) {
  dl->AddLine({r.min.x, r.min.y + 20.5f}, {r.max.x, r.min.y + 20.5f}, im(kLine), 1.0f);
  return {{r.min.x, r.min.y + 21.0f}, r.max};
}

void card_legend_header_fit(ImDrawList* dl, const Rect& r, std::string_view title, std::string_view short_title,
                            std::span<const LegendEntry> entries) {
  const float y = r.min.y + 10.0f;
  float edge = r.max.x - 8.0f;
  float s = r.max.x + 1.0f;
  // Placed from the right edge inwards, hence the reverse walk: the entries still read left to
  // right in the caller's order.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const Rect label = spaced_label(dl, {edge, y}, kRightCentre, it->text, rgb(0x9AA0A9));
    dl->AddRectFilled({label.min.x - 11.0f, r.min.y + 8.0f}, {label.min.x - 4.0f, r.min.y + 12.0f}, im(it->color),
                      1.0f);
    s = label.min.x - 11.0f;
    edge = label.min.x - 20.0f;
  }
  for (std::string_view candidate : {title, short_title}) {
    // s is the left edge of the leftmost swatch. The 18 px are the 8 px inset of the title and a
    // 10 px gap. If neither title fits, none is drawn.
    if (s >= spaced_label_width(candidate) + r.min.x + 18.0f) {
      spaced_label(dl, {r.min.x + 8.0f, y}, kLeftCentre, candidate, kLabel);
      return;
    }
  }
}

void display_well_fill(ImDrawList* dl, const Rect& r) { dl->AddRectFilled(r.min, r.max, im(kWell), 4.0f); }

void display_well_border(ImDrawList* dl, const Rect& r) {
  dl->AddRect(r.min, r.max, im(kOutline), 4.0f, 0, 1.0f);
  const Rect outer = r.expand(1.0f);
  dl->AddRect(outer.min, outer.max, im(rgb(0x26292E)), 5.0f, 0, 1.0f);
}

float readout_font_size(const Rect& r, std::string_view value_text) {
  // Counting at least four characters keeps the size steady while a value changes between, say,
  // one and four characters.
  const float n = static_cast<float>(std::max<std::size_t>(char_count(value_text), 4));
  // The smaller of a height and a width limit wins. A 70 by 40 box with "-12.5" gives min(16.8, 54
  // / 3.1 = 17.4) = 16.8.
  const float size = std::min(0.42f * r.height(), (r.width() - 16.0f) / (0.62f * n));
  return std::clamp(size, 9.5f, 19.0f);
}

void readout_box(ImDrawList* dl, const Rect& r, std::string_view caption, std::string_view value_text, Rgba color) {
  dl->AddRectFilled(r.min, r.max, im(kWell), 3.0f);
  dl->AddRect(r.min, r.max, im(kOutline), 3.0f, 0, 1.0f);
  spaced_label(dl, {r.min.x + 8.0f, r.min.y + 10.0f}, kLeftCentre, caption, kLabel);
  const float size = readout_font_size(r, value_text);
  family_text(dl, FontFamily::monospace, {r.min.x + 8.0f, r.max.y - 0.5f * size - 5.0f}, kLeftCentre, value_text,
              size, color);
}

void dashed_polyline(ImDrawList* dl, std::span<const ImVec2> points, Rgba color, float thickness, float dash,
                     float gap) {
  // The negated test also rejects NaN. With dash and gap both zero the period would be 0 and the
  // inner loop would never advance.
  if (points.size() < 2 || !(dash > 0.0f)) return;
  const float period = dash + std::max(gap, 0.0f);
  float phase = 0.0f;  // distance into the running period
  for (std::size_t i = 1; i < points.size(); ++i) {
    const ImVec2 a = points[i - 1], b = points[i];
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Repeated points are skipped, as the code below divides by length; the phase carries over
    // unchanged.
    if (!(length > 0.0f)) continue;
    float s = 0.0f;
    while (s < length) {
      // Advances to the end of the segment or of the current dash or gap, whichever comes first.
      // With dash 4 and gap 3, a 10 px segment draws 0 to 4 and 7 to 10, leaving phase at 3, so
      // the next segment opens with the last 1 px of that dash.
      const float step = std::min(length - s, (phase < dash ? dash : period) - phase);
      if (phase < dash) {
        const float e = s + step;
        dl->AddLine({a.x + dx * s / length, a.y + dy * s / length}, {a.x + dx * e / length, a.y + dy * e / length},
                    im(color), thickness);
      }
      s += step;
      phase += step;
      if (phase >= period) phase -= period;
    }
  }
}

}  // namespace hm
