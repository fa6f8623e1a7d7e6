#pragma once
// Text styles and the toolkit style of the editor's dark theme.
#include <cstdint>

struct ImGuiStyle;

namespace hm {

// `serif` is the header face of the instrument players (DejaVu Serif); a context without its file
// has none, see `has_font_family`.
enum class FontFamily : std::uint8_t { proportional, monospace, serif };

enum class TextStyle : std::uint8_t { heading, body, button, small, monospace };

struct TextStyleSpec {
  float size;  // points
  FontFamily family;
};

// [any-thread]
constexpr TextStyleSpec text_style_spec(TextStyle s) {
  switch (s) {
    case TextStyle::heading: return {15.0f, FontFamily::proportional};
    case TextStyle::body: return {12.0f, FontFamily::proportional};
    case TextStyle::button: return {11.5f, FontFamily::proportional};
    case TextStyle::small: return {10.0f, FontFamily::proportional};
    case TextStyle::monospace: return {11.0f, FontFamily::monospace};
  }
  return {12.0f, FontFamily::proportional};
}

// Settings the toolkit has no field for; widgets read them from here.
inline constexpr float kTooltipDelay = 0.45f;      // seconds of hover before a tooltip
inline constexpr float kMinInteractWidth = 28.0f;  // smallest interactive size, points
inline constexpr float kMinInteractHeight = 20.0f;

// [gui-thread] The editor's values on top of the toolkit's own style.
void apply_editor_style(ImGuiStyle& style);

}  // namespace hm
