/*
 * Measures and paints text with the theme's fonts, placing it by a point and an anchor. The
 * single-row painters measure first, turn the size into a rectangle and draw from its top left,
 * answering that rectangle in most cases so callers can lay out around it. Wrapped text has its
 * own loop, which also serves as the height measurement when it gets no draw list. Measuring and
 * painting must use the same font, size and spacing, or the anchor no longer fits the glyphs.
 */
#include "panels/widgets/text.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include <imgui_internal.h>

#include "panels/theme/fonts.h"

namespace hm {
namespace {

float offset(Align a, float extent) {
  return a == Align::Min ? 0.0f : (a == Align::Centre ? extent * 0.5f : extent);
}

ImVec2 measure(const ImFont* font, float size, std::string_view text) {
  // No width limit and no wrapping. The end pointer is passed because a view need not end in NUL.
  return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
}

Rect draw_row(ImDrawList* dl, ImFont* font, ImVec2 point, Anchor anchor, std::string_view text,
              float size, Rgba color) {
  const Rect r = anchored_rect(point, anchor, measure(font, size, text));
  dl->AddText(font, size, r.min, im(color), text.data(), text.data() + text.size());
  return r;
}

}  // namespace

// The anchor names the part of the text that lands on the point: centred both ways at (100, 50), a
// 40 x 10 text spans (80, 45) to (120, 55).
Rect anchored_rect(ImVec2 point, Anchor anchor, ImVec2 size) {
  const ImVec2 min{point.x - offset(anchor.h, size.x), point.y - offset(anchor.v, size.y)};
  return {min, {min.x + size.x, min.y + size.y}};
}

Rect weighted_text(ImDrawList* dl, ImVec2 point, Anchor anchor, std::string_view text, float size,
                   float weight, Rgba color) {
  return draw_row(dl, theme_font(FontFamily::proportional, size, weight), point, anchor, text, size, color);
}

Rect family_text(ImDrawList* dl, FontFamily family, ImVec2 point, Anchor anchor,
                 std::string_view text, float size, Rgba color) {
  return draw_row(dl, theme_font(family, size), point, anchor, text, size, color);
}

ImVec2 text_size(FontFamily family, float size, std::string_view text) {
  return measure(theme_font(family, size), size, text);
}

float text_width(FontFamily family, float size, std::string_view text) { return text_size(family, size, text).x; }

void elided_text(ImDrawList* dl, const Rect& rect, std::string_view text, float size, Rgba color) {
  elided_text(dl, theme_font(FontFamily::proportional, size), rect, text, size, color);
}

// Text that fits is drawn unchanged. Otherwise characters are dropped from the end, measuring each
// attempt with the ellipsis included, until one fits, so a long text in a narrow box costs many
// measurements.
Rect elided_text(ImDrawList* dl, ImFont* font, const Rect& rect, std::string_view text, float size, Rgba color) {
  const float width = std::max(rect.width(), 1.0f);
  std::string shown(text);
  if (measure(font, size, text).x > width) {
    static constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
    std::size_t keep = text.size();
    while (keep > 0) {
      // Steps back one byte, then past UTF-8 continuation bytes, so a cut never splits a
      // character: from the 3 bytes of "a\xC3\xA9", `keep` goes to 1 and leaves "a" before the
      // ellipsis.
      --keep;
      while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
      shown.assign(text.substr(0, keep)).append(kEllipsis);
      if (measure(font, size, shown).x <= width) break;
    }
    // With no room for a single character the ellipsis stands alone, drawn even if it is wider
    // than the rectangle, as nothing here clips.
    if (keep == 0) shown.assign(kEllipsis);
  }
  return draw_row(dl, font, {rect.min.x, rect.centre().y}, kLeftCentre, shown, size, color);
}

float wrapped_text(ImDrawList* dl, ImVec2 top_left, float width, std::string_view text, float size, Rgba color) {
  if (text.empty()) return 0.0f;
  ImFont* font = theme_font(FontFamily::proportional, size);
  const float wrap = std::max(width, 10.0f);
  // The word-wrap call takes a scale relative to the font's own size, not a pixel size.
  const float scale = size / font->FontSize;
  const float pitch = kWrappedLineHeight * size;
  const char* s = text.data();
  const char* const end = text.data() + text.size();
  int lines = 0;
  while (s < end) {
    const char* line_end = static_cast<const char*>(std::memchr(s, '\n', static_cast<std::size_t>(end - s)));
    if (!line_end) line_end = end;
    // One source line gives one or more laid-out lines; an empty one still takes its row.
    const char* p = s;
    // The body runs before the test so that an empty source line still counts one row: "a\n\nb"
    // gives 3.
    do {
      const char* cut = font->CalcWordWrapPositionA(scale, p, line_end, wrap);
      // A word wider than the whole width still takes at least one character per line.
      if (cut == p && p < line_end) cut = p + ImTextCountUtf8BytesFromChar(p, line_end);
      // Only the painting depends on the draw list; the row count must not, because `text_height`
      // relies on it.
      if (dl) {
        dl->AddText(font, size, {top_left.x, top_left.y + pitch * static_cast<float>(lines)}, im(color), p, cut);
      }
      ++lines;
      p = cut;
      // The blanks a wrap falls on start no line of their own.
      while (p < line_end && (*p == ' ' || *p == '\t')) ++p;
    } while (p < line_end);
    s = line_end < end ? line_end + 1 : end;
    // The outer loop stops at the end of the text and would miss this row: "a\n" gives 2.
    if (line_end < end && s == end) ++lines;  // a closing line break ends in an empty row
  }
  return pitch * static_cast<float>(lines);
}

// Runs the painter's own layout without a draw list, so the height matches `wrapped_text` for the
// same width and size.
float text_height(std::string_view text, float width, float size) {
  return wrapped_text(nullptr, {0.0f, 0.0f}, width, text, size, Rgba{});
}

float spaced_text_width(std::string_view text, FontFamily family, float size, float spacing) {
  return spaced_width(theme_font(family, size), size, text, spacing);
}

// Uses the size and spacing constants of `spaced_label`; change them in both or reserved widths
// stop matching.
float spaced_label_width(std::string_view text) {
  return spaced_text_width(text, FontFamily::proportional, kSpacedLabelSize, kSpacedLabelSpacing);
}

Rect spaced_label(ImDrawList* dl, ImVec2 point, Anchor anchor, std::string_view text, Rgba color) {
  ImFont* font = theme_font(FontFamily::proportional, kSpacedLabelSize);
  // Letter spacing widens the row only, so the height comes from the plain measurement.
  const ImVec2 size{spaced_width(font, kSpacedLabelSize, text, kSpacedLabelSpacing),
                    measure(font, kSpacedLabelSize, text).y};
  const Rect r = anchored_rect(point, anchor, size);
  add_spaced_text(dl, font, kSpacedLabelSize, r.min, color, text, kSpacedLabelSpacing);
  return r;
}

Rect paint_text_aligned(ImDrawList* dl, ImVec2 point, Anchor anchor, std::string_view text, Rgba color) {
  ImFont* font = theme_font(FontFamily::proportional, kCardCaptionSize);
  const ImVec2 size{spaced_width(font, kCardCaptionSize, text, kCardCaptionSpacing),
                    measure(font, kCardCaptionSize, text).y};
  const Rect r = anchored_rect(point, anchor, size);
  // An empty text paints nothing but still answers a rectangle placed at the anchor.
  if (!text.empty()) add_spaced_text(dl, font, kCardCaptionSize, r.min, color, text, kCardCaptionSpacing);
  return r;
}

}  // namespace hm
