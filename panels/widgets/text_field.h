#pragma once
// A one-line text field over a std::string, in the UI font at a given size: the toolkit's own
// field, growing its buffer with the text.
#include <imgui.h>

#include <optional>
#include <string>

#include "panels/theme/draw_list.h"

namespace hm {

struct TextFieldLook {
  bool frameless = false;     // no fill and no border: the caller draws the box
  std::optional<Rgba> text;   // the toolkit's text colour when none
};

// [gui-thread] Answers true when the text was edited this frame; `focus` asks for the keyboard.
bool string_field(const Rect& r, ImGuiID id, std::string& text, const char* hint, float size, bool focus = false,
                  const TextFieldLook& look = {});

}  // namespace hm
