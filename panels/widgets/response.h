#pragma once
// The toolkit's answer for one control in one frame, and the per-widget memory that keeps
// small records between frames. Dear ImGui has neither in this form.
#include <imgui.h>

#include <any>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace hm {

struct Response {
  ImGuiID id = 0;
  ImVec2 min{}, max{};
  bool hovered = false;
  bool held = false;            // the primary button went down on it and is still down
  bool clicked = false;         // released over it without dragging
  bool double_clicked = false;  // primary-button double click on it
  bool drag_started = false;    // held and moved past the drag threshold this frame
  bool dragged = false;         // dragging this frame (the frame it started included)
  bool drag_stopped = false;    // the drag ended this frame
  bool has_focus = false;       // holds the keyboard focus, moved there by the keyboard
  bool hot() const { return hovered || dragged; }
};

// [gui-thread] The id of (salt, scope, name) inside the current id scope.
ImGuiID widget_id(std::string_view salt, std::string_view scope, std::string_view name);
// [gui-thread] Another id derived from an id and a salt text.
ImGuiID derived_id(ImGuiID id, std::string_view salt);

// [gui-thread] Senses clicks and drags on a rectangle (cut to the clip rectangle) without
// moving the layout cursor.
Response interact(ImVec2 min, ImVec2 max, ImGuiID id);

// Per-widget memory of the current toolkit context, keyed by id. A record taken out is gone
// until it is put back.
// [gui-thread]
std::any* widget_memory_slot(ImGuiID id, bool create);
// [gui-thread] drops everything kept for a context; runs by itself when the context is destroyed.
void forget_widget_memory(ImGuiContext* ctx);
// [gui-thread] How many contexts have memory kept.
std::size_t widget_memory_contexts();

template <class T>
T* widget_memory(ImGuiID id) {
  std::any* slot = widget_memory_slot(id, false);
  return slot ? std::any_cast<T>(slot) : nullptr;
}
template <class T>
void widget_memory_put(ImGuiID id, T value) {
  std::any* slot = widget_memory_slot(id, true);
  if (T* held = std::any_cast<T>(slot)) {
    *held = std::move(value);
  } else {
    *slot = std::move(value);
  }
}
template <class T>
std::optional<T> widget_memory_take(ImGuiID id) {
  std::any* slot = widget_memory_slot(id, false);
  T* held = slot ? std::any_cast<T>(slot) : nullptr;
  if (!held) return std::nullopt;
  std::optional<T> out(std::move(*held));
  slot->reset();
  return out;
}

}  // namespace hm

namespace hm {
// [gui-thread] Shows a tooltip once the pointer has rested on the control for the theme's delay:
// the text, and the hint on a line of its own when there is one.
void hover_text(const Response& r, std::string_view text, std::string_view hint = {});
}  // namespace hm
