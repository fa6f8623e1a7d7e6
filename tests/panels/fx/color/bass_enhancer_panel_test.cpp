// The bass enhancer's panel: its bars and meter with the worked values of its edge cases, and
// the crossover line and knobs driven by synthetic pointer input, idle and with audio.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "color_panel_frames.h"
#include "panels/fx/color/bass_enhancer_view.h"
#include "panels/fx/color/color_picture_cache.h"

namespace hm {
namespace {

TEST(BassEnhancerView, NoteAndHarmonicsFollowTheCrossover) {
  struct Case {
    float freq, note;
  };
  for (const Case c : {Case{40, 25}, Case{100, 55}, Case{250, 137.5f}}) {
    const auto bars = bass_harmonic_bars(c.freq, 0.5f, 0.0f, 48000.0f);
    ASSERT_EQ(bars.size(), 4u);
    for (int n = 1; n <= 4; ++n) EXPECT_FLOAT_EQ(bars[n - 1].x, n * c.note) << c.freq << " " << n;
  }
  // No harmonics: the three bars read -120 dB; the note is the dry band less 6 dB.
  const auto none = bass_harmonic_bars(100, 0.0f, -24.0f, 48000.0f);
  EXPECT_EQ(none[0].y, -30.0f);
  for (int n = 1; n < 4; ++n) EXPECT_EQ(none[n].y, -120.0f);
  // Full harmonics: the second harmonic's weight 0.9 x 0.5 x 1.3 through the band-pass, which
  // passes 2 x 55 Hz (above a 100 Hz crossover) at a few dB less.
  const auto full = bass_harmonic_bars(100, 1.0f, 0.0f, 48000.0f);
  const float weight_db = 20.0f * std::log10(0.9f * 0.5f * 1.3f);
  EXPECT_LT(full[1].y, weight_db);
  EXPECT_GT(full[1].y, weight_db - 12.0f);
  EXPECT_GT(full[1].y, full[3].y);
}

TEST(BassEnhancerView, BarsAndMeter) {
  const Rect d{{0, 0}, {600, 259}};  // 200 px from the base to a full bar
  EXPECT_EQ(bass_bar_top(d, -54.0f), 243.0f);
  EXPECT_EQ(bass_bar_top(d, -120.0f), 243.0f);
  EXPECT_EQ(bass_bar_top(d, 0.0f), 43.0f);
  EXPECT_FLOAT_EQ(bass_bar_top(d, -30.0f), 243.0f - 200.0f * 24.0f / 54.0f);
  EXPECT_EQ(next_held_level(-90, -12), -12.0f);
  EXPECT_FLOAT_EQ(next_held_level(-12, -140), -12.0f - 128.0f * 0.08f);
  EXPECT_EQ(bass_meter_text(-12.2f, true), "-12");
  EXPECT_EQ(bass_meter_text(-60.0f, true), "\xE2\x80\x94");
  EXPECT_EQ(bass_meter_text(-12.0f, false), "\xE2\x80\x94");
  const Rect q{{10, 0}, {510, 100}};
  EXPECT_EQ(bass_axis_x(q, 20.0), 10.0f);
  EXPECT_NEAR(bass_axis_x(q, 150.0), 10.0f + 0.437531f * 500.0f, 1e-3f);
  EXPECT_FLOAT_EQ(bass_axis_x(q, 2000.0), 510.0f);
}

class BassEnhancerPanelTest : public testing::ColorPanelFrames {
 protected:
  BassEnhancerPanelTest() : ColorPanelFrames("bassenh") {}
  Rect plot() {
    const Rect d = layout().display;
    return {{d.min.x, d.min.y + 21.0f}, {d.max.x - 48.0f, d.max.y}};
  }
  float held() { return scopes.panel_state<BassEnhancerPanelState>().held_db; }
};

TEST_F(BassEnhancerPanelTest, DrawsAtOddSizesAndTheMeterFollowsTheHarmonics) {
  EXPECT_EQ(frames_at_odd_sizes("bass_enhancer_panel"), 1u);
  EXPECT_LE(held(), -48.0f) << "an empty meter at first";
  // A 60 Hz tone below the 100 Hz crossover makes harmonics.
  scopes.meters = run_device([](std::size_t i) {
    return 0.5f * std::sin(2.0f * std::numbers::pi_v<float> * 60.0f * static_cast<float>(i) / 48000.0f);
  });
  const float added = 20.0f * std::log10(scopes.meters->value(1));
  ASSERT_GT(added, -40.0f);
  frame(0, 0, false);
  EXPECT_EQ(held(), added);
  scopes.meters.reset();  // stopped: -90 dB, falling by 8 % of the gap a frame
  frame(0, 0, false);
  EXPECT_FLOAT_EQ(held(), added + (-90.0f - added) * 0.08f);
  EXPECT_TRUE(inst.drain().empty()) << "a panel at rest sends nothing";
}

TEST_F(BassEnhancerPanelTest, CrossoverLineDragsAlongTheAxisAndClamps) {
  frame(0, 0, false);
  const Rect q = plot();
  const ImVec2 line{bass_axis_x(q, 100.0), q.centre().y};
  // One decade is half the axis: 50 % of the width to the right is 10 x the frequency, clamped.
  const auto far = drag(line, 0.5f * q.width(), 0);
  ASSERT_GE(far.size(), 3u);
  EXPECT_EQ(far.front(), E::begin(pos("freq")));
  EXPECT_EQ(far.back(), E::end(pos("freq")));
  EXPECT_EQ(value("freq"), 250.0);
  // A quarter decade left of 250 Hz: 140.6 Hz, rounded to 1 Hz from 100 Hz.
  frame(0, 0, false);
  drag({bass_axis_x(q, 250.0), q.centre().y}, -0.125f * q.width(), 0);
  EXPECT_EQ(value("freq"), std::round(250.0 * std::pow(10.0, -0.25)));
}

TEST_F(BassEnhancerPanelTest, HarmonicsKnobReachesTheHost) {
  frame(0, 0, false);
  const KnobCardLayout kl = layout();
  const auto events =
      drag({kl.card.min.x + 0.16f * kl.card.width(), kl.card.min.y + 6.0f + 0.5f * kl.knob_size}, 0, -40);
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), E::begin(pos("harmonics")));
  EXPECT_GT(value("harmonics"), 0.5);
}

}  // namespace
}  // namespace hm
