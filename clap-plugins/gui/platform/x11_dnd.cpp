// File drops onto the editor window through the XDND protocol (version 5), as a target only:
// text/uri-list is the one type taken, the action is always copy.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

#include "clap-plugins/gui/platform/x11_errors.h"
#include "clap-plugins/gui/platform/x11_window.h"
#include "engine/util/number_text.h"

namespace hm {

// State of the one drag in progress, carried from message to message: enter sets source, version
// and accept, position sets x, y and over, and a leave or the finished reply to an accepted drop
// clears source, accept and over. The atoms are filled once by init_dnd.
struct X11Window::Dnd {
  Atom enter, position, status, leave, drop, finished, selection, type_list, action_copy, uri_list,
      property;
  Window source = 0;
  long version = 0;
  bool accept = false;
  bool over = false;  // an accepted drag has told its position and not left yet
  int x = 0, y = 0;   // last position over the window, in window pixels
};

namespace {


// With NoEventMask the event goes to the client that created the source window. That client may
// have exited meanwhile, which fails the request with BadWindow; the error is counted even when it
// arrives after this function has returned, because connection_trap_ keeps the display registered.
void send_to_source(Display* dpy, Window source, Atom type, const long (&data)[5]) {
  XEvent reply{};
  reply.xclient.type = ClientMessage;
  reply.xclient.display = dpy;
  reply.xclient.window = source;
  reply.xclient.message_type = type;
  reply.xclient.format = 32;
  for (int i = 0; i < 5; ++i) reply.xclient.data.l[i] = data[i];
  XErrorTrap trap(dpy);
  XSendEvent(dpy, source, False, NoEventMask, &reply);
  XFlush(dpy);
}

}  // namespace

std::vector<std::string> parse_uri_list(std::string_view text) {
  std::vector<std::string> paths;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is still parsed, and the emptied view then ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    constexpr std::string_view scheme = "file://";
    if (line.substr(0, scheme.size()) != scheme) continue;
    line.remove_prefix(scheme.size());
    const std::size_t slash = line.find('/');  // skip the host part ("", "localhost", ...)
    if (slash == std::string_view::npos) continue;
    line.remove_prefix(slash);
    std::string path;
    bool bad = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '%') { path += line[i]; continue; }
      // Both digits must lie inside the line: a trailing "%2" gives -1 and rejects the path. For
      // "%20" the byte is 2 * 16 + 0 = 32, a space.
      const int hi = i + 2 < line.size() ? hex_digit_value(line[i + 1]) : -1;
      const int lo = i + 2 < line.size() ? hex_digit_value(line[i + 2]) : -1;
      if (hi < 0 || lo < 0) { bad = true; break; }
      path += static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    // "%00" decodes to NUL, which would cut the path short in C file calls.
    if (!bad && path.find('\0') == std::string::npos) paths.push_back(std::move(path));
  }
  return paths;
}

void X11Window::DndDeleter::operator()(Dnd* d) const { delete d; }

void X11Window::init_dnd() {
  dnd_.reset(new Dnd());
  auto atom = [this](const char* name) { return XInternAtom(display_, name, False); };
  dnd_->enter = atom("XdndEnter");
  dnd_->position = atom("XdndPosition");
  dnd_->status = atom("XdndStatus");
  dnd_->leave = atom("XdndLeave");
  dnd_->drop = atom("XdndDrop");
  dnd_->finished = atom("XdndFinished");
  dnd_->selection = atom("XdndSelection");
  dnd_->type_list = atom("XdndTypeList");
  dnd_->action_copy = atom("XdndActionCopy");
  dnd_->uri_list = atom("text/uri-list");
  dnd_->property = atom("HUSHMERE_DROP");
}

void X11Window::handle_client_message(const void* raw, WindowInput& out, double scale) {
  const XClientMessageEvent& ev = static_cast<const XEvent*>(raw)->xclient;
  Dnd& d = *dnd_;
  const long* l = ev.data.l;
  if (ev.message_type == d.enter) {
    d.source = static_cast<Window>(l[0]);
    // With l[1] = 0x05000001 the top byte gives version 5, and the set low bit says that the
    // source offers more than three types, listed in a property on its window instead of in l[2]
    // to l[4].
    d.version = (l[1] >> 24) & 0xFF;
    d.accept = false;
    d.over = false;
    if (l[1] & 1) {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, rest = 0;
      unsigned char* data = nullptr;
      XErrorTrap trap(display_);
      if (XGetWindowProperty(display_, d.source, d.type_list, 0, 1024, False, XA_ATOM, &type, &format,
                             &count, &rest, &data) == Success && data) {
        // Xlib returns format-32 items as longs whatever their size on the wire, so the array can
        // be read as Atoms.
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) d.accept = d.accept || atoms[i] == d.uri_list;
        XFree(data);
      }
    } else {
      for (int i = 2; i < 5; ++i) d.accept = d.accept || static_cast<Atom>(l[i]) == d.uri_list;
    }
  } else if (ev.message_type == d.position) {
    d.source = static_cast<Window>(l[0]);
    Window child = 0;
    // l[2] packs root-window coordinates: 0x01F40064 is x 500, y 100.
    XTranslateCoordinates(display_, DefaultRootWindow(display_), window_, (l[2] >> 16) & 0xFFFF,
                          l[2] & 0xFFFF, &d.x, &d.y, &child);
    // The value 3 sets bit 0, a drop here would be accepted, and bit 1, keep sending positions
    // while the pointer moves.
    const long reply[5] = {static_cast<long>(window_), d.accept ? 3 : 0, 0, 0,
                           d.accept ? static_cast<long>(d.action_copy) : 0};
    send_to_source(display_, d.source, d.status, reply);
    if (d.accept) {
      // The source holds the pointer during a drag, so the panels follow it from here.
      d.over = true;
      out.events.push_back(InputEvent::moved(static_cast<float>(d.x / scale), static_cast<float>(d.y / scale)));
    }
  } else if (ev.message_type == d.leave) {
    if (d.over) out.events.push_back(InputEvent::gone());
    d.source = 0;
    d.accept = false;
    d.over = false;
  } else if (ev.message_type == d.drop) {
    d.source = static_cast<Window>(l[0]);
    if (!d.accept) {
      d.over = false;
      const long reply[5] = {static_cast<long>(window_), 0, 0, 0, 0};
      send_to_source(display_, d.source, d.finished, reply);
      return;
    }
    const Time time = d.version >= 1 ? static_cast<Time>(l[2]) : CurrentTime;
    // This only asks for the data. The source answers with a SelectionNotify, and handle_selection
    // sends the finished reply then, so source and the last position must outlive this call.
    XConvertSelection(display_, d.selection, d.uri_list, d.property, window_, time);
    XFlush(display_);
  }
}

bool X11Window::files_over() const { return dnd_->over; }

void X11Window::handle_selection(const void* raw, WindowInput& out) {
  const XSelectionEvent& ev = static_cast<const XEvent*>(raw)->xselection;
  Dnd& d = *dnd_;
  // A cleared source means the drag has left or was already finished, so nobody waits for a reply.
  if (ev.selection != d.selection || !d.source) return;
  bool ok = false;
  if (ev.property != None) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window_, d.property, 0, 1 << 20, True, AnyPropertyType, &type,
                           &format, &count, &rest, &data) == Success && data) {
      std::vector<std::string> files =
          parse_uri_list(std::string_view(reinterpret_cast<const char*>(data), count));
      XFree(data);
      if (!files.empty()) {
        out.drop_x = d.x;
        out.drop_y = d.y;
        out.dropped_files = std::move(files);
        ok = true;
      }
    }
  }
  // The source waits for this reply, so it is also sent when the conversion failed or no local
  // path came out, then with 0 and no action.
  const long reply[5] = {static_cast<long>(window_), ok ? 1 : 0,
                         ok ? static_cast<long>(d.action_copy) : 0, 0, 0};
  send_to_source(display_, d.source, d.finished, reply);
  d.source = 0;
  d.accept = false;
  d.over = false;
}

}  // namespace hm
