/*
 * Paints cards and their header rows, and splits a panel into cards around a free display area.
 * The two layout functions take larger margins and knobs from kWidePanel up, place the bottom card
 * first and derive the remaining rects from its top edge. They paint while they measure, so they
 * must run before anything that is drawn on the cards.
 */
#include "panels/widgets/cards.h"

#include <algorithm>

#include "panels/widgets/text.h"

namespace hm {

void draw_card(ImDrawList* dl, const Rect& r) {
  dl->AddRectFilled(r.min, r.max, im(rgb(0x202327)), 4.0f);
  dl->AddRect(r.min, r.max, im(rgb(0x0A0B0C)), 4.0f, 0, 1.0f);
}

void card_title_row(ImDrawList* dl, const Rect& c, std::string_view title, std::span<const Tag> tags,
                    std::string_view note, Rgba note_color) {
  const float y = c.min.y + 10.0f;
  float x = spaced_label(dl, {c.min.x + 8.0f, y}, kLeftCentre, title, palette::label).max.x + 14.0f;
  for (const Tag& tag : tags) {
    // The first tag that would cross the right margin ends the row; later, shorter tags are not
    // tried.
    if (x + spaced_label_width(tag.text) > c.max.x - 8.0f) break;
    x = spaced_label(dl, {x, y}, kLeftCentre, tag.text, tag.color).max.x + 12.0f;
  }
  if (!note.empty() && c.max.x - 8.0f >= x + text_width(FontFamily::monospace, 9.0f, note)) {
    family_text(dl, FontFamily::monospace, {c.max.x - 8.0f, y}, kRightCentre, note, 9.0f, note_color);
  }
}

void card_legend_header(ImDrawList* dl, const Rect& c, std::string_view title, std::string_view short_title,
                        std::span<const Tag> legend) {
  float H = 0.0f;
  for (const Tag& t : legend) H += spaced_label_width(t.text) + 18.0f;
  const float M = c.width() - 16.0f;
  const float L = 60.0f + H;
  // The legend shows only if more than 60 px remain for the title. In a 216 px card M is 200: H =
  // 100 leaves the title 100, while H = 150 makes L 210, so the legend is dropped and the title
  // gets all 200.
  const float room = L < M ? M - H : M;
  const float y = c.min.y + 10.0f;
  if (spaced_label_width(title) + 10.0f <= room) {
    spaced_label(dl, {c.min.x + 8.0f, y}, kLeftCentre, title, palette::label);
  } else if (spaced_label_width(short_title) + 10.0f <= room) {
    spaced_label(dl, {c.min.x + 8.0f, y}, kLeftCentre, short_title, palette::label);
  }
  if (legend.empty() || !(M > L)) return;
  float x = c.max.x - 8.0f;
  // Labels are placed from the right edge inwards, so walking backwards keeps the entries in their
  // given order from left to right.
  for (auto it = legend.rbegin(); it != legend.rend(); ++it) {
    const Rect label = spaced_label(dl, {x, y}, kRightCentre, it->text, palette::text_dim);
    const float sx = label.min.x - 7.0f;
    dl->AddRectFilled({sx - 4.0f, y - 1.5f}, {sx + 4.0f, y + 1.5f}, im(it->color), 1.0f);
    x = label.min.x - 18.0f;
  }
}

KnobCardLayout knob_card_layout(ImDrawList* dl, const Rect& p, int k) {
  KnobCardLayout out;
  out.wide = p.width() >= kWidePanel;
  out.knob_size = out.wide ? 44.0f : 30.0f;
  const float m = out.wide ? 12.0f : 8.0f;
  out.row_height = 34.0f + out.knob_size + (k > 1 ? 7.0f : 0.0f);
  const float bottom = p.max.y - m;
  out.card = {{p.min.x + m, bottom - (static_cast<float>(k) * out.row_height + 8.0f)}, {p.max.x - m, bottom}};
  draw_card(dl, out.card);
  out.display = {{p.min.x + m, p.min.y + m}, {p.max.x - m, out.card.min.y - 8.0f}};
  return out;
}

DisplaySideLayout display_side_layout(ImDrawList* dl, const Rect& p, float w) {
  DisplaySideLayout out;
  out.wide = p.width() >= kWidePanel;
  const float m = out.wide ? 12.0f : 8.0f;
  out.strip_size = out.wide ? 40.0f : 30.0f;
  out.strip = {{p.min.x + m, p.max.y - m - (42.0f + out.strip_size)}, {p.max.x - m, p.max.y - m}};
  draw_card(dl, out.strip);
  const float side_width = out.wide ? w : 0.72f * w;
  out.side = {{p.max.x - m - side_width, p.min.y + m}, {p.max.x - m, out.strip.min.y - 8.0f}};
  draw_card(dl, out.side);
  out.display = {{p.min.x + m, p.min.y + m}, {out.side.min.x - 8.0f, out.strip.min.y - 8.0f}};
  // In a wide panel a 200 px side card gives 104 px; in a narrow one its width shrinks to 144 and
  // the 64 px cap applies.
  out.knob_spacing = std::min(out.wide ? 112.0f : 64.0f, std::max(46.0f, 0.52f * side_width));
  return out;
}

}  // namespace hm
