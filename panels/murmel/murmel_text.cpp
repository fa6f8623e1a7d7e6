/*
 * Paints the small mark and the spaced caption, puts the mode values into one status sentence, and
 * derives the panel's geometry from a single rectangle. murmel_layout does the sums once and the
 * two cell methods read the edges it stored, so they give useful areas only on a layout it has
 * filled. Nothing here keeps state between calls.
 */
#include "panels/murmel/murmel_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "engine/dsp/tune/scales.h"
#include "engine/util/numerics.h"
#include "panels/fx/tune/tune_view.h"
#include "panels/theme/fonts.h"

namespace hm {

void murmel_mark(ImDrawList* dl, float x, float y, Rgba colour) {
  const ImVec2 c{x - 7.0f, y};
  dl->AddCircleFilled(c, 2.0f, im(colour));
  const std::pair<float, int> arcs[] = {{5.5f, 255}, {10.0f, 183}, {14.5f, 112}};
  for (const auto& [radius, alpha] : arcs) {
    ImVec2 pts[13];
    for (int i = 0; i < 13; ++i) {
      // Twelve equal steps from -0.85 to 0.85 radians; point 6 falls at angle 0, level with the
      // dot.
      const float a = -0.85f + 1.7f * static_cast<float>(i) / 12.0f;
      pts[i] = {c.x + radius * std::cos(a), c.y + radius * std::sin(a)};
    }
    dl->AddPolyline(pts, 13, im(over_alpha(colour, alpha)), 0, 1.4f);
  }
}

Rect murmel_caption(ImDrawList* dl, float x, float y, Anchor anchor, std::string_view text, Rgba colour) {
  constexpr float kSize = 8.8f, kSpacing = 1.5f;
  ImFont* font = theme_font(FontFamily::proportional, kSize);
  // The drawing below must use this same spacing, or the text would not fill the anchored
  // rectangle.
  const ImVec2 size{spaced_width(font, kSize, text, kSpacing), text_size(FontFamily::proportional, kSize, text).y};
  const Rect r = anchored_rect({x, y}, anchor, size);
  add_spaced_text(dl, font, kSize, r.min, colour, text, kSpacing);
  return r;
}

std::uint64_t mode_count(double v) { return round_to<std::uint64_t>(v); }

std::string murmel_status_text(const MurmelModes& m) {
  // The tests run by priority: a nonzero carrier hides whatever the notes and chord say.
  if (m.carrier_raw != 0) return "The sidechain input speaks the words";
  std::string scale(tune::SCALES[static_cast<std::size_t>(std::clamp(m.scale, 0, 12))].label);
  // Taking unsigned char keeps tolower defined for bytes above 127.
  std::transform(scale.begin(), scale.end(), scale.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::string key_scale = std::string(kPitchClassNames[static_cast<std::size_t>(std::clamp(m.key, 0, 11))]) + " " + scale;
  if (m.notes_raw == 0 && m.chord_raw == 0) return "One note on the sung melody";
  if (m.notes_raw == 0) {
    static constexpr std::string_view kPlurals[] = {"Octaves", "Fifths", "Triads", "Sevenths", "Open chords"};
    // Zero has returned above, so the subtraction cannot wrap; 3 picks "Triads", and 5 or more
    // picks "Open chords".
    const std::string_view plural = kPlurals[std::min<std::uint64_t>(m.chord_raw, 5) - 1];
    return std::string(plural) + " on every sung note, from " + key_scale;
  }
  if (m.notes_raw == 1) return "One held chord on " + note_text(m.root);
  if (m.notes_raw == 2) return "Plays the notes the host sends it";
  return "Chords from " + key_scale + " that move only when the melody leaves them";
}

Rect MurmelLayout::notes_cell(int i) const {
  // In a wide layout the display stops 164 short of Ri, so three columns share 150: pitch 50,
  // cells 46 wide.
  const float xs = display.max.x + 14.0f, cw = (Ri - xs) / 3.0f;
  const float ys = display.min.y + 18.0f, ch = std::min((display.max.y - ys) * 0.25f, 34.0f);
  const ImVec2 at{xs + static_cast<float>(i % 3) * cw, ys + static_cast<float>(i / 3) * ch};
  return {at, {at.x + cw - 4.0f, at.y + ch - 4.0f}};
}

Rect MurmelLayout::detail_field(int j) const {
  const float xs = Li + 376.0f, cw = (Ri - xs) / 11.0f;
  const float x = xs + static_cast<float>(j) * cw;
  return {{x, yr}, {x + cw - 6.0f, Bi}};
}

MurmelLayout murmel_layout(const Rect& rect) {
  MurmelLayout l;
  const float W = rect.width(), H = rect.height();
  l.wide = W >= 780.0f;
  l.tall = H >= 400.0f;
  l.pad = l.wide ? 16.0f : 10.0f;
  l.Li = rect.min.x + l.pad;
  l.Ti = rect.min.y + l.pad;
  l.Ri = rect.max.x - l.pad;
  l.Bi = rect.max.y - l.pad;
  l.Wi = l.Ri - l.Li;
  l.Hh = l.tall ? 30.0f : 20.0f;
  l.y_mid = l.Ti + l.Hh * 0.5f - 4.0f;
  l.y_end = l.wide ? (l.tall ? l.Bi - 96.0f : l.Bi - 44.0f) : l.Bi - 30.0f;
  // For an 800 by 420 panel at the origin, y_end is 308, the display spans y 46 to 212 and the
  // selector 224 to 246.
  l.display = {{l.Li, l.Ti + l.Hh}, {l.wide ? l.Ri - 164.0f : l.Ri, l.y_end - 96.0f}};
  l.selector = {{l.Li, l.y_end - 84.0f}, {l.Ri, l.y_end - 62.0f}};
  l.u = (l.Wi - 36.0f) / 100.0f;
  l.separator_y = l.y_end - 50.5f;
  l.d = l.wide ? 44.0f : 30.0f;
  l.yc = l.y_end - 50.0f + 12.0f + l.d * 0.5f;
  l.K = l.wide ? 110.0f : 64.0f;
  // Six knobs share what the freeze button and a 12 px gap leave, and the cap stops them drifting
  // apart on very wide panels.
  l.s = std::min((l.Wi - l.K - 12.0f) / 6.0f, 100.0f + l.d);
  for (int i = 0; i < 6; ++i) l.knob_x[static_cast<std::size_t>(i)] = l.Li + (static_cast<float>(i) + 0.5f) * l.s;
  l.freeze = {{l.Ri - l.K, l.yc - 15.0f}, {l.Ri, l.yc + 15.0f}};
  l.yr = l.Bi - 34.0f;
  return l;
}

}  // namespace hm
