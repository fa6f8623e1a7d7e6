/*
 * Tests the frequency axis and then the analyzer that draws on it. Samples go into a Tap,
 * spectrum_columns turns them into one level per column, and points places those levels in a
 * rectangle. An analyzer keeps its columns from call to call and moves them by the frame time, so
 * the number of calls, their order and whether the tap has advanced in between all shape the
 * result.
 */
#include "panels/kit/spectrum_display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace hm {
namespace {

const FreqAxis kAxis{{{0, 0}, {200, 100}}, 20, 20000};

void write_sine(Tap& tap, double hz, double rate, int count) {
  // The phase lives on between calls, so blocks written one after another join into one unbroken
  // sine; a restart at 0 could put a jump in the signal and smear the peak.
  static int phase = 0;
  for (int i = 0; i < count; ++i, ++phase) {
    tap.write(static_cast<float>(std::sin(2 * std::numbers::pi * hz * phase / rate)));
  }
}

TEST(FreqAxis, GridOfANarrowAxis) {
  std::vector<double> decades;
  std::vector<std::string> labels;
  int minor = 0;
  for (const auto& line : freq_grid_lines(kAxis)) {
    if (line.decade) {
      decades.push_back(line.hz);
    } else {
      ++minor;
      EXPECT_FALSE(line.label) << line.hz;
    }
    if (line.label) labels.push_back(*line.label);
  }
  EXPECT_EQ(decades, (std::vector<double>{100, 1000, 10000}));
  // 10 kHz has its line but no label here, at x = 180 of 200; the 600 wide axis below does label
  // it.
  EXPECT_EQ(labels, (std::vector<std::string>{"100", "1k"}));
  EXPECT_EQ(minor, 7 + 8 + 8);  // 30..90, 200..900, 2k..9k: 20 Hz and 20 kHz are the limits
  EXPECT_FLOAT_EQ(kAxis.x_of(20), 0);
  // Frequencies under 1 Hz are placed as 1 Hz, since the logarithm of 0 has no finite value.
  EXPECT_FLOAT_EQ(kAxis.x_of(0), kAxis.x_of(1));
  EXPECT_EQ(freq_label(2500), "2.5k");
  EXPECT_EQ(freq_label(50), "50");
}

TEST(FreqAxis, HandleDragFollowsTheLogScale) {
  // The axis covers three decades, so dragging 20 Hz by the full 200 multiplies it by 1000.
  EXPECT_NEAR(freq_axis_drag(kAxis, 20, 200), 20000, 1e-6);
  EXPECT_NEAR(freq_axis_drag(kAxis, 1000, 0), 1000, 1e-9);
  EXPECT_NEAR(freq_axis_drag(kAxis, 200, 200.0f / 3), 2000, 1e-3);  // a third of the width (f32): one decade
  EXPECT_NEAR(freq_axis_drag(kAxis, 0, 0), 1, 1e-12);                // values below 1 Hz start at 1 Hz
}

TEST(FreqAxis, WideAxisLabelsTwoThreeAndFive) {
  const FreqAxis wide{{{0, 0}, {600, 100}}, 20, 20000};
  std::vector<std::string> labels;
  for (const auto& line : freq_grid_lines(wide)) {
    if (line.label) labels.push_back(*line.label);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"30", "50", "100", "200", "300", "500", "1k", "2k", "3k", "5k",
                                              "10k"}));
}

TEST(SpectrumAnalyzer, ColumnsRiseFastFallSlowAndSinkWhenIdle) {
  SpectrumAnalyzer a(8192);
  Tap tap(8192);
  write_sine(tap, 1000, 48000, 8192);
  const float dt = 1.0f / 60.0f;
  SpectrumAnalyzer jump(8192);  // a frame step of a whole second lands on the target at once
  const std::vector<float> target = jump.spectrum_columns(tap, 48000, kAxis, 64, 1.0f, 0);
  const auto& first = a.spectrum_columns(tap, 48000, kAxis, 64, dt, 0);
  ASSERT_EQ(first.size(), 64u);
  const auto peak = static_cast<std::size_t>(std::max_element(target.begin(), target.end()) - target.begin());
  // A column stands for its middle, hence the half; the peak may be off by one column's width,
  // 3.125.
  EXPECT_NEAR(kAxis.x_of(1000), (peak + 0.5) / 64 * 200, 200.0 / 64);
  // One frame of 1/60 s rises half the way (30 dt).
  for (std::size_t i = 0; i < 64; ++i) EXPECT_NEAR(first[i], -140.0f + 0.5f * (target[i] + 140.0f), 1e-3f);
  for (int i = 0; i < 30; ++i) {
    // 800 samples at 48 kHz last exactly one frame of 1/60 s, so the tap moves at the pace of real
    // playback.
    write_sine(tap, 1000, 48000, 800);
    a.spectrum_columns(tap, 48000, kAxis, 64, dt, 0);
  }
  const float loud = a.columns()[peak];
  EXPECT_GT(loud, -12.0f);
  // The tap stops: 0.15 s frozen, then at most 26 dB per second down.
  for (int i = 0; i < 9; ++i) a.spectrum_columns(tap, 48000, kAxis, 64, dt, 0);
  // The bound leaves room for nine frames of falling, 3.9 dB, so only the step after them, 26 / 60
  // = 0.43 dB, is checked closely.
  EXPECT_NEAR(a.columns()[peak], loud, 26.0f * 9 * dt + 1e-3f);
  const float before = a.columns()[peak];
  a.spectrum_columns(tap, 48000, kAxis, 64, dt, 0);
  EXPECT_NEAR(a.columns()[peak], before - 26.0f * dt, 1e-3f);
}

TEST(SpectrumAnalyzer, TiltPivotsAtOneKilohertzAndZeroColumnsStillAnalyse) {
  Tap tap(8192);
  for (int i = 0; i < 8192; ++i) tap.write((i * 7919 % 2000) / 1000.0f - 1.0f);
  SpectrumAnalyzer flat(8192), tilted(8192);
  for (int f = 0; f < 40; ++f) {
    // A new sample each frame keeps the tap moving; without it the columns would start to sink
    // before the 40 frames had brought them to their targets.
    tap.write(0.5f);
    flat.spectrum_columns(tap, 48000, kAxis, 32, 1.0f / 60, 0);
    tilted.spectrum_columns(tap, 48000, kAxis, 32, 1.0f / 60, 3);
  }
  // Of 32 columns over three decades, number 2 is centred near 34 Hz and number 30 near 14 kHz,
  // well to either side of the pivot.
  EXPECT_LT(tilted.columns()[2], flat.columns()[2]);    // below 1 kHz: lowered
  EXPECT_GT(tilted.columns()[30], flat.columns()[30]);  // above: raised

  SpectrumAnalyzer none(8192);
  EXPECT_TRUE(none.spectrum_columns(tap, 48000, kAxis, 0, 1.0f / 60, 0).empty());
  EXPECT_GT(*std::max_element(none.magnitudes().begin(), none.magnitudes().end()), -140.0f);
  EXPECT_TRUE(none.points({{0, 0}, {100, 100}}, -90, 0).empty());
}

TEST(SpectrumAnalyzer, PointsSitBetweenTheLevels) {
  SpectrumAnalyzer a(64);
  Tap tap(64);
  a.spectrum_columns(tap, 48000, kAxis, 4, 1.0f / 60, 0);  // all at the floor
  const auto pts = a.points({{0, 0}, {100, 50}}, -100, 0);
  ASSERT_EQ(pts.size(), 4u);
  EXPECT_FLOAT_EQ(pts[0].x, 12.5f);
  // The floor of -140 dB on a -100 .. 0 scale would fall at y = 70; it is held at 50 * 1.02 = 51.
  EXPECT_FLOAT_EQ(pts[0].y, 51.0f);  // below the bottom by at most 2 % of the height
}

}  // namespace
}  // namespace hm
