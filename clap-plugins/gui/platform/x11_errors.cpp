#include "clap-plugins/gui/platform/x11_errors.h"

#include <map>
#include <mutex>

namespace hm {
namespace {

struct Registry {
  std::mutex lock;
  std::map<Display*, std::pair<int, bool>> trapped;  // depth, an error arrived
  XErrorHandler previous = nullptr;
  bool installed = false;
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
    auto it = r.trapped.find(display);
    if (it != r.trapped.end()) {
      it->second.second = true;
      return 0;
    }
    previous = r.previous;
  }
  return previous ? previous(display, event) : 0;
}

}  // namespace

XErrorTrap::XErrorTrap(Display* display) : display_(display) {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  if (!r.installed) {
    r.previous = XSetErrorHandler(on_x_error);
    r.installed = true;
  }
  auto& entry = r.trapped[display];
  if (entry.first++ == 0) entry.second = false;
}

XErrorTrap::~XErrorTrap() {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  auto it = r.trapped.find(display_);
  if (it != r.trapped.end() && --it->second.first == 0) r.trapped.erase(it);
}

bool XErrorTrap::failed() {
  XSync(display_, False);
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  auto it = r.trapped.find(display_);
  return it != r.trapped.end() && it->second.second;
}

}  // namespace hm
