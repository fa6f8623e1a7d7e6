// Sothren's editor inside a host: Hushmere.clap loaded with dlopen, its editor embedded in an
// X11 window of a private Xvfb server, a mouse drag on DEPTH reaching the host as a gesture
// and changing what the device does to the audio.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "clap-plugins/param_list.h"
#include "tests/host/fake_host.h"
#include "tools/hushmere-render/host_calls.h"

// Last: Xlib's macros (Bool, Complex) would break the headers above.
#include "clap-plugins/gui/xvfb_fixture.h"

namespace hm::test {
namespace {

using namespace hm::clap;

constexpr std::uint32_t kBlock = 512;
constexpr double kRate = 48000.0;

// A 150 Hz tone whose 20th partial (3 kHz) rings 24 dB above its neighbours.
float source(std::uint64_t i) {
  double v = 0.0;
  for (int k = 1; k <= 40; ++k) {
    const double a = (k == 20 ? 16.0 : 1.0) / k;
    v += a * std::sin(2.0 * std::numbers::pi * 150.0 * k * static_cast<double>(i) / kRate);
  }
  return static_cast<float>(0.05 * v);
}

class EditorInHost : public XvfbWindowTest {
 protected:
  void SetUp() override {
    XvfbWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(library_.open(hushmere_clap_path())) << library_.error();
    plugin_ = host_.create(library_, "com.quorvane.resonance");
    ASSERT_NE(plugin_, nullptr);
    ASSERT_TRUE(plugin_->init(plugin_));
    ASSERT_TRUE(plugin_->activate(plugin_, kRate, 1, kBlock));
  }
  void TearDown() override {
    if (plugin_) {
      if (auto* gui = host_.extension<clap_plugin_gui>(CLAP_EXT_GUI)) gui->destroy(plugin_);
      plugin_->deactivate(plugin_);
      host_.destroy();
    }
    XvfbWindowTest::TearDown();
  }

  // One block of the source through the plug-in; its output and out-events are kept.
  void block() {
    for (std::uint32_t i = 0; i < kBlock; ++i) buffers_.in[0][i] = buffers_.in[1][i] = source(position_ + i);
    ASSERT_EQ(render::process_block(plugin_, buffers_, kBlock, false, events_, {}), CLAP_PROCESS_CONTINUE);
    out_.insert(out_.end(), buffers_.out[0].begin(), buffers_.out[0].begin() + kBlock);
    for (const AnyEvent& e : events_.out.events) sent_.push_back(e);
    events_.out.events.clear();
    position_ += kBlock;
  }
  // One editor frame (the host's timers) and the audio block that carries its events.
  void tick() {
    host_.pump(true);
    block();
  }
  // The output's level at 3 kHz over its last half second.
  double level_3k() {
    const std::size_t n = 24000, start = out_.size() - n;
    double re = 0.0, im = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const double w = 2.0 * std::numbers::pi * 3000.0 * static_cast<double>(start + i) / kRate;
      re += out_[start + i] * std::cos(w);
      im += out_[start + i] * std::sin(w);
    }
    return 2.0 * std::hypot(re, im) / static_cast<double>(n);
  }
  void send(XEvent ev) {
    XSendEvent(dpy_, child_, False, NoEventMask, &ev);
    XSync(dpy_, False);
  }
  void pointer(int type, int x, int y, unsigned state) {
    XEvent ev{};
    auto place = [&](auto& e) {
      e.type = type;
      e.window = child_;
      e.x = x;
      e.y = y;
      e.state = state;
      e.same_screen = True;
    };
    if (type == MotionNotify) {
      place(ev.xmotion);
    } else {
      place(ev.xbutton);
      ev.xbutton.button = Button1;
    }
    send(ev);
  }

  Window child_ = 0;
  PluginLibrary library_;
  FakeHost host_;
  const clap_plugin* plugin_ = nullptr;
  render::HostBuffers buffers_{kBlock};
  render::HostEvents events_;
  std::vector<float> out_;
  std::vector<AnyEvent> sent_;
  std::uint64_t position_ = 0;
};

TEST_F(EditorInHost, DepthDragReachesTheHostAndCutsDeeper) {
  auto* gui = host_.extension<clap_plugin_gui>(CLAP_EXT_GUI);
  ASSERT_NE(gui, nullptr);
  ASSERT_TRUE(gui->create(plugin_, CLAP_WINDOW_API_X11, false));
  clap_window w{};
  w.api = CLAP_WINDOW_API_X11;
  w.x11 = parent_;
  ASSERT_TRUE(gui->set_parent(plugin_, &w));
  ASSERT_TRUE(gui->show(plugin_));
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  XQueryTree(dpy_, parent_, &root, &parent, &children, &n);
  ASSERT_EQ(n, 1u);
  child_ = children[0];
  XFree(children);

  for (int i = 0; i < 150; ++i) tick();  // 1.6 s of audio, the editor drawing all along
  const double before = level_3k();
  ASSERT_TRUE(sent_.empty());

  // DEPTH at 1040 x 640: the side card's hero knob, centred at (943, 102).
  pointer(MotionNotify, 943, 102, 0);
  tick();
  pointer(ButtonPress, 943, 102, 0);
  tick();
  for (int y = 92; y >= 22; y -= 10) {
    pointer(MotionNotify, 943, y, Button1Mask);
    tick();
    tick();
  }
  pointer(ButtonRelease, 943, 22, Button1Mask);
  for (int i = 0; i < 4; ++i) tick();

  const std::uint32_t depth = param_id("depth_db");
  ASSERT_GE(sent_.size(), 3u);
  EXPECT_EQ(sent_.front().header.type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(sent_.front().gesture.param_id, depth);
  EXPECT_EQ(sent_.back().header.type, CLAP_EVENT_PARAM_GESTURE_END);
  EXPECT_EQ(sent_.back().gesture.param_id, depth);
  double last = 0.0;
  for (std::size_t i = 1; i + 1 < sent_.size(); ++i) {
    ASSERT_EQ(sent_[i].header.type, CLAP_EVENT_PARAM_VALUE) << i;
    EXPECT_EQ(sent_[i].param.param_id, depth);
    EXPECT_GE(sent_[i].param.value, last);
    last = sent_[i].param.value;
  }
  // 80 points up of a 260-point travel over the 24 dB range: 6 + 7.4 dB.
  EXPECT_NEAR(last, 13.4, 0.05);
  auto* params = host_.extension<clap_plugin_params>(CLAP_EXT_PARAMS);
  double stored = 0.0;
  ASSERT_TRUE(params->get_value(plugin_, depth, &stored));
  EXPECT_EQ(stored, last);

  for (int i = 0; i < 150; ++i) block();
  const double after = level_3k();
  RecordProperty("level_3k_before", std::to_string(before));
  RecordProperty("level_3k_after", std::to_string(after));
  RecordProperty("events", std::to_string(sent_.size()));
  EXPECT_LT(after, before * std::pow(10.0, -4.0 / 20.0)) << before << " -> " << after;
}

}  // namespace
}  // namespace hm::test
