/*
 * Plays the host, the user and the drag source around an X11 editor window embedded in the
 * fixture's host window. Two clients share the server: the test's `dpy_` and the editor's own
 * connection, so whatever one sends must reach the server before the other looks for it. Input
 * travels from `send` through the editor's descriptor handler into `pending_events`, while a timer
 * call draws a frame. The tests call both handlers themselves, which lets them inspect the queue
 * before a frame and count frames exactly. The last test exercises the URI list parser alone, with
 * no window.
 */
#include <gtest/gtest.h>

#include <imgui.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dirent.h>

#include <chrono>
#include <thread>

#include "clap-plugins/gui/editor_host.h"
#include "clap-plugins/gui/platform/x11_window.h"
#include "fake_editor_host.h"
#include "xvfb_fixture.h"

namespace hm {
namespace {

// The count includes the "." and ".." entries and the descriptor that opendir itself holds, so a
// single result is too high by a fixed amount. Only the difference between two calls means
// anything. It returns 0 when the directory can't be opened.
int open_descriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

class X11Editor : public test::XvfbWindowTest {
 protected:
  // Opens the editor in the host window, at the host's `scale` when one is given.
  bool open(test::FakePlugin& p, double scale = 0.0) {
    // The chain stops at the first call that fails, and its order matters: the editor must exist
    // before it takes a scale, and the scale must be known before `set_parent` makes the window. A
    // scale of 0 skips `set_scale` altogether.
    clap::clap_window w{};
    w.api = clap::CLAP_WINDOW_API_X11;
    w.x11 = parent_;
    return p.gui().create(&p.plugin, "x11", false) && (scale <= 0.0 || p.gui().set_scale(&p.plugin, scale)) &&
           p.gui().set_parent(&p.plugin, &w);
  }
  void tick(test::FakePlugin& p, int n = 1) {
    // The timer id is read afresh on every call, so ticks still reach the editor after a second
    // `set_parent`. An editor must be open, as the slot's pointer is followed unchecked.
    for (int i = 0; i < n; ++i) gui_timer_extension()->on_timer(&p.plugin, p.slot.editor->timer_id);
  }
  unsigned child_count() {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    XQueryTree(dpy_, parent_, &root, &parent, &children, &n);
    // Xlib leaves the list null when the window has no children, which is the expected state after
    // a close.
    if (children) XFree(children);
    return n;
  }
  // Reads one pixel back from the server as 0xRRGGBB. The window must be viewable and the point
  // inside it, or XGetImage fails and there is no image to read. The mask drops the top byte,
  // which holds no colour.
  std::uint32_t pixel(Window w, int x, int y) {
    XImage* img = XGetImage(dpy_, w, x, y, 1, 1, AllPlanes, ZPixmap);
    const std::uint32_t v = static_cast<std::uint32_t>(XGetPixel(img, 0, 0)) & 0xFFFFFF;
    XDestroyImage(img);
    return v;
  }
  void send(Window to, XEvent ev, long mask = NoEventMask) {
    // With an empty event mask the server delivers the event to the client that created `to`. For
    // the editor's window that is the editor's connection, not `dpy_`.
    XSendEvent(dpy_, to, False, mask, &ev);
    // Waits until the server has handled the event, so a pump right after this finds it already
    // queued.
    XSync(dpy_, False);
  }
  // Coordinates are in window pixels and may be negative. `state` carries the modifiers held at
  // the time of the event, and fields not set here stay zero.
  XEvent button(Window w, int x, int y, unsigned b, bool down, unsigned state = 0) {
    XEvent ev{};
    ev.xbutton.type = down ? ButtonPress : ButtonRelease;
    ev.xbutton.window = w;
    ev.xbutton.x = x;
    ev.xbutton.y = y;
    ev.xbutton.button = b;
    ev.xbutton.state = state;
    ev.xbutton.same_screen = True;
    return ev;
  }
  Atom atom(const char* name) { return XInternAtom(dpy_, name, False); }
  // An XDND message of `type` from `source` to `target`, with its data words after the source's.
  void xdnd(Window target, Window source, const char* type, long l1, long l2, long l3 = 0, long l4 = 0) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = target;
    ev.xclient.message_type = atom(type);
    ev.xclient.format = 32;
    // Xlib keeps 32-bit format client data in C longs, five to a message, so the words are written
    // through `data.l`. The source window always comes first because the target replies to it.
    const long data[5] = {static_cast<long>(source), l1, l2, l3, l4};
    for (int i = 0; i < 5; ++i) ev.xclient.data.l[i] = data[i];
    send(target, ev);
  }
};

TEST_F(X11Editor, DrawsIntoTheHostWindowOnTimerTicks) {
  test::FakeEditorHost host;
  test::FakePlugin p("resonance", &host.host);
  ASSERT_TRUE(open(p));
  EXPECT_EQ(host.live_timers.size(), 1u);
  EXPECT_EQ(host.live_fds.size(), 1u);
  ASSERT_EQ(child_count(), 1u);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  // `child_count` keeps only the number, so the tree is queried again for the child's handle. The
  // assertion before it guarantees that `children[0]` exists.
  XQueryTree(dpy_, parent_, &root, &parent, &children, &n);
  const Window child = children[0];
  XFree(children);
  XWindowAttributes a{};
  XGetWindowAttributes(dpy_, child, &a);
  EXPECT_EQ(std::tie(a.width, a.height), std::make_tuple(1040, 640));

  tick(p, 3);
  EXPECT_EQ(p.slot.editor->editor->renderer->frames_drawn(), 3u);
  EXPECT_EQ(pixel(child, 854, 300), 0x191B1Eu);  // between the panel's scope and side cards
  EXPECT_EQ(pixel(child, 520, 300), 0x0D0E10u);  // the scope's well
  EXPECT_EQ(pixel(child, 520, 618), 0x2C3035u);
  // Text edges are blended, so no single pixel of the link has a dependable value. The brightest
  // green value in its box is compared with a threshold instead.
  int bright = 0;
  for (int x = 870; x < 1024; ++x)
    for (int y = 624; y < 636; ++y) bright = std::max<int>(bright, (pixel(child, x, y) >> 8) & 0xFF);
  EXPECT_GT(bright, 0x50);  // the footer link

  // Hidden: no frames; shown again: frames resume. A timer id that is not ours draws nothing.
  EXPECT_TRUE(p.gui().hide(&p.plugin));
  tick(p, 2);
  EXPECT_EQ(p.slot.editor->editor->renderer->frames_drawn(), 3u);
  EXPECT_TRUE(p.gui().show(&p.plugin));
  tick(p);
  gui_timer_extension()->on_timer(&p.plugin, 9999);
  EXPECT_EQ(p.slot.editor->editor->renderer->frames_drawn(), 4u);
  XUnmapWindow(dpy_, parent_);  // a hidden host window hides ours too
  // The unmap has to be complete on the server before the tick, since the editor learns of it
  // through a different connection.
  XSync(dpy_, False);
  tick(p);
  EXPECT_EQ(p.slot.editor->editor->renderer->frames_drawn(), 4u);
  XMapWindow(dpy_, parent_);
  XSync(dpy_, False);

  // set_size resizes the window at the host's scale.
  EXPECT_TRUE(p.gui().set_scale(&p.plugin, 1.25));
  tick(p);  // a new scale alone leaves the window as it is
  EXPECT_EQ(p.slot.editor->editor->renderer->width(), 1040u);
  // Had the new scale applied at once, 1040 pixels at 1.25 would lay out as 832 points. It stays
  // 1040 until `set_size` brings the new pixel size.
  EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 1040.0f);
  EXPECT_TRUE(p.gui().set_size(&p.plugin, 1250, 1000));
  XSync(dpy_, False);
  tick(p);
  XGetWindowAttributes(dpy_, child, &a);
  EXPECT_EQ(std::tie(a.width, a.height), std::make_tuple(1250, 1000));
  EXPECT_EQ(p.slot.editor->editor->renderer->width(), 1250u);
  EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 1000.0f);  // 1250 pixels at 1.25 per point
  p.gui().destroy(&p.plugin);
  EXPECT_EQ(child_count(), 0u);
  EXPECT_TRUE(host.live_timers.empty());
  EXPECT_TRUE(host.live_fds.empty());
}

// Opened at scale 2 so that a pixel value passed on unconverted would show up as twice the
// expected one.
TEST_F(X11Editor, PointerWheelAndKeysBecomeEditorInput) {
  test::FakeEditorHost host;
  test::FakePlugin p("resonance", &host.host);
  ASSERT_TRUE(open(p, 2.0));
  EditorHost& e = *p.slot.editor;
  const Window child = e.window->window->handle();
  // Reads the waiting X events without drawing, so the queue still holds everything they produced
  // when the test looks at it.
  auto pump = [&] { gui_fd_extension()->on_fd(&p.plugin, e.fd, clap::CLAP_POSIX_FD_READ); };

  // A point above the window, as when a drag leaves it with the button held. At scale 2, (100,
  // -40) becomes (50, -20).
  send(child, button(child, 100, -40, 1, true, ShiftMask));
  send(child, button(child, 100, 60, 7, true));
  pump();
  auto& q = e.editor->pending_events;
  // The press gives two events, the move to its position and then the button itself. The wheel
  // click on button 7 gives only one.
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[0].kind, InputKind::pointer_moved);
  EXPECT_EQ(std::tie(q[1].x, q[1].y), std::make_tuple(50.0f, -20.0f));  // logical points, negative kept
  EXPECT_TRUE(q[1].pressed && q[1].mods.shift);
  EXPECT_EQ(q[2].kind, InputKind::wheel);
  EXPECT_EQ(std::tie(q[2].x, q[2].y), std::make_tuple(-1.0f, 0.0f));  // tilt right: negative x
  q.clear();

  XEvent key{};
  key.xkey.type = KeyPress;
  key.xkey.window = child;
  key.xkey.keycode = XKeysymToKeycode(dpy_, XK_a);
  key.xkey.state = ControlMask;
  key.xkey.same_screen = True;
  send(child, key);
  pump();
  EXPECT_TRUE(q.empty());  // no text field wants the keyboard
  e.editor->wants_keyboard = true;
  send(child, key);
  key.xkey.keycode = XKeysymToKeycode(dpy_, XK_Tab);
  key.xkey.state = 0;
  send(child, key);
  pump();
  ASSERT_EQ(q.size(), 4u);
  EXPECT_EQ(q[0].kind, InputKind::modifiers);
  EXPECT_EQ(q[1].key, KeyCode::a);
  // On X11 the Control key counts as both ctrl and command, so shortcuts written for either one
  // work.
  EXPECT_TRUE(q[1].mods.ctrl && q[1].mods.command);
  EXPECT_EQ(q[3].key, KeyCode::tab);  // and no text event for the tab
  q.clear();
  key.xkey.keycode = XKeysymToKeycode(dpy_, XK_b);
  send(child, key);
  pump();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[1].kind, InputKind::text);
  // The text event carries the character that the key produces, not its key code.
  EXPECT_EQ(q[1].ch, U'b');
  p.gui().destroy(&p.plugin);
}

TEST_F(X11Editor, FilesDroppedThroughXdnd) {
  test::FakeEditorHost host;
  test::FakePlugin p("resonance", &host.host);
  ASSERT_TRUE(open(p));
  EditorHost& e = *p.slot.editor;
  const Window target = e.window->window->handle();
  const Window source = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 10, 10, 0, 0, 0);
  const Atom uri_list = atom("text/uri-list"), selection = atom("XdndSelection");
  // The editor fetches the dropped data by asking the owner of this selection. Without an owner
  // the request would never reach the loop below, and the drop could not finish.
  XSetSelectionOwner(dpy_, selection, source, CurrentTime);
  auto message = [&](const char* type, long l1, long l2, long l3, long l4) {
    xdnd(target, source, type, l1, l2, l3, l4);
  };
  int rx = 0, ry = 0;
  Window ignored = 0;
  // XDND positions are in root window coordinates, packed as x in the high 16 bits and y in the
  // low 16, so the window point (100, 200) is translated first.
  XTranslateCoordinates(dpy_, target, DefaultRootWindow(dpy_), 100, 200, &rx, &ry, &ignored);
  // The top byte holds the protocol version, 5. The low bit is clear, which says that the offered
  // types are listed in the message itself.
  message("XdndEnter", 5L << 24, static_cast<long>(uri_list), 0, 0);
  message("XdndPosition", 0, (rx << 16) | ry, CurrentTime, static_cast<long>(atom("XdndActionCopy")));
  message("XdndDrop", 0, CurrentTime, 0, 0);
  const char list[] = "# dropped\r\nfile:///music/a%20b.wav\r\nhttp://x/y.wav\r\nfile://localhost/music/c.wav\r\n";
  bool status_accepted = false, finished = false;
  // Source and target share this one thread, so each round lets the editor read its events and
  // then answers what it asked for. The limit of 100 rounds makes a stalled exchange fail the
  // checks below instead of hanging.
  for (int round = 0; round < 100 && !finished; ++round) {
    gui_fd_extension()->on_fd(&p.plugin, e.fd, clap::CLAP_POSIX_FD_READ);
    while (XPending(dpy_)) {
      XEvent ev;
      XNextEvent(dpy_, &ev);
      if (ev.type == ClientMessage && ev.xclient.message_type == atom("XdndStatus"))
        status_accepted = (ev.xclient.data.l[1] & 1) != 0;
      if (ev.type == ClientMessage && ev.xclient.message_type == atom("XdndFinished"))
        finished = ev.xclient.data.l[1] == 1;
      if (ev.type == SelectionRequest) {
        const XSelectionRequestEvent& r = ev.xselectionrequest;
        // The data must be in the property before the SelectionNotify goes out, because that event
        // tells the editor to read it. The length leaves out the string's closing null byte.
        XChangeProperty(dpy_, r.requestor, r.property, uri_list, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list), sizeof list - 1);
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.property = r.property;
        reply.xselection.time = r.time;
        send(r.requestor, reply);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(status_accepted);
  EXPECT_TRUE(finished);
  EXPECT_FALSE(e.editor->files_dragged_over);  // over once it landed
  ASSERT_TRUE(e.editor->dropped_files.has_value());
  // Of the four lines, the comment and the http address are passed over. "%20" becomes a space and
  // the "localhost" host is dropped from the path.
  EXPECT_EQ(*e.editor->dropped_files, (std::vector<std::string>{"/music/a b.wav", "/music/c.wav"}));
  ASSERT_FALSE(e.editor->pending_events.empty());
  EXPECT_EQ(std::tie(e.editor->pending_events.back().x, e.editor->pending_events.back().y),
            std::make_tuple(100.0f, 200.0f));
  XDestroyWindow(dpy_, source);
  p.gui().destroy(&p.plugin);
}

// A drag of files over the window, before any drop: the editor hears that files are over it
// and follows their position in points; a drag of other types is refused and shows nothing.
TEST_F(X11Editor, FilesDraggedOverThroughXdnd) {
  test::FakeEditorHost host;
  test::FakePlugin p("resonance", &host.host);
  ASSERT_TRUE(open(p, 2.0));
  EditorHost& e = *p.slot.editor;
  const Window target = e.window->window->handle();
  const Window source = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 10, 10, 0, 0, 0);
  auto message = [&](const char* type, long l1, long l2) { xdnd(target, source, type, l1, l2); };
  auto at = [&](int x, int y) {
    int rx = 0, ry = 0;
    Window ignored = 0;
    XTranslateCoordinates(dpy_, target, DefaultRootWindow(dpy_), x, y, &rx, &ry, &ignored);
    return static_cast<long>((rx << 16) | ry);
  };
  auto pump = [&] { gui_fd_extension()->on_fd(&p.plugin, e.fd, clap::CLAP_POSIX_FD_READ); };
  auto& q = e.editor->pending_events;
  auto last_point = [&] { return std::make_tuple(q.back().kind, q.back().x, q.back().y); };

  // Plain text is no file list, so neither this entry nor the position after it may leave a trace
  // in the editor.
  message("XdndEnter", 5L << 24, static_cast<long>(atom("text/plain")));
  message("XdndPosition", 0, at(100, 200));
  pump();
  EXPECT_FALSE(e.editor->files_dragged_over);
  EXPECT_TRUE(q.empty());

  message("XdndEnter", 5L << 24, static_cast<long>(atom("text/uri-list")));
  pump();
  EXPECT_FALSE(e.editor->files_dragged_over);  // no position told yet
  message("XdndPosition", 0, at(100, 200));
  pump();
  EXPECT_TRUE(e.editor->files_dragged_over);
  ASSERT_FALSE(q.empty());
  EXPECT_EQ(last_point(), std::make_tuple(InputKind::pointer_moved, 50.0f, 100.0f));  // points at scale 2
  message("XdndPosition", 0, at(300, 60));
  pump();
  EXPECT_TRUE(e.editor->files_dragged_over);  // a pump with nothing new keeps it
  EXPECT_EQ(last_point(), std::make_tuple(InputKind::pointer_moved, 150.0f, 30.0f));
  pump();
  EXPECT_TRUE(e.editor->files_dragged_over);
  message("XdndLeave", 0, 0);
  pump();
  EXPECT_FALSE(e.editor->files_dragged_over);
  // Leaving also takes the pointer away, so nothing stays hovered at the last drag position.
  EXPECT_EQ(q.back().kind, InputKind::pointer_gone);
  XDestroyWindow(dpy_, source);
  p.gui().destroy(&p.plugin);
}

TEST_F(X11Editor, OpeningAndClosingAHundredTimesLeaksNothing) {
  test::FakeEditorHost host;
  test::FakePlugin p("resonance", &host.host);
  // One round first: the process-wide pieces (font files, the GL driver) load once.
  ASSERT_TRUE(open(p));
  tick(p);
  p.gui().destroy(&p.plugin);
  // The baseline is taken after the first round has closed, so descriptors that are opened once
  // and kept for the process don't count as leaks.
  const int descriptors = open_descriptors();
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(open(p)) << i;
    // Stands in for a parameter gesture begun by the user. Closing the editor must end it, or the
    // host would be left with a gesture that never finishes.
    p.slot.editor->editor->open_gestures = {2};
    p.slot.editor->editor->pending_events.push_back(InputEvent::press(10, 10, PointerButton::primary, true));
    tick(p);  // the button is held: the gesture stays open until the editor closes
    p.gui().destroy(&p.plugin);
  }
  EXPECT_EQ(open_descriptors(), descriptors);
  EXPECT_EQ(child_count(), 0u);
  // One registration from the warm-up round and 100 from the loop. The warm-up had no open
  // gesture, which is why the ends and flush requests below come to 100 and not 101.
  EXPECT_EQ(host.timers_registered, 101);
  EXPECT_TRUE(host.live_timers.empty());
  EXPECT_TRUE(host.live_fds.empty());
  int ends = 0;
  for (const EditorEvent& ev : test::drain(p.link->event_queue())) ends += ev.kind == EditorEventKind::EndGesture;
  EXPECT_EQ(ends, 100);
  EXPECT_EQ(p.link->flush_requests, 100);
}

TEST_F(X11Editor, ASecondParentReplacesTheWindowAndFocusFollowsTheKeyboardWish) {
  test::FakeEditorHost host;
  test::FakePlugin p("resonance", &host.host);
  ASSERT_TRUE(open(p));
  clap::clap_window w{};
  w.api = clap::CLAP_WINDOW_API_X11;
  w.x11 = parent_;
  // The same parent is given twice. One child, one timer and one descriptor afterwards show that
  // the first window was torn down and not merely joined by a second.
  ASSERT_TRUE(p.gui().set_parent(&p.plugin, &w));
  EXPECT_EQ(child_count(), 1u);
  EXPECT_EQ(host.live_timers.size(), 1u);
  EXPECT_EQ(host.live_fds.size(), 1u);
  tick(p);
  EXPECT_EQ(p.slot.editor->editor->renderer->frames_drawn(), 1u);  // a new renderer

  // Taken only after the second `set_parent`, since the first window object no longer belongs to
  // the editor.
  X11Window& win = *p.slot.editor->window->window;
  auto focus = [this] {
    Window f = 0;
    int revert = 0;
    XGetInputFocus(dpy_, &f, &revert);
    return f;
  };
  win.follow_keyboard_wish(true);
  // The focus request sits in the editor connection's buffer, so that display has to be synced.
  // Syncing `dpy_` would not send it, and the check could read the old focus.
  XSync(win.display(), False);
  EXPECT_EQ(focus(), win.handle());
  win.follow_keyboard_wish(false);
  XSync(win.display(), False);
  EXPECT_EQ(focus(), parent_);
  p.gui().destroy(&p.plugin);
  EXPECT_EQ(child_count(), 0u);
}

TEST_F(X11Editor, HostsWithoutTimersGetMainThreadCallbacks) {
  test::FakeEditorHost host;
  host.offer_timers = false;
  host.offer_fds = false;
  test::FakePlugin p("resonance", &host.host);
  ASSERT_TRUE(open(p));
  // Requests come every 16 ms; a loaded machine may be slow to run the thread that makes them.
  for (int i = 0; i < 200 && host.callbacks.load() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(host.callbacks.load(), 2);
  // The test answers as the host would, on its own thread. However many requests have piled up,
  // this one call draws one frame.
  editor_on_main_thread(p.slot);
  EXPECT_EQ(p.slot.editor->editor->renderer->frames_drawn(), 1u);
  p.gui().destroy(&p.plugin);
}

// Ignores the error, where Xlib's default handler would end the process. Its address also serves
// as the mark by which the test recognises the host's handler later.
int host_error_handler(Display*, XErrorEvent*) { return 0; }

TEST_F(X11Editor, ABadParentFailsWithoutEndingTheProcess) {
  // Xlib keeps one error handler for the whole process, shared by every connection, so an editor
  // that installs its own must put this one back.
  XSetErrorHandler(host_error_handler);  // the host's own handler
  test::FakePlugin p("resonance");
  ASSERT_TRUE(p.gui().create(&p.plugin, "x11", false));
  clap::clap_window w{};
  w.api = clap::CLAP_WINDOW_API_X11;
  w.x11 = 0x7FFFFFF;  // no such window
  testing::internal::CaptureStderr();
  EXPECT_FALSE(p.gui().set_parent(&p.plugin, &w));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("quorvane: plugin window: "), std::string::npos);
  EXPECT_NE(p.slot.editor, nullptr);  // the editor stays, without a window
  w.x11 = parent_;
  // The same editor takes a valid parent without another `create`, so a host can try again after a
  // failure.
  EXPECT_TRUE(p.gui().set_parent(&p.plugin, &w));
  p.gui().destroy(&p.plugin);
  // With no editor connection left, the host's handler is back in place.
  EXPECT_EQ(XSetErrorHandler(nullptr), &host_error_handler);
}

TEST(UriList, FileUrisOnlyPercentDecoded) {
  EXPECT_EQ(parse_uri_list("file:///a/b%20c.wav\nfile://host/d.wav\r\n#c\nhttps://x/y\nfile:///e%zz\nfile:///f%2"),
            (std::vector<std::string>{"/a/b c.wav", "/d.wav"}));
  // A decoded null byte would cut the path short wherever it is used as a C string, so "/x" must
  // not come out of this entry.
  EXPECT_TRUE(parse_uri_list("file:///x%00y").empty());
}

}  // namespace
}  // namespace hm
