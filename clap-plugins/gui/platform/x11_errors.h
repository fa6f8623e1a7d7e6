#pragma once
// Xlib reports protocol errors through one process-wide handler whose default ends the
// process. While any editor connection is open, errors on the editor's own connections are
// counted here and answered as failures; errors on any other connection (the host's) go to
// the handler that was there before, which is put back when the last editor connection
// closes (so nothing points into the library once it is unloaded).
#include <X11/Xlib.h>

#include <cstdint>

namespace hm {

class XErrorTrap {
 public:
  // [gui-thread]
  explicit XErrorTrap(Display* display);
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;
  // [gui-thread] Waits for the server to handle every request so far; true when one of
  // them failed since this trap was made.
  bool failed();

 private:
  Display* display_;
  std::uint64_t errors_at_start_;
};

}  // namespace hm
