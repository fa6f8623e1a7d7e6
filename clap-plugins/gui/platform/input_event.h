#pragma once
// Input as the window hands it to the editor: positions in logical points, in arrival order.
#include <cstdint>

namespace hm {

enum class InputKind : std::uint8_t { pointer_moved, pointer_button, pointer_gone, wheel, key, modifiers, text };
enum class PointerButton : std::uint8_t { primary, secondary, middle };
enum class KeyCode : std::uint8_t {
  none, backspace, tab, enter, escape, end, home, left, up, right, down, del, a, c, v, x, z, page_up, page_down,
};

struct Modifiers {
  bool alt = false, ctrl = false, shift = false;
  bool command = false;  // the platform's shortcut modifier: ctrl here
  friend constexpr bool operator==(const Modifiers&, const Modifiers&) = default;
};

struct InputEvent {
  InputKind kind = InputKind::pointer_moved;
  float x = 0.0f, y = 0.0f;  // pointer position, or wheel delta in lines
  PointerButton button = PointerButton::primary;
  bool pressed = false;
  KeyCode key = KeyCode::none;
  Modifiers mods;
  char32_t ch = 0;  // text

  static InputEvent moved(float x, float y) {
    InputEvent e;
    e.x = x;
    e.y = y;
    return e;
  }
  static InputEvent press(float x, float y, PointerButton b, bool down, Modifiers m = {}) {
    return {InputKind::pointer_button, x, y, b, down, KeyCode::none, m};
  }
  static InputEvent gone() {
    InputEvent e;
    e.kind = InputKind::pointer_gone;
    return e;
  }
  static InputEvent wheel(float dx, float dy, Modifiers m = {}) {
    return {InputKind::wheel, dx, dy, PointerButton::primary, false, KeyCode::none, m};
  }
  static InputEvent key_event(KeyCode k, bool down, Modifiers m = {}) {
    return {InputKind::key, 0, 0, PointerButton::primary, down, k, m};
  }
  static InputEvent modifiers(Modifiers m) {
    return {InputKind::modifiers, 0, 0, PointerButton::primary, false, KeyCode::none, m};
  }
  static InputEvent text(char32_t c) {
    return {InputKind::text, 0, 0, PointerButton::primary, false, KeyCode::none, {}, c};
  }
};

// Cursor shapes the window can show.
enum class CursorKind : std::uint8_t { arrow, hand, text, move, not_allowed, resize_ew, resize_ns };

}  // namespace hm
