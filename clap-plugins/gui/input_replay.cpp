/*
 * Turns the editor's queued input events into the toolkit's per-frame state. install_key_map tells
 * the toolkit which KeysDown slot stands for which key, and feed later writes those same slots.
 * feed walks the queue in order, stops at the first event that cannot share the frame, and leaves
 * that event and all later ones queued for its next call.
 */
#include "clap-plugins/gui/input_replay.h"

#include <imgui.h>

#include <cfloat>

namespace hm {

void InputReplay::install_key_map(ImGuiIO& io) {
  auto map = [&io](ImGuiKey_ k, KeyCode c) { io.KeyMap[k] = static_cast<int>(c); };
  map(ImGuiKey_Backspace, KeyCode::backspace);
  map(ImGuiKey_Tab, KeyCode::tab);
  map(ImGuiKey_Enter, KeyCode::enter);
  map(ImGuiKey_Escape, KeyCode::escape);
  map(ImGuiKey_End, KeyCode::end);
  map(ImGuiKey_Home, KeyCode::home);
  map(ImGuiKey_LeftArrow, KeyCode::left);
  map(ImGuiKey_UpArrow, KeyCode::up);
  map(ImGuiKey_RightArrow, KeyCode::right);
  map(ImGuiKey_DownArrow, KeyCode::down);
  map(ImGuiKey_Delete, KeyCode::del);
  map(ImGuiKey_PageUp, KeyCode::page_up);
  map(ImGuiKey_PageDown, KeyCode::page_down);
  map(ImGuiKey_A, KeyCode::a);
  map(ImGuiKey_C, KeyCode::c);
  map(ImGuiKey_V, KeyCode::v);
  map(ImGuiKey_X, KeyCode::x);
  map(ImGuiKey_Z, KeyCode::z);
}

void InputReplay::feed(std::vector<InputEvent>& pending, ImGuiIO& io) {
  delete_pressed = false;
  // These marks live for one call, so a button or key held back now is free to change in the next
  // frame.
  bool button_changed[3] = {false, false, false};
  bool key_changed[32] = {};
  bool pointer_frozen = false;  // a button changed: later pointer input waits for the next frame
  std::size_t used = 0;
  for (; used < pending.size(); ++used) {
    const InputEvent& e = pending[used];
    bool stop = false;
    switch (e.kind) {
      case InputKind::pointer_moved:
        if (pointer_frozen && (io.MousePos.x != e.x || io.MousePos.y != e.y)) stop = true;
        else io.MousePos = ImVec2(e.x, e.y);
        break;
      case InputKind::pointer_gone:
        // -FLT_MAX is the toolkit's position for "no pointer", so nothing stays hovered.
        if (pointer_frozen) stop = true;
        else io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        break;
      case InputKind::pointer_button: {
        const int b = e.button == PointerButton::primary ? 0 : e.button == PointerButton::secondary ? 1 : 2;
        // Press and release in one tick: the press sets MouseDown[0] and its mark, the release
        // finds the mark and stops. The widget sees one frame with the button down.
        if (button_changed[b]) {
          stop = true;
          break;
        }
        io.MousePos = ImVec2(e.x, e.y);
        io.KeyCtrl = e.mods.ctrl;
        io.KeyShift = e.mods.shift;
        io.KeyAlt = e.mods.alt;
        if (io.MouseDown[b] != e.pressed) {
          io.MouseDown[b] = e.pressed;
          button_changed[b] = true;
          pointer_frozen = true;
        }
        break;
      }
      case InputKind::wheel:
        // Added, not assigned: steps of 1 and 1 in one frame scroll by 2.
        io.MouseWheelH += e.x;
        io.MouseWheel += e.y;
        break;
      case InputKind::modifiers:
        io.KeyCtrl = e.mods.ctrl;
        io.KeyShift = e.mods.shift;
        io.KeyAlt = e.mods.alt;
        break;
      case InputKind::key: {
        const auto k = static_cast<int>(e.key);
        // A press of a key already down is an auto-repeat; the toolkit repeats held keys itself.
        if (k <= 0 || k >= 32 || io.KeysDown[k] == e.pressed) break;
        if (key_changed[k]) {
          stop = true;
          break;
        }
        key_changed[k] = true;
        io.KeysDown[k] = e.pressed;
        if (e.pressed && (e.key == KeyCode::del || e.key == KeyCode::backspace)) delete_pressed = true;
        break;
      }
      case InputKind::text:
        io.AddInputCharacter(static_cast<unsigned int>(e.ch));
        break;
    }
    if (stop) break;
  }
  // On a stop, used is the index of the refused event, so that event becomes the front of the
  // queue.
  pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
}

}  // namespace hm
