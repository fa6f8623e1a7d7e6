/*
 * Builds and drives the editor's window: creation goes from X11 window to GL surface to renderer,
 * and the finished renderer is handed to the EditorState. Each tick moves X input into the
 * editor's queue, runs a frame if the window is viewable, applies the keyboard and cursor wishes
 * that frame left, and then serves the open-file dialog. The offscreen variant shares the renderer
 * step but has no window.
 */
#include "clap-plugins/gui/editor_window.h"

#include <imgui.h>

#include "clap-plugins/gui/editor_frame.h"
#include "clap-plugins/gui/editor_sizes.h"
#include "clap-plugins/gui/platform/file_chooser.h"
#include "clap-plugins/gui/platform/spawn.h"

namespace hm {
namespace {

// Leaves the editor without a renderer, even on failure; the caller must install the returned one.
// The previous toolkit context is put back in both cases.
std::unique_ptr<GlRenderer> make_renderer(EditorState& editor, std::unique_ptr<GlSurface> surface,
                                          std::string& error) {
  // The toolkit's renderer lives in the editor's toolkit context: only one per context.
  editor.set_renderer(nullptr);
  ImGuiContext* previous = ImGui::GetCurrentContext();
  editor.make_current();
  auto renderer = GlRenderer::create(std::move(surface), error);
  ImGui::SetCurrentContext(previous);
  return renderer;
}

}  // namespace

// One dialog at a time: while one is unanswered, a new request stays in file_request. Once the
// answer is delivered, a waiting request is started in the same call.
void service_file_pick(EditorState& editor) {
  if (editor.chooser) {
    std::optional<std::string> path;
    if (!editor.chooser->poll(path)) return;
    editor.chooser.reset();
    deliver_file_pick(editor, editor.chooser_request, path);
  }
  if (!editor.file_request) return;
  FilePickRequest request = std::move(*editor.file_request);
  // Cleared before the start, so a dialog that fails to open is reported once and not tried again
  // on each tick.
  editor.file_request.reset();
  std::string error;
  editor.chooser = FileChooser::start(request.title, request.filter_name, request.extensions, error);
  if (editor.chooser) editor.chooser_request = request.id;
  else set_status(editor, error);
}

std::unique_ptr<PanelWindow> create_panel_window(unsigned long parent, EditorState& editor, std::uint32_t w,
                                                 std::uint32_t h, double scale, std::string& error) {
  // Written as a negation so that NaN also falls back to 1.
  if (!(scale > 0.0)) scale = 1.0;
  auto window = std::make_unique<PanelWindow>();
  window->scale = scale;
  window->window = X11Window::create(parent, physical_from_logical(w, scale), physical_from_logical(h, scale), error);
  if (!window->window) return nullptr;
  auto surface = create_window_surface(*window->window, error);
  if (!surface) return nullptr;
  // On failure the locals are destroyed in reverse order, so whatever holds the surface goes
  // before the window it belongs to.
  auto renderer = make_renderer(editor, std::move(surface), error);
  if (!renderer) return nullptr;
  editor.set_renderer(std::move(renderer));
  return window;
}

void destroy_panel_window(std::unique_ptr<PanelWindow>& window, EditorState& editor) {
  editor.set_renderer(nullptr);
  editor.files_dragged_over = false;  // a drag over the old window ends with it
  window.reset();
}

void pump_panel_window(PanelWindow& window, EditorState& editor) {
  const double scale = window.scale;
  WindowInput input;
  window.window->pump(input, scale, editor.wants_keyboard);
  editor.pending_events.insert(editor.pending_events.end(), input.events.begin(), input.events.end());
  editor.files_dragged_over = input.files_over;
  if (!input.dropped_files.empty()) {
    // The pointer move is queued with the drop so that the next frame has the pointer at the drop
    // point. Drop coordinates arrive in pixels: x = 300 at scale 1.5 is queued as 200 points.
    editor.pending_events.push_back(InputEvent::moved(static_cast<float>(input.drop_x / scale),
                                                      static_cast<float>(input.drop_y / scale)));
    accept_dropped_files(editor, std::move(input.dropped_files));
  }
}

void panel_window_tick(PanelWindow& window, EditorState& editor) {
  const double scale = window.scale;
  pump_panel_window(window, editor);
  reap_helpers();
  int w = 0, h = 0;
  if (window.window->viewable(w, h) && w > 0 && h > 0) {
    run_editor_frame(editor, static_cast<float>(w / scale), static_cast<float>(h / scale),
                     static_cast<float>(scale));
    window.window->follow_keyboard_wish(editor.wants_keyboard);
    window.window->set_cursor(editor.cursor);
  }
  // Runs after the frame, so a file request made in it opens its dialog in the same tick, and also
  // while the window is hidden, so an answer still arrives.
  service_file_pick(editor);
}

bool attach_offscreen_renderer(EditorState& editor, std::string& error) {
  auto surface = create_offscreen_surface(error);
  if (!surface) return false;
  auto renderer = make_renderer(editor, std::move(surface), error);
  if (!renderer) return false;
  editor.set_renderer(std::move(renderer));
  return true;
}

}  // namespace hm
