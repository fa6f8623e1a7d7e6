// The EQ panel's geometry and pure helpers, with worked values.
#include "panels/fx/eq/eq_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace hm {
namespace {

TEST(EqLayout, WidthClassesAndTheAxesOfA1040By618Panel) {
  const EqLayout l = eq_layout({{0, 0}, {1040, 618}}, 12.0f);
  EXPECT_TRUE(l.wide);
  EXPECT_FLOAT_EQ(l.top, 12.0f);
  // The 12-point padding puts the strip's bottom at 618 - 12 = 606. The strip is 52 high when
  // wide, and the graph ends 8 above it, at 546.
  EXPECT_FLOAT_EQ(l.strip.min.y, 554.0f);
  EXPECT_FLOAT_EQ(l.strip.max.y, 606.0f);
  EXPECT_FLOAT_EQ(l.graph.min.x, 12.0f);
  EXPECT_FLOAT_EQ(l.graph.max.x, 1028.0f);
  EXPECT_FLOAT_EQ(l.graph.min.y, 41.0f);
  EXPECT_FLOAT_EQ(l.graph.max.y, 546.0f);
  // +range at top + 14, -range at bottom - 20, and back.
  EXPECT_FLOAT_EQ(l.y_of(12.0), 55.0f);
  EXPECT_FLOAT_EQ(l.y_of(-12.0), 526.0f);
  // The 24 dB span covers 526 - 55 = 471 points, 19.625 per dB, so 0 dB falls halfway at 290.5.
  EXPECT_FLOAT_EQ(l.y_of(0.0), 290.5f);
  EXPECT_NEAR(l.db_at(l.y_of(-7.3)), -7.3, 1e-5);
  // 16 Hz at the left edge, 24 kHz at the right, logarithmic between.
  EXPECT_FLOAT_EQ(l.x_of(16.0), 12.0f);
  EXPECT_FLOAT_EQ(l.x_of(24000.0), 1028.0f);
  // 62.5 is 1000 / 16 and 1500 is 24000 / 16, so 1 kHz lies about 57 % of the way across, near x =
  // 586.5.
  EXPECT_NEAR(l.x_of(1000.0), 12.0 + 1016.0 * std::log(62.5) / std::log(1500.0), 1e-3);
  EXPECT_FLOAT_EQ(l.x_of(0.0), l.x_of(1.0));  // below 1 Hz counts as 1
  EXPECT_NEAR(l.hz_at(l.x_of(440.0)), 440.0, 1e-3);
  EXPECT_NEAR(l.hz_at(12.0f), 16.0, 1e-9);

  // One point under the 780 threshold is already narrow, which trades padding for a taller strip,
  // 88 points instead of 52.
  const EqLayout narrow = eq_layout({{0, 0}, {779, 618}}, 6.0f);
  EXPECT_FALSE(narrow.wide);
  EXPECT_FLOAT_EQ(narrow.pad, 8.0f);
  EXPECT_FLOAT_EQ(narrow.strip.height(), 88.0f);
  EXPECT_FLOAT_EQ(narrow.y_of(6.0), narrow.graph.min.y + 14.0f);
  EXPECT_TRUE(eq_layout({{0, 0}, {780, 618}}, 6.0f).wide);
}

TEST(EqLayout, HandlesStayInsideTheRangeAndCutsSitOnTheZeroLine) {
  const EqLayout l = eq_layout({{0, 0}, {1040, 618}}, 12.0f);
  EqBandParams bell;
  bell.freq = 1000;
  bell.gain = 20;
  bell.dyn_range = -30;
  EXPECT_FLOAT_EQ(eq_handle_point(l, bell, 1.0).y, 55.0f);
  // The range is added to the unclamped gain: 20 - 30 = -10 dB. Clamping the gain to 12 first
  // would give -18 and pin this handle to the bottom at -12.
  EXPECT_FLOAT_EQ(eq_range_handle_point(l, bell, 1.0).y, l.y_of(-10.0));
  EXPECT_FLOAT_EQ(eq_handle_point(l, bell, 0.0).y, l.centre);  // scale 0 flattens every band
  // The copy keeps its gain of 20, so only the type can bring the handle back to the centre line.
  EqBandParams cut = bell;
  cut.type = kEqLowCut;
  EXPECT_FLOAT_EQ(eq_handle_point(l, cut, 1.0).y, l.centre);
}

TEST(EqHitTest, TheSelectedBandCountsNearerAndTiesGoToTheLowerBand) {
  const EqLayout l = eq_layout({{0, 0}, {1040, 618}}, 12.0f);
  std::array<EqBandParams, kEqBands> bands{};
  for (auto& b : bands) b.on = true;
  bands[3].freq = bands[5].freq = 1000;
  bands[3].gain = 0;
  bands[5].gain = 0;
  const ImVec2 h = eq_handle_point(l, bands[3], 1.0);
  // Two handles on the same spot 5 points away: the lower band wins unless the other is selected.
  const ImVec2 p{h.x, h.y - 5.0f};
  // Default bands also sit at 1 kHz and 0 dB, so band 0 would win the tie if it stayed on.
  for (auto& b : bands)
    if (&b != &bands[3] && &b != &bands[5]) b.on = false;
  EXPECT_EQ(hit_eq_band_handle(bands, l, 1.0, std::nullopt, p), 3u);
  // Selection takes 2 points off the distance, so band 5 counts as 3 away against 5 for band 3.
  EXPECT_EQ(hit_eq_band_handle(bands, l, 1.0, 5, p), 5u);
  // The reach is exclusive: a distance of exactly 12 misses when the band is not selected.
  EXPECT_FALSE(hit_eq_band_handle(bands, l, 1.0, std::nullopt, {h.x, h.y - 12.0f}));
  EXPECT_EQ(hit_eq_band_handle(bands, l, 1.0, 3, {h.x, h.y - 13.0f}), 3u);  // 13 - 2 < 12
  bands[3].on = bands[5].on = false;
  EXPECT_FALSE(hit_eq_band_handle(bands, l, 1.0, 3, h));  // bands that are off have no handle
}

TEST(EqNoteLabel, NamesOctavesAndCents) {
  // Cents are measured from the nearest semitone, and a deviation that rounds to zero is left out,
  // as for 261.6. The note name is held to C-1 through G9 while the cents still come from the
  // unheld note: 30000 Hz is about note 142.10, which reads G9 +10c.
  const std::pair<double, const char*> cases[] = {
      {440, "A4"},        {445, "A4 +20c"},    {261.6, "C4"},    {1, "C-1 -38c"}, {30000, "G9 +10c"},
      {27.5, "A0"},       {466.16, "A#4"},     {100, "G2 +35c"}, {0, ""},         {-5, ""},
      {std::numeric_limits<double>::quiet_NaN(), ""},
  };
  for (const auto& [hz, text] : cases) EXPECT_EQ(hz_to_note_label(hz), text) << hz;
}

TEST(EqTexts, ReadoutBubbleByType) {
  EqBandParams b;
  b.freq = 1000;
  b.gain = 3;
  b.q = 1;
  EXPECT_EQ(eq_bubble_text(b), "1.00 kHz  B5 +21c   +3.0 dB   Q 1.00");
  // The gain of 3 stays set from here on, which shows that the type picks the fields: a cut puts
  // its slope where a bell has its gain, and a notch shows neither.
  b.type = kEqHighCut;
  b.slope = 48;
  b.freq = 12000;
  b.q = 0.7071;
  EXPECT_EQ(eq_bubble_text(b), "12.0 kHz  F#9 +23c   48 dB/oct   Q 0.71");
  b.type = kEqNotch;
  b.freq = 63;
  b.q = 4;
  EXPECT_EQ(eq_bubble_text(b), "63.0 Hz  B1 +35c   Q 4.00");
}

TEST(EqHelpers, AddedTypesWheelGridSoloAndSlopes) {
  const std::pair<double, std::uint8_t> types[] = {
      {20, kEqLowCut}, {60, kEqLowShelf}, {1000, kEqBell}, {12000, kEqHighShelf}, {18000, kEqHighCut}};
  for (const auto& [hz, type] : types) EXPECT_EQ(eq_added_type(hz), type) << hz;

  EXPECT_DOUBLE_EQ(eq_wheel_q(1.0, 1), 1.01);
  EXPECT_DOUBLE_EQ(eq_wheel_q(1.0, -1), 0.99);
  // Q is held to 0.05 through 40, however many wheel steps arrive at once.
  EXPECT_DOUBLE_EQ(eq_wheel_q(39.9, 100), 40.0);
  EXPECT_DOUBLE_EQ(eq_wheel_q(0.05, -100), 0.05);

  // A range between listed ones can take the lower one's step, as 6.5 does with 6, while 4 and 1
  // fall through to 10.
  const std::pair<double, double> steps[] = {{3, 1}, {6, 2}, {12, 3}, {30, 10}, {24, 10}, {6.5, 2}, {4, 10}, {1, 10}};
  for (const auto& [range, step] : steps) EXPECT_EQ(eq_gain_grid_step(range), step) << range;

  // The number is one-based with 0 for no solo, and halves round up, so 2.5 means the third band.
  EXPECT_EQ(eq_solo_number(2.5), 3u);
  EXPECT_EQ(eq_solo_number(-1), 0u);
  // NaN has to be caught before the conversion, since casting it to an integer is undefined.
  EXPECT_EQ(eq_solo_number(std::numeric_limits<double>::quiet_NaN()), 0u);

  // The result is an index into the slope choices, not a slope in dB.
  EXPECT_EQ(eq_slope_entry(48), 5u);
  EXPECT_EQ(eq_slope_entry(13), 1u);  // none matches: 12 dB/oct
}

}  // namespace
}  // namespace hm
