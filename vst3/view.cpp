/*
 * Carries a host's view calls to a CLAP editor and the editor's requests back to the host. Host
 * calls enter through a table of plain functions that recover the View from its face and forward
 * to it. Timers and descriptors are registered with the host's run loop as Handler objects, whose
 * firings reach the editor's CLAP extension and then plugin_.serve(). The frame has to be set
 * before attaching, because the run loop is queried from it.
 */
#include "vst3/view.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "vst3/plugin.h"

namespace hm::vst3 {

using namespace hm::clap;

namespace {

View& V(void* self) { return *owner_of<View>(self); }

// [main-thread]
tresult query_interface(void* self, const uint8_t* iid, void** obj) { return V(self).query(iid, obj); }
// [main-thread]
uint32_t add_ref(void* self) { return V(self).add_ref(); }
// [main-thread]
uint32_t release(void* self) { return V(self).release(); }
// [main-thread] the X11 embedding only.
tresult is_platform_type_supported(void*, const char* type) {
  return type && std::string_view(type) == kPlatformTypeX11EmbedWindowID ? kResultTrue : kResultFalse;
}
// [main-thread]
tresult attached(void* self, void* parent, const char* type) { return V(self).attached(parent, type); }
// [main-thread]
tresult removed(void* self) { return V(self).removed(); }
// [main-thread] the editor reads its input from its own window.
tresult on_wheel(void*, float) { return kResultFalse; }
// [main-thread]
tresult on_key(void*, char16, int16_t, int16_t) { return kResultFalse; }
// [main-thread]
tresult get_size(void* self, ViewRect* r) { return V(self).size(r); }
// [main-thread]
tresult on_size(void* self, ViewRect* r) { return V(self).on_size(r); }
// [main-thread]
tresult on_focus(void*, TBool) { return kResultOk; }
// [main-thread]
tresult set_frame(void* self, IPlugFrame* f) { return V(self).set_frame(f); }
// [main-thread]
tresult can_resize(void* self) { return V(self).can_resize(); }
// [main-thread]
tresult check_size_constraint(void* self, ViewRect* r) { return V(self).check_size(r); }

// The entries are matched by position, so their order has to follow the interface; on_key fills
// two neighbouring slots.
const IPlugViewVtbl kViewVtbl{{query_interface, add_ref, release},
                              is_platform_type_supported,
                              attached,
                              removed,
                              on_wheel,
                              on_key,
                              on_key,
                              get_size,
                              on_size,
                              on_focus,
                              set_frame,
                              can_resize,
                              check_size_constraint};

}  // namespace

// The run loop's handlers: owned by the view, which outlives every registration.
struct HandlerTables {
  using H = View::Handler;
  static H& of(void* self) { return *owner_of<H>(self); }
  // [main-thread]
  static tresult query(void* self, const uint8_t* iid, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    const H& h = of(self);
    const bool timer = h.timer != CLAP_INVALID_ID;
    // A handler answers only for its own kind: one with a timer id refuses the event handler
    // interface, and one without refuses the timer interface. No reference is counted, since ref
    // is a constant and handlers_ alone decides the lifetime.
    if (same_tuid(iid, kFUnknownIid) || same_tuid(iid, timer ? kITimerHandlerIid : kIEventHandlerIid)) {
      *obj = self;
      return kResultOk;
    }
    return kNoInterface;
  }
  // [main-thread]
  static uint32_t ref(void*) { return 1; }
  // [main-thread]
  static void timer(void* self) { of(self).view->on_timer(of(self)); }
  // [main-thread]
  static void fd(void* self, FileDescriptor) { of(self).view->on_fd(of(self)); }
  static constexpr ITimerHandlerVtbl kTimer{{query, ref, ref}, timer};
  static constexpr IEventHandlerVtbl kFd{{query, ref, ref}, fd};
};

View::View(Plugin& plugin, const clap_plugin* clap, const clap_plugin_gui* gui)
    : plugin_(plugin), clap_(clap), gui_(gui) {
  face.vtbl = &kViewVtbl;
  plugin_.add_ref();
}

// The order matters. The editor goes first, while the run loop is still held and can take back its
// registrations; drop_editor() also covers an editor that was created but not attached, which
// removed() skips. The plug-in is released last because the steps before it still use it.
View::~View() {
  removed();
  drop_editor();
  set_frame(nullptr);
  plugin_.view_gone(this);
  plugin_.release();
}

tresult View::query(const uint8_t* iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  if (!same_tuid(iid, kFUnknownIid) && !same_tuid(iid, kIPlugViewIid)) return kNoInterface;
  add_ref();
  *obj = &face;
  return kResultOk;
}

bool View::ensure_editor() {
  if (created_) return true;
  // Set before create(), because the editor may ask for its timer and descriptor while it is being
  // created, and those requests arrive at this view through the plug-in.
  plugin_.set_view(this);
  created_ = gui_->create(clap_, CLAP_WINDOW_API_X11, false);
  return created_;
}

void View::drop_editor() {
  if (!created_) return;
  gui_->destroy(clap_);  // unregisters its timer and descriptor through us
  // Cleared before the loop, which takes back whatever registrations the editor left behind. Each
  // pass erases one handler, so the loop ends.
  created_ = false;
  while (!handlers_.empty()) drop_handler(handlers_.begin());
}

tresult View::attached(void* parent, const char* type) {
  if (attached_ || parent == nullptr || is_platform_type_supported(nullptr, type) != kResultTrue) return kResultFalse;
  // The editor lives on the host's run loop: without one it could neither draw nor read input.
  if (run_loop_ == nullptr) return kResultFalse;
  if (!ensure_editor()) return kResultFalse;
  // Reopens at the last known size, for example the one removed() saved; zero means that no size
  // is known yet.
  if (width_ > 0 && height_ > 0) gui_->set_size(clap_, width_, height_);
  clap_window w{};
  w.api = CLAP_WINDOW_API_X11;
  w.x11 = reinterpret_cast<uintptr_t>(parent);
  if (!gui_->set_parent(clap_, &w)) {
    // Destroying the editor here resets created_, so a later attempt starts with a new one.
    drop_editor();
    return kResultFalse;
  }
  gui_->show(clap_);
  attached_ = true;
  return kResultOk;
}

tresult View::removed() {
  // A repeated call, or the destructor's call on a view that is not attached, ends here without
  // touching the editor.
  if (!attached_) return kResultFalse;
  attached_ = false;
  uint32_t w = 0, h = 0;
  // Read before the editor is destroyed, as it can't be asked afterwards; if the call fails, the
  // earlier size stays.
  if (gui_->get_size(clap_, &w, &h)) width_ = w, height_ = h;
  drop_editor();
  plugin_.serve();  // what closing settled (gesture ends) goes to the host now
  return kResultOk;
}

tresult View::size(ViewRect* rect) {
  if (rect == nullptr) return kInvalidArgument;
  uint32_t w = width_, h = height_;
  // A live editor is asked directly; without one the remembered size is the answer, and a
  // temporary editor is created only when either dimension is still zero.
  if (created_) {
    gui_->get_size(clap_, &w, &h);
  } else if (w == 0 || h == 0) {
    // The host sizes its window before attaching: ask a window-less editor once.
    if (!ensure_editor() || !gui_->get_size(clap_, &w, &h)) return kResultFalse;
    drop_editor();
  }
  width_ = w, height_ = h;
  *rect = ViewRect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
  return kResultOk;
}

tresult View::check_size(ViewRect* rect) {
  if (rect == nullptr) return kInvalidArgument;
  // Remembered before ensure_editor() sets created_, so that only an editor created for this
  // question is dropped again.
  const bool temporary = !created_;
  if (!ensure_editor()) return kResultFalse;
  // An inverted rectangle counts as empty: left 10 and right 5 ask for width 0, not a huge
  // unsigned number.
  uint32_t w = static_cast<uint32_t>(std::max(0, rect->right - rect->left));
  uint32_t h = static_cast<uint32_t>(std::max(0, rect->bottom - rect->top));
  const bool ok = gui_->adjust_size(clap_, &w, &h);
  if (temporary) drop_editor();
  if (!ok) return kResultFalse;
  // The top left corner stays put: if 10..310 is adjusted from 300 to 320 wide, right becomes 330.
  rect->right = rect->left + static_cast<int32_t>(w);
  rect->bottom = rect->top + static_cast<int32_t>(h);
  return kResultTrue;
}

tresult View::on_size(const ViewRect* rect) {
  if (rect == nullptr) return kInvalidArgument;
  // Works on a copy, as the host's rectangle is const. What gets stored is the adjusted size, and
  // without an editor it waits for attached() to apply it.
  ViewRect r = *rect;
  if (check_size(&r) != kResultTrue) return kResultFalse;
  width_ = static_cast<uint32_t>(r.right - r.left);
  height_ = static_cast<uint32_t>(r.bottom - r.top);
  if (created_ && !gui_->set_size(clap_, width_, height_)) return kResultFalse;
  return kResultOk;
}

tresult View::can_resize() { return gui_->can_resize(clap_) ? kResultTrue : kResultFalse; }

tresult View::set_frame(IPlugFrame* frame) {
  if (frame == frame_) return kResultOk;
  // The run loop was obtained from the old frame, so it is released ahead of it; both are held by
  // reference until the frame changes.
  if (run_loop_ != nullptr) release_object(run_loop_);
  run_loop_ = nullptr;
  if (frame_ != nullptr) release_object(frame_);
  frame_ = frame;
  if (frame_ != nullptr) {
    frame_->vtbl->unknown.add_ref(frame_);
    run_loop_ = static_cast<IRunLoop*>(query_object(frame_, kIRunLoopIid));
  }
  return kResultOk;
}

bool View::register_timer(uint32_t period_ms, clap_id* id) {
  if (id == nullptr || run_loop_ == nullptr) return false;
  auto h = std::make_unique<Handler>();
  h->face.vtbl = &HandlerTables::kTimer;
  h->view = this;
  // Ids count up from 1 for the life of the view and carry on when an editor is recreated.
  h->timer = next_timer_++;
  if (run_loop_->vtbl->register_timer(run_loop_, reinterpret_cast<ITimerHandler*>(&h->face),
                                      std::max<uint32_t>(period_ms, 1)) != kResultOk)
    return false;
  *id = h->timer;
  // The host keeps a pointer to the handler's face, so each handler has its own allocation, which
  // doesn't move when the vector grows.
  handlers_.push_back(std::move(h));
  return true;
}

bool View::unregister_timer(clap_id id) {
  auto it = std::find_if(handlers_.begin(), handlers_.end(), [&](const auto& h) { return h->timer == id; });
  if (it == handlers_.end()) return false;
  drop_handler(it);
  return true;
}

bool View::register_fd(int fd) {
  if (run_loop_ == nullptr || fd < 0) return false;
  auto h = std::make_unique<Handler>();
  h->face.vtbl = &HandlerTables::kFd;
  h->view = this;
  h->fd = fd;
  if (run_loop_->vtbl->register_event_handler(run_loop_, reinterpret_cast<IEventHandler*>(&h->face), fd) != kResultOk)
    return false;
  handlers_.push_back(std::move(h));
  return true;
}

bool View::unregister_fd(int fd) {
  // The timer check is needed because timer handlers sit in the same list with fd at -1.
  auto it = std::find_if(handlers_.begin(), handlers_.end(),
                         [&](const auto& h) { return h->timer == CLAP_INVALID_ID && h->fd == fd; });
  if (it == handlers_.end()) return false;
  drop_handler(it);
  return true;
}

// The host is told first, since erasing frees the object its run loop would call.
void View::drop_handler(std::vector<std::unique_ptr<Handler>>::iterator it) {
  Handler& h = **it;
  if (run_loop_ != nullptr) {
    if (h.timer != CLAP_INVALID_ID)
      run_loop_->vtbl->unregister_timer(run_loop_, reinterpret_cast<ITimerHandler*>(&h.face));
    else
      run_loop_->vtbl->unregister_event_handler(run_loop_, reinterpret_cast<IEventHandler*>(&h.face));
  }
  handlers_.erase(it);
}

bool View::request_resize(uint32_t width, uint32_t height) {
  if (frame_ == nullptr) return false;
  ViewRect r{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  return frame_->vtbl->resize_view(frame_, as_view(), &r) == kResultOk;
}

// The editor may unregister this very timer inside its callback, which frees h, so nothing reads h
// afterwards.
void View::on_timer(const Handler& h) {
  if (auto* t = static_cast<const clap_plugin_timer_support*>(clap_->get_extension(clap_, CLAP_EXT_TIMER_SUPPORT)))
    t->on_timer(clap_, h.timer);
  // The run loop is the host's main thread: the plug-in's own main-thread work runs here too.
  plugin_.serve();
}

void View::on_fd(const Handler& h) {
  if (auto* f = static_cast<const clap_plugin_posix_fd_support*>(clap_->get_extension(clap_, CLAP_EXT_POSIX_FD_SUPPORT)))
    f->on_fd(clap_, h.fd, CLAP_POSIX_FD_READ);
  plugin_.serve();
}

}  // namespace hm::vst3
