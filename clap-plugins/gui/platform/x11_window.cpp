/*
 * Creates a child window on its own X connection and turns the events arriving there into
 * InputEvents. create registers the error trap first, then picks a visual, makes and maps the
 * window, and sets up the input method and the drop state that pump relies on. pump drains the
 * queue and passes client messages and selection replies to the drag-and-drop handlers. Focus
 * events and follow_keyboard_wish both update has_focus_, which the destructor reads to decide
 * whether to hand the focus back to the parent.
 */
#include "clap-plugins/gui/platform/x11_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <X11/XKBlib.h>
#include <GL/glx.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "clap-plugins/gui/platform/x11_errors.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace {

Modifiers modifiers_of(unsigned int state) {
  Modifiers m;
  m.alt = (state & Mod1Mask) != 0;
  m.ctrl = (state & ControlMask) != 0;
  m.shift = (state & ShiftMask) != 0;
  m.command = m.ctrl;
  return m;
}

// Only the keys listed here become key events; for another key, such as B, pump queues the
// modifiers and any text.
KeyCode key_of(KeySym sym) {
  switch (sym) {
    case XK_BackSpace: return KeyCode::backspace;
    case XK_Tab:
    case XK_ISO_Left_Tab: return KeyCode::tab;
    case XK_Return:
    case XK_KP_Enter: return KeyCode::enter;
    case XK_Escape: return KeyCode::escape;
    case XK_End: return KeyCode::end;
    case XK_Home: return KeyCode::home;
    case XK_Left: return KeyCode::left;
    case XK_Up: return KeyCode::up;
    case XK_Right: return KeyCode::right;
    case XK_Down: return KeyCode::down;
    case XK_Delete: return KeyCode::del;
    case XK_Page_Up: return KeyCode::page_up;
    case XK_Page_Down: return KeyCode::page_down;
    case XK_a: case XK_A: return KeyCode::a;
    case XK_c: case XK_C: return KeyCode::c;
    case XK_v: case XK_V: return KeyCode::v;
    case XK_x: case XK_X: return KeyCode::x;
    case XK_z: case XK_Z: return KeyCode::z;
    default: return KeyCode::none;
  }
}

// Typed text as characters; malformed bytes and control characters are dropped.
void append_utf8_text(std::string_view s, std::vector<InputEvent>& out) {
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Char c = decode_utf8(s, i);
    // Advances by at least one byte, so a decoded length of 0 cannot stall the loop.
    i += std::max<std::size_t>(c.length, 1);
    if (c.code < 0) continue;
    const auto cp = static_cast<char32_t>(c.code);
    // Covers the C0 controls, DEL and the C1 range. Enter's 0x0D is dropped here, as it already
    // arrives as a key event.
    const bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    // The toolkit's text fields hold 16-bit characters: one outside the Basic Multilingual
    // Plane is not typed at all rather than typed wrong.
    if (!control && !surrogate && cp <= 0xFFFF) out.push_back(InputEvent::text(cp));
  }
}

}  // namespace

std::unique_ptr<X11Window> X11Window::create(unsigned long parent, std::uint32_t w, std::uint32_t h,
                                             std::string& error) {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    error = "XOpenDisplay failed";
    return nullptr;
  }
  std::unique_ptr<X11Window> win(new X11Window());
  win->display_ = dpy;
  // Made before the first request that could fail and held as long as the window, so that errors
  // never reach Xlib's default handler in between.
  win->connection_trap_ = std::make_unique<XErrorTrap>(dpy);
  win->parent_ = parent;
  XErrorTrap trap(dpy);

  const int fb_attrs[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                          GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                          GLX_BLUE_SIZE, 8, GLX_DOUBLEBUFFER, True, None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(dpy, DefaultScreen(dpy), fb_attrs, &count);
  if (!configs || count == 0) {
    if (configs) XFree(configs);
    error = "glXChooseFBConfig found no configuration";
    return nullptr;
  }
  win->fb_config_ = configs[0];
  // Frees the array only; the config handle taken from it stays valid.
  XFree(configs);
  XVisualInfo* vi = glXGetVisualFromFBConfig(dpy, static_cast<GLXFBConfig>(win->fb_config_));
  if (!vi) {
    error = "glXGetVisualFromFBConfig failed";
    return nullptr;
  }
  // The GLX visual may differ from the parent's. Colormap and border are then required explicitly,
  // since inheriting them would fail the creation with BadMatch.
  win->colormap_ = XCreateColormap(dpy, RootWindow(dpy, vi->screen), vi->visual, AllocNone);
  XSetWindowAttributes attrs{};
  attrs.colormap = win->colormap_;
  attrs.border_pixel = 0;
  // Without a background the server does not paint over the window before a frame is drawn, which
  // would show as flicker.
  attrs.background_pixmap = None;
  attrs.event_mask = ExposureMask | PointerMotionMask | ButtonPressMask | ButtonReleaseMask |
                     KeyPressMask | KeyReleaseMask | LeaveWindowMask | EnterWindowMask |
                     FocusChangeMask | StructureNotifyMask;
  // X rejects a zero width or height with BadValue, hence the minimum of 1.
  win->window_ = XCreateWindow(dpy, parent, 0, 0, std::max(1u, w), std::max(1u, h), 0, vi->depth,
                               InputOutput, vi->visual,
                               CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &attrs);
  XFree(vi);
  const Atom xdnd_aware = XInternAtom(dpy, "XdndAware", False);
  // Xlib takes format-32 property data as longs, so this must not become a 32-bit integer.
  const unsigned long version = 5;
  XChangeProperty(dpy, win->window_, xdnd_aware, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&version), 1);
  XMapWindow(dpy, win->window_);
  // XCreateWindow returns an id without waiting for the server, so only this round trip tells
  // whether it worked.
  if (trap.failed()) {
    error = "XCreateWindow failed";
    return nullptr;  // the destructor frees whatever was made
  }
  Bool supported = False;
  // Makes a held key repeat as presses alone, without false releases in between.
  XkbSetDetectableAutoRepeat(dpy, True, &supported);
  // Without an input method ic_ stays null, and pump falls back to XLookupString.
  if ((win->im_ = XOpenIM(dpy, nullptr, nullptr, nullptr))) {
    win->ic_ = XCreateIC(static_cast<XIM>(win->im_), XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                         XNClientWindow, win->window_, XNFocusWindow, win->window_, nullptr);
  }
  win->init_dnd();
  return win;
}

// Also runs on a half-built window when create fails, so each handle is tested before it is freed.
X11Window::~X11Window() {
  if (!display_) return;
  {
    XErrorTrap trap(display_);
    if (has_focus_) XSetInputFocus(display_, parent_, RevertToParent, CurrentTime);
    if (ic_) XDestroyIC(static_cast<XIC>(ic_));
    if (im_) XCloseIM(static_cast<XIM>(im_));
    for (unsigned long c : cursors_)
      if (c) XFreeCursor(display_, c);
    if (window_) XDestroyWindow(display_, window_);
    if (colormap_) XFreeColormap(display_, colormap_);
    trap.failed();
    XCloseDisplay(display_);
  }
  // Released after the close, because XCloseDisplay can still deliver errors. The inner trap also
  // ends after the close, but its destructor uses the display pointer only as a map key.
  connection_trap_.reset();
}

int X11Window::connection_fd() const { return ConnectionNumber(display_); }

void X11Window::resize(std::uint32_t w, std::uint32_t h) {
  XErrorTrap trap(display_);
  XResizeWindow(display_, window_, std::max(1u, w), std::max(1u, h));
  XFlush(display_);
}

void X11Window::set_visible(bool visible) {
  if (visible) XMapWindow(display_, window_);
  else XUnmapWindow(display_, window_);
  XFlush(display_);
}

// The size is also filled in for an unmapped window; a failed query leaves w and h untouched.
bool X11Window::viewable(int& w, int& h) {
  XWindowAttributes a{};
  XErrorTrap trap(display_);
  if (!XGetWindowAttributes(display_, window_, &a)) return false;
  w = a.width;
  h = a.height;
  return a.map_state == IsViewable;
}

void X11Window::set_cursor(CursorKind kind) {
  if (kind == cursor_) return;
  // Indexed by CursorKind, so order and count must match the enum and the size of cursors_. Each
  // cursor is made on first use and kept until the destructor.
  static constexpr unsigned int shapes[] = {XC_left_ptr, XC_hand2, XC_xterm, XC_fleur, XC_X_cursor,
                                            XC_sb_h_double_arrow, XC_sb_v_double_arrow};
  const auto i = static_cast<std::size_t>(kind);
  if (!cursors_[i]) cursors_[i] = XCreateFontCursor(display_, shapes[i]);
  XDefineCursor(display_, window_, cursors_[i]);
  XFlush(display_);
  cursor_ = kind;
}

void X11Window::follow_keyboard_wish(bool wants_keyboard) {
  Window focus = 0;
  int revert = 0;
  // Asks the server, because has_focus_ lags behind until pump has read the focus events.
  XGetInputFocus(display_, &focus, &revert);
  has_focus_ = focus == window_;
  if (wants_keyboard == has_focus_) return;
  XErrorTrap trap(display_);
  XSetInputFocus(display_, wants_keyboard ? window_ : parent_, RevertToParent, CurrentTime);
  // The server refuses focus to a window that is not viewable; has_focus_ then keeps the value
  // just queried, and a later call tries again.
  if (!trap.failed()) has_focus_ = wants_keyboard;
}

void X11Window::pump(WindowInput& out, double scale, bool wants_keyboard) {
  auto point = [scale](int v) { return static_cast<float>(static_cast<double>(v) / scale); };
  while (XPending(display_) > 0) {
    XEvent ev;
    XNextEvent(display_, &ev);
    // Events that the input method consumes, such as the keys of a composed character, must not be
    // handled a second time.
    if (XFilterEvent(&ev, None)) continue;
    switch (ev.type) {
      case MotionNotify:
        out.events.push_back(InputEvent::moved(point(ev.xmotion.x), point(ev.xmotion.y)));
        break;
      case ButtonPress:
      case ButtonRelease: {
        const bool down = ev.type == ButtonPress;
        const Modifiers m = modifiers_of(ev.xbutton.state);
        const float x = point(ev.xbutton.x), y = point(ev.xbutton.y);
        const unsigned b = ev.xbutton.button;
        // X reports the wheel as buttons 4 to 7 for up, down, left and right: button 5 gives dy[1]
        // = -1. Each notch sends a press and a release, so only the press counts.
        if (b >= 4 && b <= 7) {
          // One notch is one line; a tilt to the right scrolls towards negative x.
          static constexpr float dx[] = {0, 0, 1, -1}, dy[] = {1, -1, 0, 0};
          if (down) out.events.push_back(InputEvent::wheel(dx[b - 4], dy[b - 4], m));
          break;
        }
        if (b < 1 || b > 3) break;
        // X numbers the middle button 2 and the right one 3, unlike the order in PointerButton.
        static constexpr PointerButton map[] = {PointerButton::primary, PointerButton::middle,
                                                PointerButton::secondary};
        // The position goes first, so the pointer is already in place when the press is handled.
        out.events.push_back(InputEvent::moved(x, y));
        out.events.push_back(InputEvent::press(x, y, map[b - 1], down, m));
        break;
      }
      case LeaveNotify:
        // While a button is held the pointer stays ours (the implicit grab), as a capture would.
        if (ev.xcrossing.mode == NotifyNormal &&
            !(ev.xcrossing.state & (Button1Mask | Button2Mask | Button3Mask)))
          out.events.push_back(InputEvent::gone());
        break;
      case KeyPress:
      case KeyRelease: {
        if (!wants_keyboard) break;
        const Modifiers m = modifiers_of(ev.xkey.state);
        out.events.push_back(InputEvent::modifiers(m));
        // Index 0 gives the unshifted symbol, so Shift+Z still maps to KeyCode::z and the shift is
        // told by m alone.
        const KeySym sym = XLookupKeysym(&ev.xkey, 0);
        const KeyCode key = key_of(sym);
        if (key != KeyCode::none) out.events.push_back(InputEvent::key_event(key, ev.type == KeyPress, m));
        // Ctrl combinations are shortcuts and must not type text as well.
        if (ev.type != KeyPress || m.ctrl) break;
        char buf[64];
        KeySym ignored;
        int n = 0;
        if (ic_) {
          Status status;
          n = Xutf8LookupString(static_cast<XIC>(ic_), &ev.xkey, buf, sizeof buf, &ignored, &status);
          // On XBufferOverflow n is the size needed, which can exceed the 64 bytes of buf;
          // clearing it keeps the read below inside the buffer.
          if (status != XLookupChars && status != XLookupBoth) n = 0;
        } else {
          n = XLookupString(&ev.xkey, buf, sizeof buf, &ignored, nullptr);
          // Latin-1 without an input method: widen byte by byte.
          std::string utf8;
          // A byte from 0x80 up becomes two: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
          for (int i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(buf[i]);
            if (c < 0x80) utf8 += static_cast<char>(c);
            else utf8 += static_cast<char>(0xC0 | (c >> 6)), utf8 += static_cast<char>(0x80 | (c & 0x3F));
          }
          append_utf8_text(utf8, out.events);
          break;
        }
        append_utf8_text(std::string_view(buf, static_cast<std::size_t>(std::max(n, 0))), out.events);
        break;
      }
      case ClientMessage:
        handle_client_message(&ev, out, scale);
        break;
      case SelectionNotify:
        handle_selection(&ev, out);
        break;
      case FocusIn:
        has_focus_ = true;
        break;
      case FocusOut:
        has_focus_ = false;
        break;
      default:
        break;
    }
  }
  out.files_over = files_over();
}

}  // namespace hm
