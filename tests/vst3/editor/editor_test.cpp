// Hushmere.vst3's editor in a host's window on a private Xvfb server: the view attaches to a
// window of the test's own, lives on a run loop the test drives (timers and X descriptors, as a
// Linux host's frame offers them), resizes within the record's minimum, turns a click into a
// begin/perform/end edit, and opens and closes fifty times leaving nothing behind.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "clap-plugins/gui/xvfb_fixture.h"
#include "tests/vst3/host/vst3_host.h"

namespace hm::test::vst3 {
namespace {

using Clock = std::chrono::steady_clock;

int open_descriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

// The host's run loop: timers and descriptors, served when the test runs it.
struct RunLoop : HostObject<IRunLoopVtbl> {
  RunLoop();
  struct Timer {
    ITimerHandler* handler;
    std::chrono::milliseconds period;
    Clock::time_point next;
  };
  std::vector<Timer> timers;
  std::vector<std::pair<IEventHandler*, int>> fds;
  int ticks = 0;
  std::function<void()> between;  // what else the host does between its loop's turns

  // [main-thread] serves until `n` more timer ticks (frames) have run.
  void frames(int n) {
    const int until = ticks + n;
    const auto give_up = Clock::now() + std::chrono::seconds(20);
    while (ticks < until && Clock::now() < give_up) run(5);
  }

  // [main-thread] serves what comes due for `ms` milliseconds.
  void run(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      std::vector<pollfd> polls;
      for (auto& f : fds) polls.push_back({f.second, POLLIN, 0});
      poll(polls.data(), polls.size(), 2);
      if (between) between();
      const auto ready = fds;  // a handler may unregister
      for (std::size_t i = 0; i < polls.size() && i < ready.size(); ++i)
        if (polls[i].revents & POLLIN) ready[i].first->vtbl->on_fd_is_set(ready[i].first, ready[i].second);
      const auto now = Clock::now();
      std::vector<ITimerHandler*> due;
      for (Timer& t : timers)
        if (t.next <= now) {
          due.push_back(t.handler);
          t.next = now + t.period;
        }
      for (ITimerHandler* h : due) {
        if (std::none_of(timers.begin(), timers.end(), [&](const Timer& t) { return t.handler == h; })) continue;
        h->vtbl->on_timer(h);
        ++ticks;
      }
    }
  }
};

template <class T>
T& obj(void* self) {
  return *static_cast<T*>(self);
}
uint32_t fixed_ref(void*) { return 1; }

const IRunLoopVtbl kRunLoop{
    {[](void* s, const uint8_t* iid, void** out) -> tresult {
       *out = same_tuid(iid, kIRunLoopIid) || same_tuid(iid, kFUnknownIid) ? s : nullptr;
       return *out ? kResultOk : kNoInterface;
     },
     fixed_ref, fixed_ref},
    [](void* s, IEventHandler* h, FileDescriptor fd) -> tresult {
      obj<RunLoop>(s).fds.emplace_back(h, fd);
      return kResultOk;
    },
    [](void* s, IEventHandler* h) -> tresult {
      std::erase_if(obj<RunLoop>(s).fds, [&](const auto& f) { return f.first == h; });
      return kResultOk;
    },
    [](void* s, ITimerHandler* h, TimerInterval ms) -> tresult {
      obj<RunLoop>(s).timers.push_back({h, std::chrono::milliseconds(ms), Clock::now()});
      return kResultOk;
    },
    [](void* s, ITimerHandler* h) -> tresult {
      std::erase_if(obj<RunLoop>(s).timers, [&](const auto& t) { return t.handler == h; });
      return kResultOk;
    }};
RunLoop::RunLoop() : HostObject{&kRunLoop} {}

// The host's frame: it offers the run loop (unless told not to) and grants resize requests.
struct Frame : HostObject<IPlugFrameVtbl> {
  Frame();
  RunLoop* loop = nullptr;
  std::vector<ViewRect> resizes;
};
const IPlugFrameVtbl kFrame{
    {[](void* s, const uint8_t* iid, void** out) -> tresult {
       Frame& f = obj<Frame>(s);
       *out = nullptr;
       if (same_tuid(iid, kIPlugFrameIid) || same_tuid(iid, kFUnknownIid)) *out = s;
       if (same_tuid(iid, kIRunLoopIid) && f.loop) *out = f.loop;
       return *out ? kResultOk : kNoInterface;
     },
     fixed_ref, fixed_ref},
    [](void* s, IPlugView* view, ViewRect* r) -> tresult {
      obj<Frame>(s).resizes.push_back(*r);
      return view->vtbl->on_size(view, r);
    }};
Frame::Frame() : HostObject{&kFrame} {}

class Vst3Editor : public hm::test::XvfbWindowTest {
 protected:
  static void SetUpTestSuite() {
    XvfbWindowTest::SetUpTestSuite();
    module = new Vst3Module();
    ASSERT_TRUE(module->open(hushmere_vst3_path())) << module->error();
  }
  void SetUp() override {
    XvfbWindowTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(inst.create(module->factory(), class_id(module->factory(), 0).bytes, &context, &handler));
    frame.loop = &loop;
  }
  void TearDown() override {
    XvfbWindowTest::TearDown();
  }
  IPlugView* make_view() {
    return V<IEditControllerVtbl>(inst.controller).create_view(inst.controller, "editor");
  }
  tresult attach(IPlugView* v) {
    return v->vtbl->attached(v, reinterpret_cast<void*>(static_cast<uintptr_t>(parent_)), kPlatformTypeX11EmbedWindowID);
  }
  std::vector<Window> children() {
    Window root = 0, parent = 0, *list = nullptr;
    unsigned n = 0;
    XQueryTree(dpy_, parent_, &root, &parent, &list, &n);
    std::vector<Window> out(list, list + n);
    if (list) XFree(list);
    return out;
  }
  void click(Window w, int x, int y) {
    XEvent move{};
    move.xmotion.type = MotionNotify;
    move.xmotion.window = w;
    move.xmotion.x = x;
    move.xmotion.y = y;
    move.xmotion.same_screen = True;
    XSendEvent(dpy_, w, False, NoEventMask, &move);
    XSync(dpy_, False);
    loop.frames(2);
    for (int type : {ButtonPress, ButtonRelease}) {
      XEvent ev{};
      ev.xbutton.type = type;
      ev.xbutton.window = w;
      ev.xbutton.x = x;
      ev.xbutton.y = y;
      ev.xbutton.button = Button1;
      ev.xbutton.same_screen = True;
      XSendEvent(dpy_, w, False, NoEventMask, &ev);
      XSync(dpy_, False);
      loop.frames(2);
    }
  }

  static inline Vst3Module* module = nullptr;
  HostContext context;
  Handler handler;
  Instance inst;
  RunLoop loop;
  Frame frame;
};

TEST_F(Vst3Editor, AttachesOnlyWithARunLoopAndDrawsOnItsTimer) {
  EXPECT_EQ(V<IEditControllerVtbl>(inst.controller).create_view(inst.controller, "other"), nullptr);
  IPlugView* v = make_view();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->vtbl->is_platform_type_supported(v, kPlatformTypeX11EmbedWindowID), kResultTrue);
  EXPECT_EQ(v->vtbl->is_platform_type_supported(v, "HWND"), kResultFalse);
  EXPECT_EQ(attach(v), kResultFalse);  // no frame, no run loop
  Frame bare;
  v->vtbl->set_frame(v, reinterpret_cast<IPlugFrame*>(&bare));
  EXPECT_EQ(attach(v), kResultFalse);  // a frame without a run loop
  EXPECT_TRUE(children().empty());

  v->vtbl->set_frame(v, reinterpret_cast<IPlugFrame*>(&frame));
  ASSERT_EQ(attach(v), kResultOk);
  EXPECT_EQ(attach(v), kResultFalse);  // once
  ASSERT_EQ(loop.timers.size(), 1u);
  EXPECT_EQ(loop.timers[0].period, std::chrono::milliseconds(16));
  EXPECT_EQ(loop.fds.size(), 1u);
  EXPECT_EQ(children().size(), 1u);
  loop.frames(3);
  EXPECT_GE(loop.ticks, 3);

  // What the host's window shows, for a person to look at.
  XWindowAttributes a{};
  XGetWindowAttributes(dpy_, children()[0], &a);
  XImage* img = XGetImage(dpy_, parent_, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                          AllPlanes, ZPixmap);
  ASSERT_NE(img, nullptr);
  std::vector<unsigned char> rgba;
  int lit = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned long p = XGetPixel(img, x, y);
      rgba.insert(rgba.end(), {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                               static_cast<unsigned char>(p), 255});
      lit += (p & 0xFFFFFF) != 0;
    }
  XDestroyImage(img);
  EXPECT_GT(lit, a.width * a.height / 2);  // the editor drew over the black host window
  stbi_write_png(HM_EDITOR_SHOT, a.width, a.height, 4, rgba.data(), a.width * 4);

  EXPECT_EQ(v->vtbl->removed(v), kResultOk);
  EXPECT_TRUE(loop.timers.empty());
  EXPECT_TRUE(loop.fds.empty());
  EXPECT_TRUE(children().empty());
  EXPECT_EQ(v->vtbl->removed(v), kResultFalse);
  V<FUnknownVtbl>(v).release(v);
}

TEST_F(Vst3Editor, SizesFollowTheEditorAndKeepItsMinimum) {
  IPlugView* v = make_view();
  ASSERT_NE(v, nullptr);
  ViewRect r{};
  ASSERT_EQ(v->vtbl->get_size(v, &r), kResultOk);  // asked before attaching, as hosts do
  EXPECT_EQ(std::tie(r.right, r.bottom), std::make_tuple(1040, 640));
  EXPECT_EQ(v->vtbl->can_resize(v), kResultTrue);
  v->vtbl->set_frame(v, reinterpret_cast<IPlugFrame*>(&frame));
  ASSERT_EQ(attach(v), kResultOk);
  loop.run(50);

  ViewRect small{10, 10, 110, 110};
  ASSERT_EQ(v->vtbl->check_size_constraint(v, &small), kResultTrue);
  EXPECT_EQ(std::tie(small.left, small.top, small.right, small.bottom), std::make_tuple(10, 10, 810, 490));
  ViewRect tiny{0, 0, 100, 100};
  EXPECT_EQ(v->vtbl->on_size(v, &tiny), kResultOk);
  loop.run(50);
  ASSERT_EQ(v->vtbl->get_size(v, &r), kResultOk);
  EXPECT_EQ(std::tie(r.right, r.bottom), std::make_tuple(800, 480));  // the record's minimum
  XWindowAttributes a{};
  XGetWindowAttributes(dpy_, children().at(0), &a);
  EXPECT_EQ(std::tie(a.width, a.height), std::make_tuple(800, 480));

  ViewRect big{0, 0, 1200, 700};
  EXPECT_EQ(v->vtbl->on_size(v, &big), kResultOk);
  loop.run(50);
  ASSERT_EQ(v->vtbl->get_size(v, &r), kResultOk);
  EXPECT_EQ(std::tie(r.right, r.bottom), std::make_tuple(1200, 700));
  v->vtbl->removed(v);
  // Detached, the view remembers the size for the next attach.
  ASSERT_EQ(v->vtbl->get_size(v, &r), kResultOk);
  EXPECT_EQ(std::tie(r.right, r.bottom), std::make_tuple(1200, 700));
  V<FUnknownVtbl>(v).release(v);
}

TEST_F(Vst3Editor, AClickReachesTheHostAsBeginPerformEnd) {
  IPlugView* v = make_view();
  v->vtbl->set_frame(v, reinterpret_cast<IPlugFrame*>(&frame));
  // The editor remembers the last size it had; the click below needs the default layout.
  ViewRect standard{0, 0, 1040, 640};
  ASSERT_EQ(v->vtbl->on_size(v, &standard), kResultOk);
  ASSERT_EQ(attach(v), kResultOk);
  loop.frames(2);
  handler.calls.clear();
  // The stereo mode picker's "MID" segment (value 2 of 0..3), at the editor's default size.
  click(children().at(0), 159, 552);
  loop.frames(2);
  ParameterInfo stereo{};
  V<IEditControllerVtbl>(inst.controller).get_parameter_info(inst.controller, 7, &stereo);
  std::string order;
  for (const auto& c : handler.calls) order += c.what;
  ASSERT_EQ(order, "bpe");
  for (const auto& c : handler.calls) EXPECT_EQ(c.id, stereo.id);
  EXPECT_DOUBLE_EQ(handler.calls[1].value, 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(V<IEditControllerVtbl>(inst.controller).get_param_normalized(inst.controller, stereo.id), 2.0 / 3.0);
  v->vtbl->removed(v);
  V<FUnknownVtbl>(v).release(v);
}

// While the host processes, the editor's edit travels with the audio: out as output parameter
// changes of the process call, and to the component handler on the run loop.
TEST_F(Vst3Editor, WhileProcessingTheEditTravelsThroughTheAudioSide) {
  ASSERT_TRUE(inst.start(48000, 512));
  auto& proc = V<IAudioProcessorVtbl>(inst.processor);
  std::vector<float> in(512, 0.0f), out_l(512), out_r(512);
  float* ip[2] = {in.data(), in.data()};
  float* op[2] = {out_l.data(), out_r.data()};
  AudioBusBuffers ib{}, ob{};
  ib.num_channels = ob.num_channels = 2;
  ib.channel_buffers32 = ip;
  ob.channel_buffers32 = op;
  ParamChanges changes, out_changes;
  EventList events, out_events;
  std::vector<std::pair<ParamID, double>> outputs;
  loop.between = [&] {
    out_changes.clear();
    ProcessData d{kRealtime, kSample32, 512, 1, 1, &ib, &ob,
                  reinterpret_cast<IParameterChanges*>(&changes), reinterpret_cast<IParameterChanges*>(&out_changes),
                  reinterpret_cast<IEventList*>(&events), reinterpret_cast<IEventList*>(&out_events), nullptr};
    ASSERT_EQ(proc.process(inst.processor, &d), kResultOk);
    for (int32_t q = 0; q < out_changes.used; ++q)
      for (const auto& point : out_changes.queues[static_cast<std::size_t>(q)].points)
        outputs.emplace_back(out_changes.queues[static_cast<std::size_t>(q)].id, point.second);
  };
  IPlugView* v = make_view();
  v->vtbl->set_frame(v, reinterpret_cast<IPlugFrame*>(&frame));
  ViewRect standard{0, 0, 1040, 640};
  ASSERT_EQ(v->vtbl->on_size(v, &standard), kResultOk);
  ASSERT_EQ(attach(v), kResultOk);
  loop.frames(2);
  handler.calls.clear();
  click(children().at(0), 214, 552);  // "SIDE": value 3
  loop.frames(2);
  ParameterInfo stereo{};
  V<IEditControllerVtbl>(inst.controller).get_parameter_info(inst.controller, 7, &stereo);
  std::string order;
  for (const auto& c : handler.calls)
    if (c.what != 'r') order += c.what;
  EXPECT_EQ(order, "bpe");
  ASSERT_FALSE(outputs.empty());
  EXPECT_EQ(outputs.back(), std::make_pair(stereo.id, 1.0));
  loop.between = nullptr;
  v->vtbl->removed(v);
  V<FUnknownVtbl>(v).release(v);
}

TEST_F(Vst3Editor, FiftyAttachesAndDetachesLeaveNothingBehind) {
  IPlugView* v = make_view();
  v->vtbl->set_frame(v, reinterpret_cast<IPlugFrame*>(&frame));
  // One round first: the process-wide pieces (fonts, the GL driver) load once.
  ASSERT_EQ(attach(v), kResultOk);
  loop.run(20);
  v->vtbl->removed(v);
  const int descriptors = open_descriptors();
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(attach(v), kResultOk) << i;
    loop.run(20);
    ASSERT_EQ(v->vtbl->removed(v), kResultOk) << i;
  }
  EXPECT_EQ(open_descriptors(), descriptors);
  EXPECT_TRUE(loop.timers.empty());
  EXPECT_TRUE(loop.fds.empty());
  EXPECT_TRUE(children().empty());
  V<FUnknownVtbl>(v).release(v);
  // A new view after the last one went.
  IPlugView* again = make_view();
  ASSERT_NE(again, nullptr);
  V<FUnknownVtbl>(again).release(again);
}

}  // namespace
}  // namespace hm::test::vst3
