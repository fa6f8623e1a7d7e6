/*
 * Draws the Orvo mark from an embedded PNG when a texture can be had, and otherwise as vector
 * shapes that scale with the square. The phase moves only the vector version.
 */
#include "panels/orvo/page/orvo_mark.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

#include "panels/orvo/page/orvo_mark_png.h"  // generated from mark/orvo-mark.png
#include "panels/orvo/orvo_palette.h"
#include "panels/widgets/response.h"
#include "panels/widgets/textures.h"

namespace hm {

void orvo_vector_mark(ImDrawList* dl, const Rect& square, float phase) {
  const ImVec2 c = square.centre();
  // The half point keeps the one-point ring inside the square. The test below also rejects NaN and
  // squares too small to draw.
  const float r = std::min(square.width(), square.height()) / 2.0f - 0.5f;
  if (!(r > 0.0f)) return;
  dl->AddCircleFilled(c, r, im(at_alpha(rgb(0x38E2C4), 12)), 48);
  dl->AddCircle(c, r, im(at_alpha(rgb(0x38E2C4), 102)), 48, 1.0f);
  dl->AddCircleFilled({c.x + 0.3f * r, c.y - 0.34f * r}, 0.17f * r, im(at_alpha(rgb(0xD6E6FF), 229)), 24);
  // This darker disc, slightly smaller and shifted left, covers most of the light one and leaves a
  // crescent, so it must be drawn second.
  dl->AddCircleFilled({c.x + 0.23f * r, c.y - 0.37f * r}, 0.15f * r, im(rgb(0x0D262B)), 24);
  struct Wave {
    float height, width;
    Rgba colour;
  };
  const std::array<Wave, 3> waves = {Wave{0.02f, 1.4f, rgb(0x38E2C4)}, Wave{0.24f, 1.0f, at_alpha(rgb(0x38E2C4), 183)},
                                     Wave{0.46f, 1.0f, at_alpha(rgb(0x3984C4), 112)}};
  dl->PushClipRect({c.x - 0.85f * r, c.y - 0.85f * r}, {c.x + 0.85f * r, c.y + 0.85f * r}, true);
  for (std::size_t k = 0; k < waves.size(); ++k) {
    const float yk = c.y + waves[k].height * r;
    // Half the circle's chord at this height, less 2 points so the wave ends short of the ring:
    // with r 50 and height 0.46 the offset is 23 and s about 42.4.
    const float s = std::sqrt(std::max(r * r - (yk - c.y) * (yk - c.y), 0.0f)) - 2.0f;
    std::array<ImVec2, 23> points;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const float u = static_cast<float>(i) / 22.0f;
      // Raising the phase moves the waves left, and a step of 2 is a full cycle, so the animation
      // can wrap there without a jump.
      points[i] = {c.x - s + 2.0f * s * u,
                   yk + 0.07f * r * std::sin(-std::numbers::pi_v<float> * (0.7f * static_cast<float>(k) + 2.6f * u + phase))};
    }
    dl->AddPolyline(points.data(), static_cast<int>(points.size()), im(waves[k].colour), ImDrawFlags_None,
                    waves[k].width);
  }
  dl->PopClipRect();
}

void orvo_logo_mark_from(ImDrawList* dl, const Rect& square, float phase, std::span<const unsigned char> png,
                         std::string_view memory_key) {
  const std::optional<PanelTexture> texture = png_texture(png, memory_key);
  // Frames drawn without a renderer show the vector mark as well.
  if (!texture) {
    orvo_vector_mark(dl, square, phase);
    return;
  }
  dl->AddImage(texture->id, square.min, square.max, {0, 0}, {1, 1}, IM_COL32_WHITE);
}

void orvo_logo_mark(ImDrawList* dl, const Rect& square, float phase) {
  orvo_logo_mark_from(dl, square, phase, kOrvoMarkPng, "orvo-mark-texture");
}

}  // namespace hm
