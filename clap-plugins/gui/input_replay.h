#pragma once
// The toolkit takes input as a state per frame, not as a queue: events that arrived between two
// ticks are replayed into it in order, stopping where a pointer button or key would change a
// second time, so that a press and its release inside one tick reach it in two frames.
#include <vector>

#include "clap-plugins/gui/platform/input_event.h"

struct ImGuiIO;

namespace hm {

struct InputReplay {
  // [gui-thread] The key indices of the toolkit's key map.
  static void install_key_map(ImGuiIO& io);
  // [gui-thread] Feeds a frame's worth of `pending` into io and removes what it fed.
  void feed(std::vector<InputEvent>& pending, ImGuiIO& io);

  bool delete_pressed = false;  // this frame fed a press of Delete or Backspace
};

}  // namespace hm
