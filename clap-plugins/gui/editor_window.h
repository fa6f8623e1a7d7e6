#pragma once
// The editor's window on the desktop: an X11 child of the host's window with an OpenGL
// renderer, fed by the host's 16 ms timer and by the X connection becoming readable. Also the
// same editor without any window, rendering offscreen (tests, screenshots).
#include <cstdint>
#include <memory>
#include <string>

#include "clap-plugins/gui/editor_state.h"
#include "clap-plugins/gui/platform/x11_window.h"

namespace hm {

struct PanelWindow {
  std::unique_ptr<X11Window> window;
  // Physical pixels per point: the host's scale when the window was made or last resized (a
  // new scale alone does not change a window).
  double scale = 1.0;
};

// [gui-thread] The window at w x h logical points and its renderer (set into the editor), or
// null with the reason.
std::unique_ptr<PanelWindow> create_panel_window(unsigned long parent, EditorState& editor, std::uint32_t w,
                                                 std::uint32_t h, double scale, std::string& error);
// [gui-thread] The renderer goes first (its context lives on the window's connection).
void destroy_panel_window(std::unique_ptr<PanelWindow>& window, EditorState& editor);
// [gui-thread] Takes waiting X events into the editor's queue.
void pump_panel_window(PanelWindow& window, EditorState& editor);
// [gui-thread] One timer tick: events, a frame when the window shows, focus, cursor and the
// open-file dialog.
void panel_window_tick(PanelWindow& window, EditorState& editor);

// [gui-thread] Shows a requested open-file dialog, or delivers the answer of the one shown.
void service_file_pick(EditorState& editor);

// [gui-thread] Gives the editor an offscreen renderer; false with the reason.
bool attach_offscreen_renderer(EditorState& editor, std::string& error);

}  // namespace hm
