/*
 * Installs a process-wide Xlib error handler with the first trap and restores the earlier one with
 * the last. Traps on the same display nest through a depth count and share one error total, which
 * each compares with the value it saw at construction. One mutex guards this state.
 */
#include "clap-plugins/gui/platform/x11_errors.h"

#include <map>
#include <mutex>

namespace hm {
namespace {

struct Trapped {
  int depth = 0;
  std::uint64_t errors = 0;
};

struct Registry {
  std::mutex lock;
  std::map<Display*, Trapped> displays;
  XErrorHandler previous = nullptr;
};

Registry& registry() {
  static Registry r;
  return r;
}

int on_x_error(Display* display, XErrorEvent* event) {
  Registry& r = registry();
  XErrorHandler previous = nullptr;
  {
    std::lock_guard guard(r.lock);
    auto it = r.displays.find(display);
    if (it != r.displays.end()) {
      ++it->second.errors;
      return 0;
    }
    // Copied out so that the earlier handler runs without the lock held.
    previous = r.previous;
  }
  return previous ? previous(display, event) : 0;
}

}  // namespace

XErrorTrap::XErrorTrap(Display* display) : display_(display) {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  if (r.displays.empty()) r.previous = XSetErrorHandler(on_x_error);
  Trapped& t = r.displays[display];
  ++t.depth;
  errors_at_start_ = t.errors;
}

XErrorTrap::~XErrorTrap() {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  auto it = r.displays.find(display_);
  if (it != r.displays.end() && --it->second.depth == 0) r.displays.erase(it);
  if (r.displays.empty()) {
    XSetErrorHandler(r.previous);
    r.previous = nullptr;
  }
}

bool XErrorTrap::failed() {
  // The round trip must come before the lock: XSync can call on_x_error, which takes the same
  // mutex.
  XSync(display_, False);
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  auto it = r.displays.find(display_);
  return it != r.displays.end() && it->second.errors != errors_at_start_;
}

}  // namespace hm
