// The pure pictures and texts of Calmyr's editor: value texts, the wave mix, the drag laws, the
// ladder model behind the filter graph with its cache, and the envelope graph's geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/dsp/calmyr/rows.h"
#include "panels/calmyr/calmyr_sections.h"
#include "panels/calmyr/calmyr_widgets.h"

namespace hm {
namespace {

// Returns a reference into the parameter table. An unknown name records a non-fatal failure and
// falls back to the first row, so the calling test still runs to its end with a valid reference.
const ParamSpec& row(std::string_view name) {
  for (const ParamSpec& s : calmyr_info.params)
    if (s.name == name) return s;
  ADD_FAILURE() << name;
  return calmyr_info.params.front();
}

TEST(CalmyrValueText, ReadsByUnit) {
  const ParamSpec db{"gain", "dB", "", -24, 24, 0};
  const ParamSpec st{"semi", "st", "", -12, 12, 0};
  const ParamSpec ct{"fine", "cents", "", -50, 50, 0};
  const ParamSpec ratio{"r", ":1", "", 1, 20, 2};
  const struct {
    // A reference member, so the row must outlive the loop below: it binds either to the four
    // local specs or to the static table behind row().
    const ParamSpec& row;
    double v;
    const char* text;
  } cases[] = {
      {row("fenv_decay_ms"), 999.9, "1000 ms"}, {row("fenv_decay_ms"), 1000, "1.00 s"},
      {row("fenv_attack_ms"), 9.94, "9.9 ms"},  {row("fenv_attack_ms"), 10, "10 ms"},
      {row("cutoff"), 999.4, "999 Hz"},         {row("cutoff"), 1200, "1.20 kHz"},
      {row("env_amount"), 0.4, "+40%"},         {row("env_amount"), -0.5, "-50%"},
      {row("env_amount"), 0, "+0%"},            {row("fenv_sustain"), 0.25, "25%"},
      {db, -3.04, "-3.0 dB"},                   {db, 0, "+0.0 dB"},
      {st, 7, "+7 st"},                         {ct, -12, "-12 ct"},
      {ratio, 4, "4.00"},                       {row("slope"), 3, "24"},
      {row("slope"), 9, ""},                    {row("slope"), -2, "6"},
  };
  // The switch to seconds goes by the raw value, not the rounded one, so 999.9 reads "1000 ms"
  // while 1000 reads "1.00 s". A slope index below the list takes its first text, one past the end
  // gives an empty text.
  for (const auto& c : cases) EXPECT_EQ(calmyr_value_text(c.row, c.v), c.text) << c.row.name << " " << c.v;
}

// Waves 0 to 2 ignore the shape and 3 to 5 are pulses whose width follows it. Wave 6 morphs along
// three times the shape: 0.25 gives 0.75, a quarter triangle and three quarters saw; 0.5 gives
// 1.5, half saw and half pulse. Waves -1 and 9 clamp to 0 and 6, and shape 2 to 1.
TEST(CalmyrWaveMix, FollowsWaveAndShape) {
  const struct {
    double wave, shape;
    float tri, saw, pulse, width;
  } cases[] = {
      {0, 0.9, 1, 0, 0, 0.5f},      {1, 0.5, 0.5f, 0.5f, 0, 0.5f}, {2, 0, 0, 1, 0, 0.5f},
      {3, 0.5, 0, 0, 1, 0.5f},      {3, 1, 0, 0, 1, 0.88f},        {4, 0.5, 0, 0, 1, 0.3f},
      {5, 0.5, 0, 0, 1, 0.12f},     {5, 0, 0, 0, 1, 0.03f},        {-1, 0.5, 1, 0, 0, 0.5f},
      {6, 0, 1, 0, 0, 0.5f},        {6, 0.25, 0.25f, 0.75f, 0, 0.5f}, {6, 0.5, 0, 0.5f, 0.5f, 0.5f},
      {9, 1, 0, 0, 1, 0.06f},       {6, 2, 0, 0, 1, 0.06f},
  };
  for (const auto& c : cases) {
    const WaveMix m = calmyr_wave_mix(c.wave, c.shape);
    EXPECT_NEAR(m.triangle, c.tri, 1e-6) << c.wave << " " << c.shape;
    EXPECT_NEAR(m.saw, c.saw, 1e-6) << c.wave << " " << c.shape;
    EXPECT_NEAR(m.pulse, c.pulse, 1e-6) << c.wave << " " << c.shape;
    EXPECT_NEAR(m.width, c.width, 1e-6) << c.wave << " " << c.shape;
  }
}

TEST(CalmyrWavePicture, SilentMixIsAFlatCentreLine) {
  const Rect r{{10, 20}, {110, 60}};
  for (const ImVec2& p : wave_picture_points(r, WaveMix{0, 0, 0, 0.5f})) EXPECT_FLOAT_EQ(p.y, 40.0f);
  const auto saw = wave_picture_points(r, calmyr_wave_mix(2, 0));
  EXPECT_FLOAT_EQ(saw.front().x, 10.0f);
  EXPECT_FLOAT_EQ(saw.back().x, 110.0f);
  // Screen y grows downwards, so the negative sample lands below the centre, at 47.2.
  EXPECT_NEAR(saw.front().y, 40.0f + 0.36f * 40.0f * 0.5f, 1e-4);  // a quarter cycle in: -0.5
}

TEST(CalmyrKnob, ArcStartsAtZeroOnBipolarRows) {
  EXPECT_FLOAT_EQ(calmyr_knob_origin(row("env_amount")), 0.5f);
  EXPECT_FLOAT_EQ(calmyr_knob_origin(row("osc1_semi")), 0.5f);
  EXPECT_FLOAT_EQ(calmyr_knob_origin(row("cutoff")), 0.0f);
  EXPECT_FLOAT_EQ(calmyr_knob_origin(row("resonance")), 0.0f);
  // The sweep runs from 0.75 pi to 2.25 pi, three quarters of a turn; a share of 2 is held at the
  // end of it.
  EXPECT_FLOAT_EQ(calmyr_knob_angle(0.0f), 2.3561945f);
  EXPECT_FLOAT_EQ(calmyr_knob_angle(2.0f), 7.0685835f);
}

TEST(CalmyrDragLaws, TimeAndUnitLawsStayInRange) {
  const ParamSpec& attack = row("fenv_attack_ms");
  const ParamSpec& decay = row("fenv_decay_ms");
  // Drags past either end stop exactly on the row's limit: 0 ms for the attack, but 1 ms for the
  // decay.
  EXPECT_DOUBLE_EQ(calmyr_law::time_x(attack, 5000, 400, false, 1.0, 100), 10000.0);
  EXPECT_DOUBLE_EQ(calmyr_law::time_x(attack, 5, -400, false, 1.0, 100), 0.0);
  EXPECT_DOUBLE_EQ(calmyr_law::time_x(decay, 5, -400, false, 1.0, 100), 1.0);
  // 0.1 of the cube-root axis is 10 ms from 0; with Shift a quarter of it.
  EXPECT_NEAR(calmyr_law::time_x(attack, 0, 10, false, 1.0, 100), 10.0, 1e-9);
  EXPECT_NEAR(calmyr_law::time_x(attack, 0, 40, true, 1.0, 100), 10.0, 1e-9);
  // Upward travel is negative and raises the value by its share of the height, 50 of 100 pixels
  // here. Shift quarters it: 20 pixels down count as 5, hence 0.45.
  EXPECT_DOUBLE_EQ(calmyr_law::unit_y(0.5, -50, false, 100), 1.0);
  EXPECT_DOUBLE_EQ(calmyr_law::unit_y(0.5, 20, true, 100), 0.45);
  // The bipolar range is two units wide, so half of the 60 pixels moves the value by 1.
  EXPECT_DOUBLE_EQ(calmyr_law::bipolar_x(0, 30, false, 60), 1.0);
  EXPECT_DOUBLE_EQ(calmyr_law::semitone_y(0, -3, false, 24, -24), 3.0);
  // The Hz curve is geometric: half the travel from 20 Hz is the geometric middle, 632 Hz.
  EXPECT_NEAR(calmyr_law::curve(row("cutoff"), 20, 0.5), std::sqrt(20.0 * 20000.0), 1e-6);
}

// One pole loses 3.01 dB at the cutoff and the slope index picks one to four poles, with 7 treated
// as 3. The feedback is 4.5 times the resonance and cancels the loop at 4: 0.89 gives 4.005, so
// 0.25 / 0.00125 = 200, or 46 dB. At 4.5 the magnitude is back to 0.25 / 0.125 = 2, or 6 dB.
TEST(LadderResponse, MatchesTheLadderAtAndAroundTheCutoff) {
  const struct {
    double hz, resonance;
    bool bass;
    std::uint32_t slope;
    double db, tolerance;
  } cases[] = {
      {1000, 0, false, 0, -3.01, 0.01}, {1000, 0, false, 1, -6.02, 0.01}, {1000, 0, false, 2, -9.03, 0.01},
      {1000, 0, false, 3, -12.04, 0.01}, {2000, 0, false, 3, -28.0, 0.6},  {1000, 0.89, false, 3, 46.0, 1.0},
      {1000, 1, false, 3, 6.0, 0.5},     {1000, 0, false, 7, -12.04, 0.01},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(ladder_response_db(c.hz, 1000, 4.5 * c.resonance, c.bass, c.slope), c.db, c.tolerance)
        << c.hz << " " << c.resonance << " " << c.slope;
  // The bass option is a flat gain of one plus the feedback, so the difference must be the same
  // far below, at and far above the cutoff.
  for (double f : {50.0, 1000.0, 8000.0}) {
    const double kept = ladder_response_db(f, 1000, 2.25, true, 3) - ladder_response_db(f, 1000, 2.25, false, 3);
    EXPECT_NEAR(kept, 20.0 * std::log10(1.0 + 2.25), 1e-9);
    EXPECT_NEAR(kept, 10.2, 0.05);
  }
  EXPECT_TRUE(std::isfinite(ladder_response_db(19999, 20000, 4.5, false, 3)));
}

TEST(FilterCurveCache, RecomputesOnlyWhenTheKeyChanges) {
  FilterGraphCache cache;
  // The key and the values to draw are passed separately, so the calls below repeat the same
  // cutoff and resonance in both.
  const auto key = [](float cutoff, float res, float width) { return filter_curve_key(cutoff, res, 3, 0, width, 180.6f); };
  EXPECT_TRUE(refresh_filter_curve(cache, key(1000, 0.2f, 400), 1000, 0.2f, 3, 0));
  ASSERT_TRUE(cache.points);
  EXPECT_FLOAT_EQ(cache.points->front().first, 20.0f);
  EXPECT_NEAR(cache.points->back().first, 20000.0f, 0.01f);
  // The curve is computed with feedback 0.9, which is 4.5 times the resonance of 0.2.
  EXPECT_NEAR(cache.points->at(80).second, ladder_response_db(cache.points->at(80).first, 1000, 0.9, false, 3), 1e-4);
  // Moving the graph, or a cutoff change under the dropped mantissa bits, reuses the curve.
  EXPECT_FALSE(refresh_filter_curve(cache, key(1000, 0.2f, 400.4f), 1000, 0.2f, 3, 0));
  EXPECT_FALSE(refresh_filter_curve(cache, key(1000.01f, 0.2f, 400), 1000.01f, 0.2f, 3, 0));
  // From here on one input changes per call against the key the previous call stored, so the order
  // of these lines matters.
  EXPECT_TRUE(refresh_filter_curve(cache, key(1001, 0.2f, 400), 1001, 0.2f, 3, 0));
  EXPECT_TRUE(refresh_filter_curve(cache, key(1001, 0.3f, 400), 1001, 0.3f, 3, 0));
  EXPECT_TRUE(refresh_filter_curve(cache, key(1001, 0.3f, 401), 1001, 0.3f, 3, 0));
  EXPECT_TRUE(refresh_filter_curve(cache, filter_curve_key(1001, 0.3f, 2, 0, 401, 180.6f), 1001, 0.3f, 2, 0));
  // A negative width becomes 0 instead of being converted to an unsigned number, which C++ leaves
  // undefined.
  EXPECT_EQ(filter_curve_key(1, 1, 0, 0, -5, NAN).width, 0u);
}

TEST(EnvelopeGeometry, CubeRootStagesAndThePlateau) {
  const EnvelopeSpans d = envelope_spans(1, 320, 220);
  // The stages are cube roots of their share of 10000 ms, plus a fixed plateau of 0.35: 0.0464 +
  // 0.3175 + 0.2802 + 0.35 = 0.9941.
  EXPECT_NEAR(d.total, 0.9941, 1e-4);
  EXPECT_NEAR(d.attack / d.total, 0.047, 5e-4);
  const EnvelopeSpans slow = envelope_spans(10000, 320, 220);
  EXPECT_NEAR(slow.attack / slow.total, 0.51, 5e-3);
  EXPECT_DOUBLE_EQ(envelope_spans(0, 1, 1).attack, 0.0);

  const auto pts = envelope_curve(d, 0.25, 10, 300, 200, 100);
  EXPECT_FLOAT_EQ(pts.front().x, 10.0f);
  EXPECT_FLOAT_EQ(pts.front().y, 200.0f);
  EXPECT_NEAR(pts[16].y, 200.0f - 100.0f * 0.99990f, 1e-3);  // the attack ends just under the top
  // Points 16 to 36 are the decay, which stops slightly above the sustain level, at about 0.2575
  // instead of 0.25.
  EXPECT_NEAR(pts[36].y, 200.0f - 100.0f * (0.25 + 0.75 * std::exp(-4.6)), 1e-3);
  // Point 37 closes the plateau, so the release begins there.
  EXPECT_NEAR(pts[37].x, 10.0f + 300.0f * (d.attack + d.decay + 0.35) / d.total, 1e-3);
  EXPECT_FLOAT_EQ(pts.back().x, 310.0f);
  EXPECT_NEAR(pts.back().y, 200.0f - 100.0f * 0.25 * std::exp(-4.6), 1e-3);
  EXPECT_EQ(envelope_fill_opacity(1.0f), 132);
  EXPECT_EQ(envelope_fill_opacity(0.0f), 56);
  // NaN has to be caught before the conversion to an integer; it yields a fully transparent fill.
  EXPECT_EQ(envelope_fill_opacity(NAN), 0);
}

}  // namespace
}  // namespace hm
