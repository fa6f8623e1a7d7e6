// Sothren's panel: its pure helpers with worked values, and its controls driven by synthetic
// pointer input down to the events that reach the host.
#include "panels/fx/vocal_rhythm/resonance_panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <numbers>
#include <numeric>

#include "engine/catalog/catalog.h"
#include "engine/registry/registry.h"
#include "panels/fx/fx_panel.h"
#include "panel_frames.h"
#include "panels/widgets/cards.h"

namespace hm {
namespace {

using E = EditorEvent;
using testing::one_gesture_value;

TEST(SothrenView, FullScaleAndTexts) {
  // The scale is 1.25 times the depth, with the depth floored at 6 dB: 24 gives 30, while 6 and 2
  // both give 7.5.
  EXPECT_EQ(sothren_full_scale_db(24.0f), 30.0f);
  EXPECT_EQ(sothren_full_scale_db(6.0f), 7.5f);
  EXPECT_EQ(sothren_full_scale_db(2.0f), 7.5f);
  EXPECT_EQ(cutting_now_text(3.24f), "-3.2 dB");
  // A cut is stored positive and shown negative, but one that rounds to zero loses its sign, so
  // the text never reads "-0.0 dB".
  EXPECT_EQ(cutting_now_text(0.04f), "0.0 dB");
  // 1024 samples at 48 kHz last 21.3 ms. The window doubles at 96 kHz, which keeps the time the
  // same, whereas 60 kHz stays at 1024 and gives 17 ms.
  EXPECT_EQ(sothren_latency_text(48000.0), "LATENCY 21 MS \xC2\xB7 COMPENSATED");
  EXPECT_EQ(sothren_latency_text(96000.0), "LATENCY 21 MS \xC2\xB7 COMPENSATED");  // 2048 samples
  EXPECT_EQ(sothren_latency_text(44100.0), "LATENCY 23 MS \xC2\xB7 COMPENSATED");
  EXPECT_EQ(sothren_latency_text(60000.0), "LATENCY 17 MS \xC2\xB7 COMPENSATED");  // still 1024
}

TEST(SothrenView, NewestCompleteFrameOfTheBandTap) {
  std::vector<float> raw(256);
  // Each value equals its own index, so the front and back of a returned frame show directly where
  // it was cut from.
  std::iota(raw.begin(), raw.end(), 0.0f);
  EXPECT_EQ(newest_band_frame(raw, 1280).front(), 128.0f);  // whole frames: the newest 128
  EXPECT_EQ(newest_band_frame(raw, 1280).back(), 255.0f);
  // 44 values of the next frame are in: the frame before them.
  const auto torn = newest_band_frame(raw, 1280 + 44);
  EXPECT_EQ(torn.size(), 128u);
  // 1324 values leave a remainder of 44 after whole frames of 128, so the last complete frame ends
  // at index 256 - 44 = 212 and starts at 212 - 128 = 84.
  EXPECT_EQ(torn.front(), 84.0f);
  EXPECT_EQ(torn.back(), 211.0f);
}

TEST(SothrenView, ShownCutsRiseFastAndFallAt30DbPerSecond) {
  std::vector<float> shown = {0.0f, 10.0f, 10.0f};
  const std::vector<float> frame = {8.0f, 0.0f, 9.9f};
  follow_band_cuts(shown, frame, 0.01f);
  EXPECT_FLOAT_EQ(shown[0], 8.0f * 0.4f);  // 40 per second of the gap
  // A fall is linear, not proportional: 30 dB/s over 0.01 s takes 0.3 dB off 10. The same step
  // would bring the third band to 9.7, so the frame's 9.9 stops it.
  EXPECT_FLOAT_EQ(shown[1], 9.7f);
  EXPECT_FLOAT_EQ(shown[2], 9.9f);  // never below the frame
  follow_band_cuts(shown, frame, 0.1f);
  // 40 per second over 0.1 s would be four times the gap, so the share is capped at 1; without the
  // cap the value would overshoot the frame.
  EXPECT_FLOAT_EQ(shown[0], 8.0f);  // a step of 0.1 s closes the gap
}

TEST(SothrenView, CutCurveHangsFromTheTop) {
  std::vector<float> shown(kSothrenBands, 0.0f);
  shown[64] = 10.0f;
  const Rect p{{10, 50}, {1010, 450}};
  // The last argument is pixels per dB: a 10 dB cut at 2 px per dB hangs 20 px below the plot top
  // at 50, hence y 70, and a band without a cut lies on the top edge.
  const auto pts = cut_curve_points(shown, 24000.0f, p, 2.0f);
  ASSERT_EQ(pts.size(), kSothrenBands);
  EXPECT_FLOAT_EQ(pts[0].x, 10.0f);
  EXPECT_FLOAT_EQ(pts[0].y, 50.0f);
  EXPECT_FLOAT_EQ(pts[64].y, 70.0f);
  // The last band ends at the Nyquist frequency, beyond the axis's 20 kHz.
  EXPECT_NEAR(pts.back().x, 10.0f + 1000.0f * std::log(1200.0f) / std::log(1000.0f), 0.01f);
}

TEST(SothrenView, StripLayouts) {
  const Rect t{{8, 500}, {692, 580}};
  const SothrenStrip narrow = sothren_strip_layout(t, 30.0f, false);
  EXPECT_EQ(narrow.selector.width(), 160.0f);
  EXPECT_EQ(narrow.selector.height(), 22.0f);
  // The row centre is the 8 px padding plus half the 30 px knob below the strip top, at y 523. The
  // selector starts 10 px above it and the knob centres lie 2 px below it.
  EXPECT_EQ(narrow.selector.min.y, 500.0f + 8.0f + 15.0f - 10.0f);
  EXPECT_EQ(narrow.delta.width(), 56.0f);
  EXPECT_EQ(narrow.delta.min.x, narrow.selector.max.x + 8.0f);
  // f is the share of the strip taken by the controls and their gap; the + 8 is that gap and the -
  // 8 the strip's left edge. The six knobs split the rest into equal cells, the first centred half
  // a cell in.
  const float f = (narrow.delta.max.x + 8.0f - 8.0f) / 684.0f;
  EXPECT_FLOAT_EQ(narrow.knobs[0].x, 8.0f + f * 684.0f + 0.5f * (1.0f - f) * 684.0f / 6.0f);
  EXPECT_FLOAT_EQ(narrow.knobs[5].y, 500.0f + 8.0f + 15.0f + 2.0f);
  const SothrenStrip wide = sothren_strip_layout({{12, 500}, {1028, 590}}, 40.0f, true);
  EXPECT_EQ(wide.selector.width(), 220.0f);
  EXPECT_EQ(wide.delta.width(), 70.0f);
  // A strip too narrow for the controls still gives the knobs 40 % of it.
  const SothrenStrip tiny = sothren_strip_layout({{0, 0}, {200, 72}}, 30.0f, false);
  EXPECT_FLOAT_EQ(tiny.knobs[0].x, 0.6f * 200.0f + 0.5f * 0.4f * 200.0f / 6.0f);
}

TEST(SothrenView, TheNewestFrameOfTheDeviceShowsItsCutAtTheRingingFrequency) {
  DeviceBox device = create_device("resonance");
  ASSERT_TRUE(device);
  device->prepare(48000.0f, 1024);
  device->apply_params(default_param_map(device_info("resonance")->params));
  // A 150 Hz tone whose 20th partial (3 kHz) rings 24 dB above its neighbours.
  std::vector<float> l(480), r(480);
  // The sample counter runs on across blocks, so the tone keeps its phase; restarting it in each
  // block could add clicks that are not part of the tone.
  std::uint64_t t = 0;
  ProcessContext pc;
  for (int block = 0; block < 100; ++block) {
    for (auto& v : l) {
      double sum = 0.0;
      for (int k = 1; k <= 40; ++k) sum += (k == 20 ? 16.0 : 1.0) / k * std::sin(2.0 * std::numbers::pi * 150.0 * k * t / 48000.0);
      v = static_cast<float>(0.05 * sum);
      ++t;
    }
    r = l;
    device->process(l, r, pc);
  }
  const auto taps = device->meters();
  std::vector<float> raw;
  // Two frames' worth of values are read because the newest frame may be incomplete; any such span
  // still holds one whole frame, which the running count locates.
  taps->taps[2].latest_into(2 * kSothrenBands, raw);
  const auto frame = newest_band_frame(raw, taps->taps[2].count());
  const auto peak = std::max_element(frame.begin(), frame.end());
  EXPECT_GT(*peak, 3.0f);
  // The device's own readout of its largest cut must agree with the frame's peak, which ties the
  // tap and the readout to the same moment.
  EXPECT_NEAR(*peak, taps->value(0), 1e-6f);
  const Rect p{{0, 0}, {1000, 400}};
  const auto pts = cut_curve_points(frame, taps->value(1), p, 1.0f);
  const FreqAxis axis{p, 20.0, 20000.0};
  const float x = pts[static_cast<std::size_t>(peak - frame.begin())].x;
  // 3 kHz lies at about x 725 of 1000, and the tolerance of 20 px is roughly 15 % in frequency,
  // enough for the width of a band.
  EXPECT_NEAR(x, axis.x_of(3000.0), 0.02f * p.width());
}

// The panel in a 1040 x 618 rect: display (12, 12)-(850, 516), plot from y 33, side from x 858.
class SothrenPanelTest : public testing::PanelFrameTest {
 protected:
  SothrenPanelTest() : PanelFrameTest("resonance") {}
  // This must match the plot the panel really draws, since the tests turn frequencies into pointer
  // positions with it.
  const FreqAxis axis{{{12, 33}, {850, 516}}, 20.0, 20000.0};
};

TEST_F(SothrenPanelTest, IdleBeforeTheDeviceRuns) {
  frame(0, 0, false);
  EXPECT_GT(vertices, 500);
  EXPECT_TRUE(inst.drain().empty());
}

TEST_F(SothrenPanelTest, LowEdgeDragsLowHzAlongTheAxis) {
  const float x = axis.x_of(200.0);
  const double last = one_gesture_value(drag({x, 300}, {x + 100.0f, 300}), pos("low_hz"));
  // The axis covers a factor of 1000 over 838 px, so 100 px multiplies the frequency by about
  // 2.28: 200 Hz becomes about 456 Hz.
  const double expected = 20.0 * std::pow(1000.0, (x + 100.0f - 12.0f) / 838.0);
  EXPECT_NEAR(last, std::round(expected), 1.0);
  EXPECT_EQ(value("low_hz"), last);
  EXPECT_EQ(value("high_hz"), 16000.0);
}

TEST_F(SothrenPanelTest, HighEdgeDragsHighHz) {
  const float x = axis.x_of(16000.0);
  const double last = one_gesture_value(drag({x, 200}, {x - 120.0f, 200}), pos("high_hz"));
  // 120 px to the left multiplies by about 0.37, so 16 kHz ends near 5950 Hz, inside these bounds.
  EXPECT_LT(last, 16000.0);
  EXPECT_GT(last, 5000.0);
  EXPECT_EQ(std::fmod(last, 10.0), 0.0);  // Hz steps of 10 from 1 kHz (100 from 10 kHz)
}

TEST_F(SothrenPanelTest, CrossedRangeKeepsEachHandleOnItsOwnParameter) {
  inst.store_param(inst.index("low_hz"), 5000.0);
  inst.store_param(inst.index("high_hz"), 1000.0);
  // The LOW handle sits at 1000 Hz and drags low_hz, whose value is 5000.
  const float x = axis.x_of(1000.0);
  const double last = one_gesture_value(drag({x, 300}, {x - 30.0f, 300}), pos("low_hz"));
  EXPECT_LT(last, 5000.0);
  EXPECT_EQ(value("high_hz"), 1000.0);
}

TEST_F(SothrenPanelTest, DepthKnobDragsUpWithAGesture) {
  // Hero knob: side (858, 12)-(1028, 462), diameter 88.4, centre y 12 + 46 + 44.2.
  const double last = one_gesture_value(drag({943, 102}, {943, 50}), pos("depth_db"));
  // In numbers: 0.25 + 0.2 = 0.45 of a 24 dB range is 10.8 dB.
  EXPECT_NEAR(last, 10.8, 1e-9);  // a quarter of the range plus 52 / 260
  EXPECT_EQ(value("depth_db"), last);
}

TEST_F(SothrenPanelTest, StereoSelectorAndDeltaSwitch) {
  const SothrenStrip strip = sothren_strip_layout({{12, 524}, {1028, 606}}, 40.0f, true);
  // The selector has four equal segments, so 2.5 segment widths from its left edge is the middle
  // of the third, whose value is 2.
  const ImVec2 mid{strip.selector.min.x + 2.5f * strip.selector.width() / 4.0f, strip.selector.centre().y};
  frame(mid.x, mid.y, false);
  frame(mid.x, mid.y, true);
  frame(mid.x, mid.y, false);
  // Draining also empties the queue, so the check of the delta switch below sees its own three
  // events and none from the selector.
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(pos("stereo")), E::set(pos("stereo"), 2), E::end(pos("stereo"))}));
  const ImVec2 sw = strip.delta.centre();
  frame(sw.x, sw.y, false);
  frame(sw.x, sw.y, true);
  frame(sw.x, sw.y, false);
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(pos("delta")), E::set(pos("delta"), 1), E::end(pos("delta"))}));
}

TEST_F(SothrenPanelTest, StripKnobDrags) {
  const SothrenStrip strip = sothren_strip_layout({{12, 524}, {1028, 606}}, 40.0f, true);
  // The knob's place in the array decides its parameter: the first one must write sharpness.
  const double last = one_gesture_value(drag(strip.knobs[0], {strip.knobs[0].x, strip.knobs[0].y - 60.0f}),
                                           pos("sharpness"));
  EXPECT_GT(last, 0.6);
}

TEST_F(SothrenPanelTest, NarrowLayoutBelow780) {
  // 700 px: margins 8, side 0.72 x 170 = 122.4, display up to 700 - 8 - 122.4 - 8.
  DisplaySideLayout l;
  // The layout is computed inside a frame because it takes the current window's draw list, which
  // exists only while a frame is being built.
  ui.frame([&] { l = display_side_layout(ImGui::GetWindowDrawList(), {{0, 0}, {700, 618}}, kSothrenSideWidth); });
  EXPECT_FALSE(l.wide);
  EXPECT_FLOAT_EQ(l.side.width(), 122.4f);
  EXPECT_EQ(l.strip_size, 30.0f);
  EXPECT_EQ(l.display.min.x, 8.0f);
  width = 700.0f;
  frame(0, 0, false);
  EXPECT_GT(vertices, 500);
  // The narrow DEPTH knob still takes a gesture.
  const float cx = l.side.centre().x;
  // This repeats the panel's knob diameter: the layout's spacing, limited by the height left in
  // the side column and never under 36 px. A change to either must be made in both, or the drag
  // may miss the knob.
  const float s = std::max(std::min(l.knob_spacing, l.side.height() - 54.0f - 60.0f), 36.0f);
  const float cy = l.side.min.y + 46.0f + s / 2.0f;
  // The knob starts at its default of 6 dB, so a larger value proves that the upward drag reached
  // it.
  EXPECT_GT(one_gesture_value(drag({cx, cy}, {cx, cy - 48.0f}), pos("depth_db")), 6.0);
}

}  // namespace
}  // namespace hm
