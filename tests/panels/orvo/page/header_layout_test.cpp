// The header's sums: compact and wide, the name box, the stepper's wrap, meters, voice dots and
// the frame-time report.
#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <vector>

#include "panels/orvo/page/frame_probe.h"
#include "panels/orvo/page/header_layout.h"

namespace hm {
namespace {

// Checks the header's arithmetic with hand-worked numbers and without drawing a frame. A panel
// rectangle goes in, flags and sizes come out, and the resulting layout is then passed on to the
// name box sum. The stepper, meter and frame-time tests stand alone. The frame-time test also
// touches the process: it sets an environment variable, captures stdout, and unsets the variable
// before its last checks.
TEST(OrvoHeaderLayout, CompactBelow780By430AndWideAbove1180) {
  EXPECT_TRUE(orvo_is_compact(779, 800));
  EXPECT_TRUE(orvo_is_compact(1280, 429));
  EXPECT_FALSE(orvo_is_compact(780, 430));
  const OrvoHeaderLayout small = orvo_header_layout({{0, 0}, {779, 800}});
  EXPECT_TRUE(small.compact);
  EXPECT_EQ(small.margin, 6.0f);
  EXPECT_EQ(small.height, 28.0f);
  EXPECT_EQ(small.cy, 20.0f);
  // The header is the panel less two margins: 1200 wide is 1180, not wide; 1201 is.
  EXPECT_FALSE(orvo_header_layout({{0, 0}, {1200, 800}}).wide);
  const OrvoHeaderLayout wide = orvo_header_layout({{0, 0}, {1201, 800}});
  EXPECT_TRUE(wide.wide);
  EXPECT_EQ(wide.mode_width, 168.0f);
  EXPECT_EQ(wide.views_width, 320.0f);
  EXPECT_EQ(wide.cy, 28.0f);

  const OrvoHeaderLayout full = orvo_header_layout({{0, 0}, {1280, 800}});
  EXPECT_FLOAT_EQ(orvo_name_box_width(full, 100.0f), 250.0f);
  EXPECT_FLOAT_EQ(orvo_name_box_width(full, 1000.0f), 120.0f);
  EXPECT_FLOAT_EQ(orvo_name_box_width(small, 100.0f), 260.0f);
  EXPECT_FLOAT_EQ(orvo_name_box_width(small, 600.0f), 90.0f);
  // NaN gives the same 120 as the crowded case above instead of passing through into the layout.
  EXPECT_FLOAT_EQ(orvo_name_box_width(full, std::nanf("")), 120.0f);
}

TEST(OrvoPresetStep, WrapsAndStartsOverForOtherPresets) {
  const std::vector<std::string_view> names = {"A", "B", "C"};
  EXPECT_EQ(orvo_preset_step(names, "A", -1), 2u);
  EXPECT_EQ(orvo_preset_step(names, "C", 1), 0u);
  EXPECT_EQ(orvo_preset_step(names, "B", 1), 2u);
  // An unlisted name has no neighbours, so both directions land on the first entry.
  EXPECT_EQ(orvo_preset_step(names, "Mine", 1), 0u);
  EXPECT_EQ(orvo_preset_step(names, "Mine", -1), 0u);
  EXPECT_FALSE(orvo_preset_step({}, "A", 1));
}

TEST(OrvoHeaderMeters, LevelsColoursPeaksAndDots) {
  EXPECT_EQ(orvo_meter_level(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(orvo_meter_level(1.0f), 1.0f);
  // A gain of 10^(-24/20), about 0.063, is -24 dB and fills half the meter; with 1.0 (0 dB) at the
  // top, this fits a scale even in decibels.
  EXPECT_NEAR(orvo_meter_level(std::pow(10.0f, -24.0f / 20.0f)), 0.5f, 1e-6);
  EXPECT_EQ(orvo_meter_colour(0.9f), rgb(0xD6E6FF));
  EXPECT_EQ(orvo_meter_colour(0.91f), rgb(0xFF8F84));
  EXPECT_EQ(orvo_meter_colour(0.5f), rgb(0x38E2C4));
  // The old peak is scaled first and the level wins if higher: 1.0 x 0.85 beats 0.2, but 0.1 x 0.9
  // = 0.09 does not. A NaN peak is replaced by the level, so it cannot stick.
  EXPECT_FLOAT_EQ(orvo_decay_peak(1.0f, 0.2f, 0.85f), 0.85f);
  EXPECT_FLOAT_EQ(orvo_decay_peak(0.1f, 0.2f, 0.9f), 0.2f);
  EXPECT_FLOAT_EQ(orvo_decay_peak(std::nanf(""), 0.3f, 0.9f), 0.3f);
  // Fractions are cut off, but 0.5 still lights one dot, and 32 stops at 16.
  EXPECT_EQ(orvo_voice_dots(32), 16);
  EXPECT_EQ(orvo_voice_dots(0.5), 1);
  EXPECT_EQ(orvo_voice_dots(8.9), 8);
}

TEST(OrvoFrameProbe, ReportsEvery240FramesWhenTheVariableIsSet) {
  std::vector<float> t(240);
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<float>(i) * 0.01f;
  // The times run from 0.00 to 2.39 ms in order, so the median is element 120 (1.20) and p95
  // element 0.95 x 240 = 228 (2.28).
  EXPECT_EQ(orvo_frame_report(t, 3, 957),
            "orvo panel: 240 frames  mean 1.195 ms  median 1.200 ms  p95 2.280 ms  max 2.390 ms  (layers built 3 "
            "reused 957)");
  setenv("QUORVANE_ORVO_TIMING", "", 1);
  FrameProbe probe;
  for (int i = 0; i < 239; ++i) EXPECT_TRUE(orvo_frame_probe(probe, 1.0f, true, 0, 0));
  EXPECT_EQ(probe.times.size(), 239u);
  testing::internal::CaptureStdout();
  // The 240th call prints and empties the list, so the next report starts from new frames.
  orvo_frame_probe(probe, 1.0f, true, 0, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("orvo panel: 240 frames", 0), 0u);
  EXPECT_TRUE(probe.times.empty());
  unsetenv("QUORVANE_ORVO_TIMING");
  FrameProbe off;
  EXPECT_FALSE(orvo_frame_probe(off, 1.0f, true, 0, 0));
  EXPECT_TRUE(off.times.empty());
}

}  // namespace
}  // namespace hm
