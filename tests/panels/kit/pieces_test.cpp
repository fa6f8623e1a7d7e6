// The kit's drawing pieces: knob texts, curves, keys, marks, layouts, meters and traces.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include <vector>

#include "panels/kit/cards.h"
#include "panels/kit/curves.h"
#include "panels/kit/knob_texts.h"
#include "panels/kit/meters.h"
#include "panels/kit/traces.h"

namespace hm {
namespace {

// A std::function holds both the plain formatters and the lambdas that narrow to float first. The
// text is only a view, so it must point at a literal or something else that outlives the table.
struct FormatCase {
  std::function<std::string(double)> format;
  double value;
  std::string_view text;
};

TEST(KnobTexts, Rules) {
  // The repeat counts agree with ln(0.001) / ln(feedback), the passes until the echo is 60 dB
  // down: 0.5 gives 9.97, shown as 10, and 0.9 gives 65.6, shown as 66. 0.999 would give about
  // 6900 and stops at 99, while 0 and NaN read as 1. Ties don't round alike everywhere: fmt_whole
  // takes 2.5 to 3, away from zero, but format_seconds takes 12.5 to 12.
  const FormatCase cases[] = {
      {fmt_percent, 0.25, "25 %"},
      {fmt_signed_percent, 0.3, "+30 %"},
      {fmt_signed_percent, -0.3, "-30 %"},
      {fmt_signed_percent, 0.0, "+0 %"},
      {fmt_feedback_repeats, 0.5, "50 % \xC2\xB7 10 rep."},
      {fmt_feedback_repeats, 0.0, "0 % \xC2\xB7 1 rep."},
      {fmt_feedback_repeats, 0.999, "100 % \xC2\xB7 99 rep."},
      {fmt_feedback_repeats, 0.9, "90 % \xC2\xB7 66 rep."},
      {fmt_feedback_repeats, std::nan(""), "NaN % \xC2\xB7 1 rep."},
      {fmt_feel, 0.4, "straight"},
      {fmt_feel, -12.0, "-12 %"},
      {fmt_feel, 20.0, "+20 %"},
      {fmt_width_as_is, 1.004, "as is"},
      {fmt_width_as_is, 0.004, "mono"},
      {fmt_width_as_is, 1.5, "150 %"},
      {fmt_mono_percent, 0.0, "mono"},
      {fmt_mono_percent, 0.8, "80 %"},
      {fmt_early_tail, 0.01, "tail only"},
      {fmt_early_tail, 0.99, "early only"},
      {fmt_early_tail, 0.5, "50 %"},
      {fmt_ms_auto, 250.0, "250 ms"},
      {fmt_ms_auto, 12.34, "12.3 ms"},
      {fmt_ms_auto, 1.234, "1.23 ms"},
      {fmt_ms_1, 3.0, "3.0 ms"},
      {[](double x) { return fmt_ms_or_zero(static_cast<float>(x)); }, 0.00005, "0"},
      {[](double x) { return fmt_ms_or_zero(static_cast<float>(x)); }, 2.25, "2.2 ms"},
      {fmt_hz_2, 0.5, "0.50 Hz"},
      {fmt_rate_hz, 0.5, "0.50 Hz"},
      {fmt_rate_hz, 4.0, "4.0 Hz"},
      {fmt_hz, 1500.0, "1.50 kHz"},
      {fmt_whole, 2.5, "3"},
      {fmt_whole, -2.5, "-3"},
      {fmt_degrees, 90.0, "90\xC2\xB0"},
      {fmt_mono_below, 19.0, "off"},
      {fmt_mono_below, 120.0, "120 Hz"},
      {fmt_tilt, -0.5, "dark 50"},
      {fmt_tilt, 0.25, "thin 25"},
      {fmt_tilt, 0.01, "flat"},
      {fmt_bits, 12.0, "12 bit"},
      {format_seconds, 2.345, "2.3 s"},
      {format_seconds, 12.5, "12 s"},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(c.format(c.value), c.text) << c.value;
}

// With no bands there is nothing to sum, so the result must be exactly 0 dB, not merely close to
// it.
TEST(Curves, ResponseWithoutBandsIsFlat) {
  const Rect axis{{0, 0}, {200, 100}};
  const float xs[] = {0.0f, 50.0f, 200.0f};
  for (float v : response_curve_db({}, 48000.0f, {axis, 20.0, 20000.0}, xs)) EXPECT_EQ(v, 0.0f);
}

TEST(Curves, ResponseFollowsTheBands) {
  const Rect axis{{10, 0}, {310, 100}};
  // Both bands sit on the same frequency because their responses add in decibels: 6 + 3 = 9 at 1
  // kHz, and next to nothing at 20 Hz, far below them.
  const ResponseBand bands[] = {{1000.0f, 1.0f, 2, 6.0f}, {1000.0f, 1.0f, 2, 3.0f}};
  // x of 1 kHz on 20 Hz .. 20 kHz: a third... log(50)/log(1000) of the width.
  const float x_1k = 10.0f + 300.0f * static_cast<float>(std::log(50.0) / std::log(1000.0));
  const float xs[] = {10.0f, x_1k};
  const auto db = response_curve_db(bands, 48000.0f, {axis, 20.0, 20000.0}, xs);
  EXPECT_NEAR(db[0], 0.0f, 0.05f);
  EXPECT_NEAR(db[1], 9.0f, 0.01f);
}

// The limit is 0.49 of the sample rate, 23520 Hz here. The right edge of the second axis stands
// for 40 kHz, past half the sample rate, where a digital filter's response would mirror back up;
// holding the frequency keeps the curve at its 23520 Hz level instead.
TEST(Curves, ResponseAboveTheLimitIsTakenAtTheLimit) {
  const ResponseBand low_pass[] = {{8000.0f, 0.707f, 0, 0.0f}};
  const Rect axis{{0, 0}, {100, 100}};
  const float right[] = {100.0f};
  const float at_limit = response_curve_db(low_pass, 48000.0f, {axis, 20.0, 0.49 * 48000.0}, right)[0];
  const float beyond = response_curve_db(low_pass, 48000.0f, {axis, 20.0, 40000.0}, right)[0];
  EXPECT_NEAR(beyond, at_limit, 1e-4f);
  EXPECT_LT(at_limit, -20.0f);
}

TEST(Curves, CacheKeyChangesWithEveryInput) {
  const double values[] = {1.0, 2.0};
  const Rect r{{0, 0}, {100, 50}};
  const std::uint64_t key = cache_key_params(values, r, 64);
  EXPECT_EQ(key, cache_key_params(values, r, 64));
  // The change is small enough to vanish in a float, where 2.0000001 rounds to 2, so this also
  // proves that the key is built from the full doubles.
  const double other[] = {1.0, 2.0000001};
  EXPECT_NE(key, cache_key_params(other, r, 64));
  EXPECT_NE(key, cache_key_params(values, {{0, 0}, {100, 51}}, 64));
  EXPECT_NE(key, cache_key_params(values, r, 65));
  // -0 and +0 differ in their bytes, so they key differently.
  const double zero[] = {0.0}, minus_zero[] = {-0.0};
  EXPECT_NE(cache_key_params(zero, r, 1), cache_key_params(minus_zero, r, 1));
}

TEST(Curves, DelayMarks) {
  const NoteRow rows[] = {{0, "Free"}, {0.25, "1/16"}, {0.5, "1/8"}, {1, "1/4"}, {2, "1/2"}, {4, "Bar"}};
  // Each note length gives three marks: itself, two thirds of it (triplet) and one and a half
  // times it (dotted). 0.25 gives 1/6, 0.25 and 0.375. The free row of length 0 gives none, and
  // the dotted bar, 6, lies past the limit of 4, which leaves 14 marks from five lengths.
  const std::vector<double> expected = {1.0 / 6, 0.25, 1.0 / 3, 0.375, 0.5, 2.0 / 3, 0.75,
                                        1.0,     4.0 / 3, 1.5,   2.0,     8.0 / 3, 3.0,  4.0};
  const auto marks = unique_sorted_marks(rows, 4.0);
  ASSERT_EQ(marks.size(), expected.size());
  for (std::size_t i = 0; i < marks.size(); ++i) EXPECT_NEAR(marks[i], expected[i], 1e-12) << i;
}

// A value already on a step stays there, as 3.0 does. Results are held to 0.5 .. 120, and NaN
// takes the upper end, so an axis built on the result has a finite, positive length.
TEST(Curves, NiceTimeCeiling) {
  EXPECT_EQ(nice_time_ceiling(2.6f), 3.0f);
  EXPECT_EQ(nice_time_ceiling(3.0f), 3.0f);
  EXPECT_EQ(nice_time_ceiling(-1.0f), 0.5f);
  EXPECT_EQ(nice_time_ceiling(100.5f), 120.0f);
  EXPECT_EQ(nice_time_ceiling(500.0f), 120.0f);
  EXPECT_EQ(nice_time_ceiling(std::numeric_limits<float>::quiet_NaN()), 120.0f);
}

TEST(Curves, ScopePoints) {
  const float samples[] = {0.0f, 1.0f, -4.0f};
  // The samples are numbers 2, 3 and 4 of a trace of 5, so x starts at 2/4 of the width, 20, and
  // ends at the right edge. With a range of 2, a sample of 1 rises half of the upper half, from 50
  // to 25, and -4 is held at the bottom edge.
  const auto pts = scope_points(samples, 2, 5, 2.0f, {{0, 0}, {40, 100}});
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_FLOAT_EQ(pts[0].x, 20.0f);
  EXPECT_FLOAT_EQ(pts[0].y, 50.0f);
  EXPECT_FLOAT_EQ(pts[1].y, 25.0f);
  EXPECT_FLOAT_EQ(pts[2].x, 40.0f);
  EXPECT_FLOAT_EQ(pts[2].y, 100.0f);
}

TEST(Curves, ModulationShapes) {
  // The sweep reaches 2.5 octaves either side of 1000, from about 177 to 5657. Channel 1 runs 0.25
  // of a turn ahead, so phase 0.25 puts it at 0.5, the top of the swing.
  const PhaserShape ph{1000.0, 1.0, 0.25};
  EXPECT_NEAR(phaser_lfo_shape(0.0, 0, ph), 1000.0 / std::pow(2.0, 2.5), 1e-9);
  EXPECT_NEAR(phaser_lfo_shape(0.25, 1, ph), 1000.0 * std::pow(2.0, 2.5), 1e-9);

  // With the flag set the sweep passes through zero to a negative end, -1 at phase 0 and +1 half a
  // turn later, each being 0.5 of 2.
  EXPECT_NEAR(flanger_sweep_shape(0.5, 0, {2.0, 0.5, 0.0, true}), 1.0, 1e-12);
  EXPECT_NEAR(flanger_sweep_shape(0.0, 0, {2.0, 0.5, 0.0, true}), -1.0, 1e-12);
  EXPECT_NEAR(flanger_sweep_shape(0.5, 0, {2.0, 0.5, 0.0, false}), 1.0, 1e-12);
  EXPECT_NEAR(flanger_sweep_shape(0.5, 0, {0.01, 1.0, 0.0, false}), 0.02, 1e-12);

  // Shape 2 is in its low half at 0.75, where a depth of 0.5 leaves a gain of 1 - 0.5, and in its
  // high half at 0.25, where even full depth leaves 1. At phase 0, shapes 0 and 1 are at their
  // lowest while shape 3 is at its highest.
  const auto square_low = tremolo_gain_shape(0.75, 0, {2, 0.5, 1.0, 0.0});
  EXPECT_NEAR(square_low.first, 0.5, 1e-12);
  EXPECT_NEAR(square_low.second, 0.5, 1e-12);
  EXPECT_NEAR(tremolo_gain_shape(0.25, 0, {2, 1.0, 1.0, 0.0}).first, 1.0, 1e-12);
  EXPECT_NEAR(tremolo_gain_shape(0.0, 0, {0, 1.0, 1.0, 0.0}).first, 0.0, 1e-12);
  EXPECT_NEAR(tremolo_gain_shape(0.0, 0, {3, 1.0, 0.5, 0.0}).first, 1.0, 1e-12);
  EXPECT_NEAR(tremolo_gain_shape(0.0, 0, {1, 1.0, 1.0, 0.0}).first, 0.0, 1e-12);
}

// The switch takes in 780 itself, which is why the narrow case stops just half a point short of
// it.
TEST(Cards, ModLayoutSwitchesAt780) {
  const ModFxLayout narrow = mod_fx_geometry({{0, 0}, {779.5f, 400}});
  const ModFxLayout wide = mod_fx_geometry({{0, 0}, {780, 400}});
  EXPECT_FALSE(narrow.wide);
  EXPECT_EQ(narrow.knob_size, 23.0f);
  EXPECT_EQ(narrow.rate_extra, 34.0f);
  EXPECT_TRUE(wide.wide);
  EXPECT_EQ(wide.knob_size, 34.0f);
  // Wide: card top y0 = 388 - 90 - 67 - 12 = 219.
  Rect card;
  mod_fx_geometry({{0, 0}, {780, 400}}, &card);
  EXPECT_EQ(card.min.y, 219.0f);
  EXPECT_EQ(wide.display.max.y, 211.0f);
  // From the card's top at 219 the rows stack downwards: 6 of padding, the 90 high rate row, a gap
  // of 4, the 67 high knob row and 2 left over before 388. The display ends 8 above the card.
  EXPECT_EQ(wide.rate_row.min.y, 225.0f);
  EXPECT_EQ(wide.rate_row.max.y, 315.0f);
  EXPECT_EQ(wide.knob_row.min.y, 319.0f);
  EXPECT_EQ(wide.knob_row.max.y, 386.0f);
  EXPECT_EQ(wide.display.min.x, 12.0f);
}

TEST(Cards, ReadoutFontSize) {
  // Height sets the size at 0.42 of it, so 30 gives 12.6, and 100 would give 42 but stops at 19.
  // The 60x60 box would also reach 19 by its height; its narrow width and longer text bring it
  // down to 9.5.
  EXPECT_FLOAT_EQ(readout_font_size({{0, 0}, {200, 30}}, "-1.2"), 12.6f);
  EXPECT_FLOAT_EQ(readout_font_size({{0, 0}, {60, 60}}, "-12.5 LU"), 9.5f);
  EXPECT_FLOAT_EQ(readout_font_size({{0, 0}, {400, 100}}, "0"), 19.0f);
}

TEST(Meters, GainReductionMeterText) {
  EXPECT_EQ(gain_reduction_text(0.04f), "0.0");
  EXPECT_EQ(gain_reduction_text(3.24f), "-3.2");
  // The fill keeps 1 point clear at both ends, leaving 100 of the 102 to move in. It hangs from
  // the top: 12 of 24 dB covers 50 and ends at 51, and 99 dB stops at 101.
  const Rect bar{{0, 0}, {14, 102}};
  EXPECT_FALSE(level_bar_fill(bar, 0.04f, 24.0f));
  const auto half = level_bar_fill(bar, 12.0f, 24.0f);
  ASSERT_TRUE(half);
  EXPECT_FLOAT_EQ(half->min.y, 1.0f);
  EXPECT_FLOAT_EQ(half->max.y, 51.0f);
  EXPECT_FLOAT_EQ(level_bar_fill(bar, 99.0f, 24.0f)->max.y, 101.0f);
  // Ticks on the fill's scale, each on a pixel row's middle: 3, 6, 9 of 12; 6, 12, 18 of 24.
  EXPECT_EQ(level_bar_ticks(bar, 12.0f), (std::vector<float>{26.5f, 51.5f, 76.5f}));
  EXPECT_EQ(level_bar_ticks(bar, 24.0f), (std::vector<float>{26.5f, 51.5f, 76.5f}));
  EXPECT_EQ(level_bar_ticks(bar, 18.0f).size(), 5u);  // 3 .. 15
  // On a bar off the pixel grid the ticks still land on half pixels: the inside runs from 27.3 for
  // 36, so 3 of 12 dB falls at 36.3 and is moved to 36.5.
  EXPECT_EQ(level_bar_ticks({{0, 26.3f}, {8, 64.3f}}, 12.0f), (std::vector<float>{36.5f, 45.5f, 54.5f}));
}

TEST(Traces, LevelsRiseFromTheFloorAndReductionsHangFromTheTop) {
  // The view is 66 high for 66 dB, so one point is one decibel and the expected y values can be
  // read as dB below +6.
  const TraceView view{nullptr, {{0, 0}, {100, 66}}, 4, -60.0f, 6.0f};
  // Zeros (a tap not yet full) lie on the bottom edge; 0 dB lies 6/66 of the height down.
  const std::vector<float> levels{0.0f, 1.0f, 10.0f, 0.001f};
  const auto lp = level_trace_points(view, levels);
  EXPECT_EQ(lp[0].y, 66.0f);
  EXPECT_FLOAT_EQ(lp[1].y, 6.0f);
  EXPECT_EQ(lp[2].y, 0.0f);  // above the top: clamped
  EXPECT_NEAR(lp[3].y, 66.0f, 1e-3);  // -60 dB: the floor
  EXPECT_FLOAT_EQ(lp[3].x, 100.0f);
  const std::vector<float> gr{0.0f, 6.0f, -3.0f, 100.0f};
  const auto rp = reduction_trace_points(view, gr);
  EXPECT_EQ(rp[0].y, 0.0f);
  EXPECT_FLOAT_EQ(rp[1].y, 6.0f);
  EXPECT_EQ(rp[2].y, 0.0f);   // negative reads as 0
  EXPECT_EQ(rp[3].y, 66.0f);  // never below the bottom edge
  // A line amount below 1/255 draws nothing; a full amount is opaque.
  EXPECT_EQ(trace_alpha(0.9f / 255.0f), 0.0f);
  EXPECT_EQ(trace_alpha(1.0f), 255.0f);
  // 0.3 * 255 is 76.5; the fraction is dropped, not rounded.
  EXPECT_EQ(trace_alpha(0.3f), 76.0f);
}

// The result isn't held to the scale: 34 lies above its top of 0 and -43 below its bottom of -36,
// so a caller that needs a value in range must clamp it.
TEST(Traces, ScaleDragMovesByTheScaleAndAQuarterWithShift) {
  // A 0 .. -54 dB scale dragged up by its whole height: +54 dB, 13.5 with Shift.
  EXPECT_DOUBLE_EQ(scale_drag_value(-20.0, -200.0f, false, 200.0f, 0.0, -54.0), 34.0);
  EXPECT_DOUBLE_EQ(scale_drag_value(-20.0, -200.0f, true, 200.0f, 0.0, -54.0), -6.5);
  EXPECT_DOUBLE_EQ(scale_drag_value(-1.0, 42.0f, false, 42.0f, 6.0, -36.0), -43.0);
}

}  // namespace
}  // namespace hm
