// The generic effect panel's layout rules and the rack devices' pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/catalog/catalog.h"
#include "panels/fx/generic_layout.h"
#include "panels/fx/color/distortion_preview.h"
#include "panels/fx/generic_pictures.h"
#include "panels/kit/filter_curve.h"

namespace hm {
namespace {

TEST(GenericLayout, Captions) {
  EXPECT_EQ(knob_caption("attack_ms"), "ATTACK");
  EXPECT_EQ(knob_caption("drive_db"), "DRIVE");
  EXPECT_EQ(knob_caption("decay_s"), "DECAY");
  EXPECT_EQ(knob_caption("low_cut"), "LOW CUT");
  EXPECT_EQ(knob_caption("shift_hz"), "SHIFT");
  EXPECT_EQ(knob_caption("x_db_ms"), "X");     // "_ms" first, then "_db"
  EXPECT_EQ(knob_caption("x_ms_db"), "X MS");  // "_ms" is not at the end when it is looked for
  EXPECT_EQ(knob_caption("gain_s_s"), "GAIN");
}

TEST(GenericLayout, OptionLabels) {
  const ParamSpec* pump = device_info("pump")->params.data();
  const auto rate = enum_option_labels(pump[0].help, pump[0].min, pump[0].max);
  ASSERT_TRUE(rate);
  ASSERT_EQ(rate->size(), 15u);
  EXPECT_EQ(rate->front(), "4 bars");
  EXPECT_EQ(rate->back(), "1/32");
  EXPECT_EQ(enum_option_labels(pump[1].help, pump[1].min, pump[1].max),
            (std::vector<std::string>{"sidechain", "hard", "swell", "reverse", "offbeat", "snib", "tremolo"}));
  // The comma inside trigger's parenthesis explains an option and does not split it.
  EXPECT_EQ(enum_option_labels(pump[5].help, pump[5].min, pump[5].max),
            (std::vector<std::string>{"tempo", "sidechain"}));
}

// The EQ's 244 rows (until its own panel lands): only the knobs and switches that fit.
TEST(GenericLayout, RowsBeyondTheWidthAreLeftOut) {
  const Rect inner{{10, 34}, {1020, 600}};
  const GenericLayout l = generic_layout(device_info("eq")->params, inner);
  EXPECT_EQ(l.column, 46.0f + 8.0f);
  EXPECT_EQ(l.knob_centres.size(), 18u);  // 1010 / 54
  for (const ImVec2& c : l.knob_centres) EXPECT_LE(c.x + l.column / 2, inner.max.x);
  for (const GenericToggle& t : l.toggles) EXPECT_LE(t.rect.max.x, inner.max.x);
  const GenericLayout wide = generic_layout(device_info("eq")->params, Rect{{0, 0}, {1000, 2000}});
  ASSERT_FALSE(wide.toggles.empty());  // tall enough for every enum row and the switches
  EXPECT_EQ(wide.toggles.size(), 9u);  // (1000 - 78) / 96
  for (const GenericToggle& t : wide.toggles) EXPECT_LE(t.rect.max.x, 1000.0f);
}

TEST(GenericLayout, PumpRows) {
  const Rect inner{{10, 34}, {1020, 600}};
  const GenericLayout l = generic_layout(device_info("pump")->params, inner);
  EXPECT_EQ(l.knob_size, 46.0f);  // wider than 700
  ASSERT_EQ(l.knob_centres.size(), 3u);  // depth, smooth, mix
  EXPECT_EQ(l.column, 116.0f);          // min(1010 / 3, 70 + 46)
  EXPECT_FLOAT_EQ(l.knob_centres[0].x, 68.0f);
  EXPECT_FLOAT_EQ(l.knob_centres[0].y, 34.0f + 42.0f + 23.0f);
  ASSERT_EQ(l.enums.size(), 3u);
  EXPECT_EQ(l.enums[0].y, 34.0f + 42.0f + 46.0f + 44.0f);
  EXPECT_TRUE(l.enums[0].segments);
  EXPECT_FLOAT_EQ(l.enums[0].control.max.x, 10.0f + 78.0f + std::min(1010.0f - 80.0f, 86.0f * 15.0f));
  EXPECT_TRUE(l.enums[1].segments);
  EXPECT_TRUE(l.enums[2].segments);  // trigger: tempo, sidechain
  EXPECT_EQ(l.enums[2].control.max.x, 10.0f + 78.0f + 2 * 86.0f);
  EXPECT_EQ(l.rows_end, l.enums[0].y + 3 * 28.0f);
  EXPECT_TRUE(l.toggles.empty());  // pump has no switches
  ASSERT_TRUE(l.well);
  EXPECT_EQ(l.well->min.y, l.rows_end + 34.0f);
}

TEST(GenericLayout, ShortPanelsStopTheRowsAndDropTheWell) {
  const auto& params = device_info("shimmer")->params;  // one enum (pitch), one switch (freeze)
  const float k = 32.0f, first = 42.0f + k + 44.0f;
  // Room for no enum row: the toggles and well start where the rows stopped.
  GenericLayout l = generic_layout(params, {{0, 0}, {600, first + 21.0f}});
  EXPECT_TRUE(l.enums.empty());
  EXPECT_EQ(l.rows_end, first);
  EXPECT_TRUE(l.toggles.empty());
  EXPECT_FALSE(l.well);
  // One row and the toggle row fit; exactly 70 px below the toggles: no well.
  l = generic_layout(params, {{0, 0}, {600, first + 28.0f + 34.0f + 70.0f}});
  ASSERT_EQ(l.enums.size(), 1u);
  ASSERT_EQ(l.toggles.size(), 1u);
  EXPECT_EQ(l.toggles[0].spec->name, "freeze");
  EXPECT_EQ(l.toggles[0].rect.min.y, first + 28.0f);
  EXPECT_FALSE(l.well);
  l = generic_layout(params, {{0, 0}, {600, first + 28.0f + 34.0f + 70.5f}});
  EXPECT_TRUE(l.well);
}

// An enum whose help text gives no one label per value gets a numeric field.
TEST(GenericLayout, UnreadableOptionsGetAField) {
  static constexpr ParamSpec kRows[] = {
      {"mode", "enum", "0 live: no latency, for tracking. 1 mix: look-ahead", 0, 1, 0},
      {"shape", "enum", "0 sine, 1 saw", 0, 1, 0},
  };
  const GenericLayout l = generic_layout(kRows, {{10, 34}, {1020, 600}});
  ASSERT_EQ(l.enums.size(), 2u);
  EXPECT_FALSE(l.enums[0].segments);
  EXPECT_TRUE(l.enums[0].labels.empty());
  EXPECT_EQ(l.enums[0].control.max.x, 10.0f + 148.0f);
  EXPECT_TRUE(l.enums[1].segments);
  EXPECT_EQ(l.enums[1].labels, (std::vector<std::string>{"sine", "saw"}));
}

TEST(GenericLayout, OneKnobSitsInAColumnAtTheLeft) {
  static constexpr ParamSpec kOne[] = {{"amount", "", "", 0, 1, 0.5}};
  const GenericLayout l = generic_layout(kOne, {{100, 0}, {900, 400}});
  EXPECT_EQ(l.column, 70.0f + 46.0f);
  EXPECT_FLOAT_EQ(l.knob_centres[0].x, 100.0f + 58.0f);
}

TEST(GenericPictures, GaterSteps) {
  // rate 13 (1/16): sixteen cycles, one step each, per bar.
  EXPECT_DOUBLE_EQ(rack_cycles_per_bar(13), 16.0);
  const std::string gallop = "1011101110111011";
  for (int s = 0; s < 16; ++s) {
    const double open = gallop[s] == '1' ? 1.0 : 0.25;
    EXPECT_EQ(gater_level(3, 0.75, s + 0.1), open) << s;
    EXPECT_EQ(gater_level(3, 0.75, s + 0.79), open) << s;
    EXPECT_EQ(gater_level(3, 0.75, s + 0.81), 0.25) << s;  // steps are open for their first 80 %
  }
  EXPECT_EQ(gater_level(99, 1.0, 1.5), gater_level(7, 1.0, 1.5));
}

TEST(GenericPictures, PumpShapes) {
  EXPECT_DOUBLE_EQ(rack_cycles_per_bar(0), 0.25);  // 0 counts as 1: four bars per cycle
  EXPECT_DOUBLE_EQ(rack_cycles_per_bar(15), 32.0);
  // Shape 9 is the tremolo: full at the cycle's start, ducked half-way.
  EXPECT_NEAR(pump_level(9, 1.0, 0.0), 1.0, 1e-12);
  EXPECT_NEAR(pump_level(9, 1.0, 0.5), 0.0, 1e-12);
  EXPECT_NEAR(pump_level(0, 0.8, 0.0), 0.2, 1e-12);  // sidechain duck on the beat
  EXPECT_NEAR(pump_level(0, 0.8, 0.7), 1.0, 1e-12);
  EXPECT_NEAR(pump_level(5, 1.0, 0.4), 1.0, 1e-12);
  EXPECT_NEAR(pump_level(5, 1.0, 0.6), 0.0, 1e-12);
  const Rect p{{0, 0}, {600, 100}};
  const auto curve = rack_level_curve(pump_level, 1.0, 6, 0, p);
  ASSERT_EQ(curve.size(), 601u);
  EXPECT_FLOAT_EQ(curve.front().y, 0.0f);
  // A quarter of the four-bar cycle: the tremolo falls to half way at the right edge.
  EXPECT_NEAR(curve.back().y, 50.0f, 0.1f);
}

TEST(GenericPictures, ShifterShimmerAndSquash) {
  EXPECT_EQ(shifted_partials(200.0, 300.0, false), (std::vector<double>{500.0}));
  EXPECT_EQ(shifted_partials(200.0, 300.0, true), (std::vector<double>{500.0}));  // -100 Hz is dropped
  EXPECT_EQ(shifted_partials(1000.0, 200.0, true), (std::vector<double>{1200.0, 800.0}));
  EXPECT_TRUE(shifted_partials(2000.0, 400.0, false).empty());  // 2400 itself is outside

  EXPECT_DOUBLE_EQ(shimmer_tail_db(3.0, 6.0, false), -30.0);
  EXPECT_DOUBLE_EQ(shimmer_tail_db(3.0, 6.0, true), 0.0);
  EXPECT_NEAR(shimmer_halo_db(0.0, 6.0, 1.0), -14.0, 1e-12);

  EXPECT_DOUBLE_EQ(ott_gain_db(1.0, -50.0), 9.6);   // quiet detail lifted
  EXPECT_DOUBLE_EQ(ott_gain_db(1.0, -6.0), -7.5);   // peaks squeezed
  EXPECT_DOUBLE_EQ(ott_gain_db(1.0, -80.0), 0.0);   // silence stays
  EXPECT_DOUBLE_EQ(ott_gain_db(0.5, -20.0), 0.0);
}

TEST(GenericPictures, DistortionCurveMixesTheShapeWithTheDryInput) {
  for (double x : {-1.0, -0.3, 0.0, 0.5, 1.0}) {
    EXPECT_DOUBLE_EQ(distortion_picture_y(0, x, 24.0, 0.0), x);  // dry: the identity
    EXPECT_FLOAT_EQ(static_cast<float>(distortion_picture_y(0, x, 24.0, 1.0)),
                    distortion_curve_preview(0, static_cast<float>(x), 24.0f));
  }
  // Half wet lies halfway between the identity and the shaped curve.
  const double shaped = distortion_curve_preview(0, 0.8f, 24.0f);
  EXPECT_NEAR(distortion_picture_y(0, 0.8, 24.0, 0.5), 0.5 * shaped + 0.4, 1e-7);
}

TEST(GenericPictures, AutowahDrawsTheRackFilterAtItsCutoff) {
  EXPECT_EQ(autowah_picture_setting(0.0, 500.0, 0.3).kind, 4u);  // band-pass
  EXPECT_EQ(autowah_picture_setting(0.5, 500.0, 0.3).kind, 4u);
  EXPECT_EQ(autowah_picture_setting(1.0, 500.0, 0.3).kind, 0u);  // low-pass
  // A band-pass at 1 kHz peaks at 0 dB, which sits at 36 / 60 of the plot's height.
  const Rect p{{0.0f, 0.0f}, {600.0f, 120.0f}};
  const auto pts = filter_curve_points_fixed(FreqAxis{p, 16.0, 24000.0}, autowah_picture_setting(0.0, 1000.0, 0.0), p);
  ASSERT_EQ(pts.size(), 141u);
  float top = p.max.y;
  for (const auto& pt : pts) top = std::min(top, pt.y);
  EXPECT_NEAR(top, 120.0f - 120.0f * 36.0f / 60.0f, 0.5f);
}

}  // namespace
}  // namespace hm
