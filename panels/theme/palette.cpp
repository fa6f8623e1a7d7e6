/*
 * Converts between hex text, premultiplied 8-bit colours and the toolkit's packed straight-alpha
 * form.
 */
#include "panels/theme/palette.h"

#include <algorithm>
#include <cmath>

#include "engine/util/number_text.h"
#include "engine/util/numerics.h"

namespace hm {

Rgba parse_hex_color(std::string_view text) {
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  // Digits after the sixth are ignored; a three-digit short form falls back to blue.
  if (text.size() < 6) return palette::blue;
  std::uint8_t channel[3];
  for (int i = 0; i < 3; ++i) {
    const int hi = hex_digit_value(text[2 * i]);
    const int lo = hex_digit_value(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return palette::blue;
    channel[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return {channel[0], channel[1], channel[2], 255};
}

Rgba lerp_color(Rgba a, Rgba b, float t) {
  auto mix = [t](std::uint8_t x, std::uint8_t y) {
    const float v = std::round(static_cast<float>(x) + (static_cast<float>(y) - x) * t);
    return static_cast<std::uint8_t>(clamp_to(nan_max(v, 0.0f), 0.0f, 255.0f));
  };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), 255};
}

// Treats the channels as opaque: the colour's own alpha is not read, so applying this twice
// darkens the colour.
Rgba with_alpha(Rgba c, float a) {
  const auto alpha = saturating_cast<std::uint32_t>(clamp_to(nan_max(a * 255.0f, 0.0f), 0.0f, 255.0f));
  if (alpha == 0) return {0, 0, 0, 0};
  if (alpha == 255) return {c.r, c.g, c.b, 255};
  auto scale = [alpha](std::uint8_t x) {
    // Divides by 255 with rounding, using shifts: 200 at alpha 128 gives 25728, then (25728 + 100)
    // >> 8 = 100.
    const std::uint32_t y = x * alpha + 128;
    return static_cast<std::uint8_t>((y + (y >> 8)) >> 8);
  };
  return {scale(c.r), scale(c.g), scale(c.b), static_cast<std::uint8_t>(alpha)};
}

std::uint32_t to_im_color(Rgba c) {
  auto straight = [&c](std::uint8_t x) -> std::uint32_t {
    // Opaque colours need no division, and alpha 0 must not reach it.
    if (c.a == 255 || c.a == 0) return x;
    // 100 at alpha 128 gives 25564 / 128 = 199. The cap covers a channel larger than its alpha.
    return std::min<std::uint32_t>(255, (x * 255u + c.a / 2) / c.a);
  };
  // ImGui packs colours as A B G R from the high byte down.
  return (static_cast<std::uint32_t>(c.a) << 24) | (straight(c.b) << 16) | (straight(c.g) << 8) |
         straight(c.r);
}

}  // namespace hm
