#include <algorithm>
#include <array>

#include "panels/druvon/druvon_mark_bytes.h"  // generated from mark/druvon_mark.png
#include "panels/druvon/druvon_pieces.h"
#include "panels/widgets/textures.h"

namespace hm {

void draw_druvon_vector_mark(ImDrawList* dl, const Rect& square, Rgba colour) {
  const ImVec2 c = square.centre();
  const float r = std::min(square.width(), square.height()) / 2.0f;
  if (!(r > 1.0f)) return;
  // The shapes of mark/make_druvon_mark.py, in units of r: the head, the rim, two crossed sticks.
  const Rgba light = lighten(colour, 0.45f);
  dl->AddCircleFilled(c, 0.76f * r, im(with_alpha(colour, 0.28f)), 40);
  dl->AddCircle(c, 0.85f * r, im(colour), 40, std::max(0.18f * r, 1.0f));
  constexpr std::array<std::array<float, 4>, 2> sticks = {{{-0.66f, -0.70f, 0.30f, 0.26f}, {0.66f, -0.70f, -0.30f, 0.26f}}};
  for (const auto& s : sticks) {
    const ImVec2 a{c.x + s[0] * r, c.y + s[1] * r}, b{c.x + s[2] * r, c.y + s[3] * r};
    dl->AddLine(a, b, im(light), std::max(0.13f * r, 1.0f));
    dl->AddCircleFilled(b, std::max(0.12f * r, 0.9f), im(light), 12);
  }
}

void draw_druvon_mark(ImDrawList* dl, const Rect& square, Rgba colour) {
  if (colour == druvon_color::accent && square.width() >= 48.0f) {
    // Kept under one key for every Druvon editor of the context, a failed decode as well.
    if (const auto texture = png_texture(kDruvonMarkPng, "druvon-mark-texture")) {
      dl->AddImage(texture->id, square.min, square.max, {0, 0}, {1, 1}, IM_COL32_WHITE);
      return;
    }
  }
  draw_druvon_vector_mark(dl, square, colour);
}

}  // namespace hm
