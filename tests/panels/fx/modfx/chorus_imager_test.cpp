// The chorus and stereo imager panels: the chorus axis, note and plot with its worked values,
// the imager's vectorscope, texts, fan and bass-mono scale, both following the devices'
// readouts, and their knobs reaching the host.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "panels/fx/modfx/chorus_panel.h"
#include "panels/fx/modfx/imager_panel.h"
#include "panels/fx/modfx/modfx_frames.h"
#include "panels/widgets/cards.h"

namespace hm {
namespace {

using testing::ModFxFrames;
using E = EditorEvent;

TEST(ChorusPanel, AxisKeepsTheSwingWithRoom) {
  struct Case {
    float delay, depth, lo, hi, step;
  };
  for (const Case& c : {Case{12, 0, 11, 13, 0.5f},  // no depth: 1 ms either side
                        Case{12, 3, 7, 17, 1},      // ± 3 with 1.05 ms of room: 7.95 .. 16.05 on a 1 ms grid
                        Case{1, 10, 0, 15, 5},      // the troughs cut at 0.5 ms: the axis starts at 0
                        Case{40, 10, 25, 55, 5},    Case{20, 6, 10, 30, 2}}) {
    const ChorusAxis a = chorus_axis(c.delay, c.depth);
    EXPECT_EQ(a.lo, c.lo) << c.delay << " " << c.depth;
    EXPECT_EQ(a.hi, c.hi) << c.delay << " " << c.depth;
    EXPECT_EQ(a.step, c.step) << c.delay << " " << c.depth;
  }
  EXPECT_EQ(chorus_grid_label(11.5f, 0.5f), "11.5 ms");
  EXPECT_EQ(chorus_grid_label(10.0f, 5.0f), "10 ms");
}

TEST(ChorusPanel, NoteTellsCycleAndWobble) {
  EXPECT_EQ(chorus_note(0.8, 3.0, 0.0), "1.25 s per cycle   \xC2\xB1" "26 cents");
  EXPECT_EQ(chorus_note(0.8, 3.0, 0.5), "1.25 s per cycle   \xC2\xB1" "26 cents   feedback on");
  EXPECT_EQ(chorus_note(0.0, 0.0, 0.01), "100.00 s per cycle   \xC2\xB1" "0 cents");
  const Rect plot = chorus_plot_rect({{8, 8}, {752, 300}});
  EXPECT_EQ(plot.min.x, 60.0f);
  EXPECT_EQ(plot.min.y, 42.0f);
  EXPECT_EQ(plot.max.x, 740.0f);
  EXPECT_EQ(plot.max.y, 286.0f);
}

TEST(ImagerPanel, PureParts) {
  const ImagerLayout wide = imager_layout({{12, 12}, {1028, 500}});
  EXPECT_EQ(wide.scope.width(), 488.0f);
  EXPECT_EQ(wide.column.min.x, 12.0f + 488.0f + 8.0f);
  const ImagerLayout narrow = imager_layout({{0, 0}, {300, 400}});
  EXPECT_EQ(narrow.scope.width(), 150.0f);
  EXPECT_EQ(narrow.scope.height(), 400.0f);

  // A loud burst takes over at once; after it the peak falls by 5 % of the gap per frame.
  EXPECT_EQ(next_display_peak(0.1f, 0.9f), 0.9f);
  EXPECT_FLOAT_EQ(next_display_peak(0.9f, 0.1f), 0.86f);

  // Mono is a vertical line upwards; the left channel alone leans to the upper left.
  const ImVec2 c{100, 100};
  const ImVec2 mono = vectorscope_point(c, 0.5f, 0.5f, 100.0f);
  EXPECT_EQ(mono.x, 100.0f);
  EXPECT_LT(mono.y, 100.0f);
  const ImVec2 left = vectorscope_point(c, 0.5f, 0.0f, 100.0f);
  EXPECT_LT(left.x, 100.0f);
  EXPECT_FLOAT_EQ(100.0f - left.x, 100.0f - left.y);
  const ImVec2 side = vectorscope_point(c, 0.5f, -0.5f, 100.0f);
  EXPECT_EQ(side.y, 100.0f);

  EXPECT_EQ(correlation_text(1.0f, true), "+1.00");
  EXPECT_EQ(correlation_text(-0.234f, true), "-0.23");
  EXPECT_EQ(correlation_text(0.5f, false), "\xE2\x80\x94");
  EXPECT_EQ(imager_width_text(-6.04f, 1.0), "side -6.0 dB vs mid");
  EXPECT_EQ(imager_width_text(2.0f, 1.0), "side +2.0 dB vs mid");
  EXPECT_EQ(imager_width_text(-90.0f, 0.0), "0 %");
  EXPECT_EQ(imager_width_text(-120.0f, 2.0), "200 %");

  const float quarter = std::numbers::pi_v<float> / 4.0f;
  EXPECT_EQ(width_fan_half_angle(0.0), 0.0f);
  EXPECT_FLOAT_EQ(width_fan_half_angle(1.0), quarter);
  EXPECT_FLOAT_EQ(width_fan_half_angle(2.0), 2.0f * quarter);
  EXPECT_FLOAT_EQ(width_fan_half_angle(5.0), 2.0f * quarter);
  EXPECT_FLOAT_EQ(mono_fill_end(10.0f, 310.0f, 200.0), 110.0f);
  EXPECT_FLOAT_EQ(mono_fill_end(10.0f, 310.0f, 20.0), 10.0f);
}

// Each knob of the one-row knob card, in slots of min(card width / count, extra + knob size)
// centred in the card, drags its parameter up in one gesture.
void expect_knob_row_drags(ModFxFrames& f, std::initializer_list<std::string_view> names, float extra) {
  ImDrawList scratch(ImGui::GetDrawListSharedData());
  scratch._ResetForNewFrame();
  const KnobCardLayout kl = knob_card_layout(&scratch, f.rect, 1);
  const auto count = static_cast<float>(names.size());
  const float k = kl.knob_size, slot = std::min(kl.card.width() / count, extra + k);
  float x = kl.card.centre().x - slot * (count - 1.0f) / 2.0f;
  for (std::string_view name : names) {
    const double before = f.inst.load_param(f.pos(name));
    const auto events = f.drag({x, kl.card.min.y + 10.0f + k / 2.0f}, -30.0f);
    x += slot;
    ASSERT_GE(events.size(), 3u) << name;
    EXPECT_EQ(events.front(), E::begin(f.pos(name))) << name;
    EXPECT_EQ(events.back(), E::end(f.pos(name))) << name;
    EXPECT_GT(events[events.size() - 2].value, before) << name;
  }
}

float sine(std::size_t n) {
  return 0.5f * std::sin(2.0f * std::numbers::pi_v<float> * 330.0f * static_cast<float>(n) / 48000.0f);
}

TEST(ImagerPanel, VectorscopeScaleFollowsTheOutput) {
  ModFxFrames f("imager");
  f.idle();
  EXPECT_EQ(f.scopes.panel_state<ImagerPanelState>().display_peak, 0.0f);
  f.scopes.meters = testing::device_meters("imager", {}, 20, sine);
  EXPECT_NEAR(f.scopes.meters->value(0), 1.0f, 1e-3f);  // mono material correlates fully
  EXPECT_LT(f.scopes.meters->value(1), -90.0f);
  f.idle();
  const float peak = f.scopes.panel_state<ImagerPanelState>().display_peak;
  EXPECT_NEAR(peak, 0.5f, 0.01f);
  // Not live: the scope is left alone.
  f.live = false;
  f.scopes.meters = testing::device_meters("imager", {}, 20, [](std::size_t n) { return 0.1f * sine(n); });
  f.idle();
  EXPECT_EQ(f.scopes.panel_state<ImagerPanelState>().display_peak, peak);
  f.live = true;
  f.idle();
  EXPECT_FLOAT_EQ(f.scopes.panel_state<ImagerPanelState>().display_peak, peak + (0.05f - peak) * 0.05f);
  // Left only: the side is as loud as the mid, so the width text tells the side level.
  f.scopes.meters = testing::device_meters("imager", {}, 20, sine, true);
  f.idle();
  EXPECT_GT(f.scopes.meters->value(1), -90.0f);
}

TEST(ImagerPanel, KnobsReachTheHost) {
  ModFxFrames f("imager");
  f.idle();
  expect_knob_row_drags(f, {"width", "mono_below", "output_db"}, 60.0f);
}

TEST(ChorusPanel, KnobsReachTheHostAndTheDeviceMovesItsPhase) {
  ModFxFrames f("chorus");
  f.scopes.meters = testing::device_meters("chorus", {}, 30, sine);
  EXPECT_GT(f.scopes.meters->value(0), 0.0f);
  f.idle();

  expect_knob_row_drags(f, {"rate_hz", "depth_ms", "delay_ms", "feedback", "mix"}, 62.0f);
}

}  // namespace
}  // namespace hm
