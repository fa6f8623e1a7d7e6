#include "panels/widgets/response.h"

#include <imgui_internal.h>

#include <unordered_map>

namespace hm {
namespace {

using Memory = std::unordered_map<ImGuiID, std::any>;

std::unordered_map<ImGuiContext*, Memory>& memories() {
  static std::unordered_map<ImGuiContext*, Memory> all;
  return all;
}

}  // namespace

namespace {

// The toolkit hashes a zero length as a NUL-terminated string: an empty view would be read past
// its end, or through a null pointer. An empty text leaves the seed as an empty string would.
ImGuiID hash_text(std::string_view text, ImGuiID seed) {
  return text.empty() ? seed : ImHashStr(text.data(), text.size(), seed);
}

}  // namespace

ImGuiID widget_id(std::string_view salt, std::string_view scope, std::string_view name) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImGuiID id = salt.empty() ? window->IDStack.back() : window->GetID(salt.data(), salt.data() + salt.size());
  return hash_text(name, hash_text(scope, id));
}

ImGuiID derived_id(ImGuiID id, std::string_view salt) { return hash_text(salt, id); }

std::any* widget_memory_slot(ImGuiID id, bool create) {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  auto found = memories().find(ctx);
  if (found == memories().end()) {
    // The memory of a context goes with it, whoever destroys it.
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.Callback = [](ImGuiContext* c, ImGuiContextHook*) { forget_widget_memory(c); };
    ImGui::AddContextHook(ctx, &hook);
    found = memories().emplace(ctx, Memory{}).first;
  }
  auto& memory = found->second;
  auto it = memory.find(id);
  if (it == memory.end()) {
    if (!create) return nullptr;
    it = memory.emplace(id, std::any{}).first;
  }
  return &it->second;
}

void forget_widget_memory(ImGuiContext* ctx) { memories().erase(ctx); }

std::size_t widget_memory_contexts() { return memories().size(); }

Response interact(ImVec2 min, ImVec2 max, ImGuiID id) {
  Response r;
  r.id = id;
  r.min = min;
  r.max = max;
  const ImRect bb(min, max);
  const ImGuiID drag_key = derived_id(id, "dragging");
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const bool was_dragging = storage->GetBool(drag_key, false);
  ImGui::KeepAliveID(id);  // this toolkit keeps an active id alive only through GetID
  if (!ImGui::ItemAdd(bb, id)) {
    if (was_dragging && !ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
      storage->SetBool(drag_key, false);
      r.drag_stopped = true;
    }
    return r;
  }
  bool hovered = false, held = false;
  const bool released_on = ImGui::ButtonBehavior(bb, id, &hovered, &held);
  r.hovered = hovered;
  r.held = held;
  const bool dragging = held && (was_dragging || ImGui::IsMouseDragging(ImGuiMouseButton_Left));
  r.drag_started = dragging && !was_dragging;
  r.dragged = dragging;
  r.drag_stopped = was_dragging && !dragging;
  r.clicked = released_on && !was_dragging;
  r.double_clicked = hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
  // The toolkit focuses a window's first item by itself; the ring is for keyboard travel only.
  r.has_focus = ImGui::GetFocusID() == id && !GImGui->NavDisableHighlight;
  if (dragging != was_dragging) storage->SetBool(drag_key, dragging);
  return r;
}

}  // namespace hm

#include <string>

#include "panels/theme/style.h"

namespace hm {

void hover_text(const Response& r, std::string_view text, std::string_view hint) {
  if (!r.hovered || r.dragged || (text.empty() && hint.empty())) return;
  if (GImGui->HoveredIdTimer < kTooltipDelay) return;
  std::string shown(text);
  if (!hint.empty()) shown.append("\n").append(hint);
  ImGui::SetTooltip("%s", shown.c_str());
}

}  // namespace hm
