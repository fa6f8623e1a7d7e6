#pragma once
// The editor's colours: 8-bit RGBA stored premultiplied by alpha (an opaque colour is its
// plain RGB with alpha 255), and the named colours of the dark theme.
#include <cstdint>
#include <string_view>

namespace hm {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend constexpr bool operator==(Rgba, Rgba) = default;
};

// Opaque colour from 0xRRGGBB.
constexpr Rgba rgb(std::uint32_t hex) {
  return {static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8),
          static_cast<std::uint8_t>(hex), 255};
}

namespace palette {
inline constexpr Rgba bg = rgb(0x0D0E10);
inline constexpr Rgba card = rgb(0x202327);
inline constexpr Rgba outline = rgb(0x0A0B0C);
inline constexpr Rgba button = rgb(0x2A2E33);
inline constexpr Rgba button_hover = rgb(0x363B42);
inline constexpr Rgba grid = rgb(0x1A1C20);
inline constexpr Rgba grid_strong = rgb(0x25282D);
inline constexpr Rgba label = rgb(0x6E757F);
inline constexpr Rgba text_dim = rgb(0x9AA0A9);
inline constexpr Rgba text = rgb(0xD9DCE1);
inline constexpr Rgba accent = rgb(0xE06A4A);
inline constexpr Rgba amber = rgb(0xE3A545);
inline constexpr Rgba green = rgb(0x58B98A);
inline constexpr Rgba teal = rgb(0x4FB3C8);
inline constexpr Rgba blue = rgb(0x5B8DEF);
inline constexpr Rgba panel_fill = rgb(0x191B1E);
inline constexpr Rgba field = rgb(0x121315);
inline constexpr Rgba stroke = rgb(0x2C3035);
inline constexpr Rgba window_stroke = rgb(0x3A3F46);
inline constexpr Rgba pressed = rgb(0x444A52);
inline constexpr Rgba selection = rgb(0x5A4828);
inline constexpr Rgba warning = rgb(0xD9B83C);
inline constexpr Rgba error = rgb(0xE06A5E);
inline constexpr Rgba white = rgb(0xFFFFFF);
}  // namespace palette

// Hexadecimal RRGGBB, leading '#' ignored; #5B8DEF when it does not parse.
// [any-thread]
Rgba parse_hex_color(std::string_view text);
// Channel-wise interpolation, rounded half away from zero; opaque.
// [any-thread]
Rgba lerp_color(Rgba a, Rgba b, float t);
// The colour at alpha factor a (0..1), premultiplied.
// [any-thread]
Rgba with_alpha(Rgba c, float a);
// The toolkit's packed straight-alpha colour of a premultiplied colour.
// [any-thread]
std::uint32_t to_im_color(Rgba c);

}  // namespace hm
