/*
 * Lays ImGui's own input field over the caller's rectangle and string, pushing a font, style,
 * width and id for that one call and popping them all afterwards.
 */
#include "panels/widgets/text_field.h"

#include <algorithm>

#include "panels/theme/fonts.h"

namespace hm {

bool string_field(const Rect& r, ImGuiID id, std::string& text, const char* hint, float size, bool focus,
                  const TextFieldLook& look) {
  ImGui::SetCursorScreenPos(r.min);
  ImGui::PushFont(theme_font(FontFamily::proportional, size));
  int colours = 0, vars = 0;
  if (look.frameless) {
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    // Centres the row in the box: 24 px high at size 10 gives (24 - 10) / 2 - 1 = 6 px, and a box
    // lower than its text gives 0.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {0.0f, std::max(0.0f, (r.height() - size) * 0.5f - 1.0f)});
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    ++colours;
    vars += 2;
  }
  if (look.text) {
    ImGui::PushStyleColor(ImGuiCol_Text, to_im_color(*look.text));
    ++colours;
  }
  ImGui::PushItemWidth(std::max(r.width(), 1.0f));
  ImGui::PushID(static_cast<int>(id));
  if (focus) ImGui::SetKeyboardFocusHere();
  const bool changed = ImGui::InputTextWithHint(
      "##field", hint, text.data(), text.capacity() + 1, ImGuiInputTextFlags_CallbackResize,
      [](ImGuiInputTextCallbackData* data) {
        if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
          auto* s = static_cast<std::string*>(data->UserData);
          // Resizing may move the string's storage, so ImGui is handed the new pointer right after
          // it.
          s->resize(static_cast<std::size_t>(data->BufTextLen));
          data->Buf = s->data();
        }
        return 0;
      },
      &text);
  ImGui::PopID();
  ImGui::PopItemWidth();
  // The counts keep the pops equal to the pushes of the branches taken.
  ImGui::PopStyleVar(vars);
  ImGui::PopStyleColor(colours);
  ImGui::PopFont();
  return changed;
}

}  // namespace hm
