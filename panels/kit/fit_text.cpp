/*
 * Fitting goes in two stages: the size is lowered until the text fits or the minimum stops it, and
 * only text that is still too wide goes to the eliding painter. Both stages measure with the
 * proportional family, so the fit holds for what is painted.
 */
#include "panels/kit/fit_text.h"

#include "panels/theme/style.h"

namespace hm {

float fitted_text_size(std::string_view text, float size, float min_size, float max_width) {
  float s = size;
  while (s > min_size && text_width(FontFamily::proportional, s, text) > max_width) s -= 0.5f;
  return s;
}

Rect fit_text(ImDrawList* dl, ImVec2 point, FitAnchor anchor, std::string_view text, float size, float min_size,
              float max_width, Rgba colour) {
  const float s = fitted_text_size(text, size, min_size, max_width);
  // Measured again because the size search may have ended at the minimum without a fit.
  if (text_width(FontFamily::proportional, s, text) <= max_width) {
    const Align h = anchor == FitAnchor::Start ? Align::Min : anchor == FitAnchor::Centre ? Align::Centre : Align::Max;
    return family_text(dl, FontFamily::proportional, point, Anchor{h, Align::Centre}, text, s, colour);
  }
  const float left = anchor == FitAnchor::Start    ? point.x
                     : anchor == FitAnchor::Centre ? point.x - max_width * 0.5f
                                                   : point.x - max_width;
  const Rect box{{left, point.y - (s + 4.0f) * 0.5f}, {left + max_width, point.y + (s + 4.0f) * 0.5f}};
  elided_text(dl, box, text, s, colour);
  // The whole box is answered, max_width wide, even where the cut text fills less of it.
  return box;
}

}  // namespace hm
