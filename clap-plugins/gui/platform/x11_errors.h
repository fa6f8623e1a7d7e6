#pragma once
// Xlib reports protocol errors through one process-wide handler whose default ends the
// process. Errors on the editor's own connections are caught here and answered as failures;
// errors on any other connection (the host's) go to the handler that was there before.
#include <X11/Xlib.h>

namespace hm {

class XErrorTrap {
 public:
  // [gui-thread]
  explicit XErrorTrap(Display* display);
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;
  // [gui-thread] Waits for the server to handle every request so far; true when one failed.
  bool failed();

 private:
  Display* display_;
};

}  // namespace hm
