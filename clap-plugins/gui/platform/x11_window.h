#pragma once
// The editor's X11 child window inside the host's window: its own connection to the X server,
// a GLX-capable visual, input translated into InputEvents, XDND file drops, cursors and focus.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "clap-plugins/gui/platform/input_event.h"

typedef struct _XDisplay Display;

namespace hm {

class XErrorTrap;

// What one pump of the window's events produced.
struct WindowInput {
  std::vector<InputEvent> events;
  std::vector<std::string> dropped_files;  // a finished drop, in the sender's order
  int drop_x = 0, drop_y = 0;              // where it was dropped, window pixels
  // A drag carrying files is over the window as the pump ends; its position arrives among
  // `events` as pointer moves, and its leaving as the pointer's going.
  bool files_over = false;
};

class X11Window {
 public:
  // [gui-thread] A mapped child of `parent` of w x h physical pixels, or null with the reason.
  static std::unique_ptr<X11Window> create(unsigned long parent, std::uint32_t w, std::uint32_t h,
                                           std::string& error);
  ~X11Window();
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  // [gui-thread] Takes every event waiting on the connection. Positions are divided by
  // `scale`; keys and text are queued only while `wants_keyboard`.
  void pump(WindowInput& out, double scale, bool wants_keyboard);
  // [gui-thread]
  void resize(std::uint32_t w, std::uint32_t h);
  // [gui-thread]
  void set_visible(bool visible);
  // [gui-thread] Viewable (mapped with all its ancestors) and its client size in pixels.
  bool viewable(int& w, int& h);
  // [gui-thread]
  void set_cursor(CursorKind kind);
  // [gui-thread] Takes the keyboard focus while a widget wants it, gives it back otherwise.
  void follow_keyboard_wish(bool wants_keyboard);

  // [any-thread] the connection's descriptor, readable when events wait
  int connection_fd() const;
  // [gui-thread]
  Display* display() const { return display_; }
  unsigned long handle() const { return window_; }
  unsigned long parent() const { return parent_; }
  void* fb_config() const { return fb_config_; }

 private:
  X11Window() = default;
  struct Dnd;
  void init_dnd();
  void handle_client_message(const void* event, WindowInput& out, double scale);
  void handle_selection(const void* event, WindowInput& out);
  bool files_over() const;

  Display* display_ = nullptr;
  std::unique_ptr<XErrorTrap> connection_trap_;  // for as long as the connection is open
  unsigned long window_ = 0;
  unsigned long parent_ = 0;
  unsigned long colormap_ = 0;
  void* fb_config_ = nullptr;
  void* im_ = nullptr;
  void* ic_ = nullptr;
  CursorKind cursor_ = CursorKind::arrow;
  unsigned long cursors_[7] = {};
  bool has_focus_ = false;
  struct DndDeleter {
    void operator()(Dnd* d) const;
  };
  std::unique_ptr<Dnd, DndDeleter> dnd_;
};

// [any-thread] The local paths of a text/uri-list drop: file URIs only, percent-decoded.
std::vector<std::string> parse_uri_list(std::string_view text);

}  // namespace hm
