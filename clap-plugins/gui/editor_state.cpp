/*
 * Gives each editor its own toolkit context and ties fonts, renderer and texture uploads to it.
 * The toolkit has one current-context pointer for all editors, so construction, destruction and
 * renderer changes switch to this editor's context and afterwards put back the one found.
 */
#include "clap-plugins/gui/editor_state.h"

#include <imgui.h>

#include "clap-plugins/gui/platform/file_chooser.h"
#include "clap-plugins/gui/platform/spawn.h"
#include "panels/widgets/buttons.h"
#include "panels/theme/fonts.h"
#include "panels/widgets/textures.h"

namespace hm {

// kind reads the instance member, not the moved-from link; that works because instance is declared
// before kind.
EditorState::EditorState(std::shared_ptr<EditorLink> link)
    : instance(std::move(link)), kind(panel_kind_for(instance->device_id())),
      started(std::chrono::steady_clock::now()) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ui = ImGui::CreateContext();
  ImGui::SetCurrentContext(ui);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing is written next to the host
  io.LogFilename = nullptr;
  io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
  io.BackendPlatformName = "hushmere-x11";
  InputReplay::install_key_map(io);
  install_fonts(ui);
  ImGui::SetCurrentContext(previous);
  set_open_url_hook([](std::string_view address) { start_url_handler(address); });
}

EditorState::~EditorState() {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(ui);
  // Renderer, chooser and fonts go while their context still exists and is current.
  renderer.reset();
  chooser.reset();
  uninstall_fonts(ui);
  ImGui::DestroyContext(ui);
  // If this editor's own context was current on entry it is now destroyed, so null is set instead
  // of a dangling pointer.
  ImGui::SetCurrentContext(previous == ui ? nullptr : previous);
}

double EditorState::now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void EditorState::make_current() const { ImGui::SetCurrentContext(ui); }

void EditorState::set_renderer(std::unique_ptr<GlRenderer> r) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(ui);
  renderer = std::move(r);
  // The upload function borrows the renderer by raw pointer, so a null renderer clears the
  // function as well.
  GlRenderer* lent = renderer.get();
  if (lent)
    set_texture_upload([lent](int w, int h, const std::uint8_t* rgba) {
      return reinterpret_cast<ImTextureID>(lent->create_texture(w, h, rgba));
    });
  else
    set_texture_upload(nullptr);
  ImGui::SetCurrentContext(previous);
}

}  // namespace hm
