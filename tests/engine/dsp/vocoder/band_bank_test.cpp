#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/dsp/vocoder/band_bank.h"

namespace hm {
namespace {

VocoderBands designed(float rate, const VocoderSettings& s) {
  VocoderBands b;
  b.prepare(rate, s);
  b.reset();
  return b;
}

TEST(VocoderBands, DesignFollowsTheBandCountAndSharpness) {
  struct Case {
    int bands;
    float sharpness;
    double ratio, q, makeup, first_centre, last_centre;
  };
  // Ratio, Q, make-up and centre span of the 90..9000 Hz range at 48 kHz (0 = not checked).
  const Case cases[] = {
      {20, 0.5f, 1.2589, 2.209, 0.870, 101.0, 8021.0},
      {8, 0.5f, 1.7783, 0.8735, 0.890, 120.0, 6749.0},
      {32, 0.5f, 0, 3.540, 0.867, 0, 0},
      {20, 0.0f, 0, 0.781, 0.321, 0, 0},
      {20, 1.0f, 0, 6.249, 1.867, 0, 0},
      {8, 0.0f, 0, 0.5, 0.540, 0, 0},  // the lower Q limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bands << " bands, sharpness " << c.sharpness);
    VocoderSettings s;
    s.bands = c.bands;
    s.sharpness = c.sharpness;
    const VocoderBands b = designed(48000.0f, s);
    EXPECT_EQ(b.count(), c.bands);
    EXPECT_NEAR(b.q(), c.q, 0.001);
    EXPECT_NEAR(b.makeup(), c.makeup, 0.001);
    if (c.ratio > 0) {
      EXPECT_NEAR(b.ratio(), c.ratio, 0.0001);
    }
    if (c.first_centre > 0) {
      EXPECT_NEAR(b.centre(0), c.first_centre, 0.05);
      EXPECT_NEAR(b.centre(c.bands - 1), c.last_centre, 0.5);
    }
    for (int i = 1; i < c.bands; ++i) EXPECT_NEAR(b.centre(i) / b.centre(i - 1), b.ratio(), 1e-4);
  }
}

TEST(VocoderBands, TopOfTheRangeStaysBelowTheRatesLimit) {
  VocoderSettings s;
  const VocoderBands b = designed(16000.0f, s);  // 9000 Hz is cut to 0.45 x 16000 = 7200 Hz
  EXPECT_NEAR(b.ratio(), std::pow(7200.0 / 90.0, 1.0 / 20.0), 1e-5);
  EXPECT_NEAR(b.centre(19), 90.0 * std::pow(80.0, 19.5 / 20.0), 0.05);
}

// Steady-state amplitude of one band's output for a sine at f through the synthesis side.
double band_response(VocoderBands& b, int band, double f, float rate) {
  b.reset();
  VocoderSettings s;
  const int n = static_cast<int>(rate);  // one second: the modulator envelopes settle too
  double peak = 0;
  for (int i = 0; i < n; ++i) {
    const float x = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * f * i / rate));
    (void)b.process_frame(0.5f, x, false);
    if (i % 16 == 0) b.control_upkeep(s);
    if (i > n / 2) peak = std::max<double>(peak, b.carrier_envelope(band));
  }
  return peak / 0.5;
}

TEST(VocoderBands, EachBandPassesItsCentreAtUnityAndFallsAway) {
  VocoderSettings s;
  VocoderBands b = designed(48000.0f, s);
  const int band = 10;
  EXPECT_NEAR(band_response(b, band, b.centre(band), 48000.0f), 1.0, 0.01);
  // One band spacing away, a sixth-order band-pass of Q 2.2 is well down.
  EXPECT_LT(band_response(b, band, b.centre(band) * b.ratio(), 48000.0f), 0.5);
  EXPECT_LT(band_response(b, band, b.centre(band) * 2.0, 48000.0f), 0.05);
}

TEST(VocoderBands, FormantShiftsOnlyTheSynthesisSideAndGlides) {
  VocoderSettings s;
  s.high_hz = 16000.0f;
  s.formant = 12.0f;
  VocoderBands b = designed(48000.0f, s);  // prepare jumps to the target
  for (int i = 0; i < b.count(); ++i) {
    EXPECT_FLOAT_EQ(b.synthesis_centre(i), b.centre(i) * 2.0f);
    // Shifted to 21600 Hz or beyond, a band falls silent; the analysis side is unchanged.
    EXPECT_EQ(b.tilt_gain(i) == 0.0f, b.synthesis_centre(i) >= 0.45f * 48000.0f) << i;
  }
  EXPECT_EQ(b.tilt_gain(b.count() - 1), 0.0f);
  EXPECT_GT(b.tilt_gain(0), 0.0f);

  // From 0 to 12 semitones at 60 semitones per second: 200 ms of control ticks, a redesign
  // on each one.
  s.formant = 0.0f;
  b = designed(48000.0f, s);
  s.formant = 12.0f;
  int ticks = 0;
  float last_centre = b.synthesis_centre(0);
  while (b.glided_formant() < 12.0f && ticks < 1000) {
    b.control_upkeep(s);
    ++ticks;
    EXPECT_GT(b.synthesis_centre(0), last_centre);
    last_centre = b.synthesis_centre(0);
  }
  EXPECT_NEAR(ticks * 16 / 48.0, 200.0, 0.5);
  EXPECT_FLOAT_EQ(b.synthesis_centre(0), b.centre(0) * 2.0f);
}

TEST(VocoderBands, TiltAndWidthShapeTheBandGains) {
  VocoderSettings s;
  s.width = 0.0f;
  s.tilt_db = 6.0f;
  VocoderBands b = designed(48000.0f, s);
  for (int i = 0; i < b.count(); ++i) {
    EXPECT_EQ(b.left_gain(i), 1.0f);
    EXPECT_EQ(b.right_gain(i), 1.0f);
  }
  // About +-6 dB at the ends of the range, 0 dB in the (geometric) middle.
  EXPECT_NEAR(20 * std::log10(b.tilt_gain(19)), 5.7, 0.1);
  EXPECT_NEAR(20 * std::log10(b.tilt_gain(0)), -5.7, 0.1);
  EXPECT_NEAR(b.tilt_gain(9) * b.tilt_gain(10), 1.0, 1e-5);

  s.width = 1.0f;
  s.tilt_db = 0.0f;
  b = designed(48000.0f, s);
  EXPECT_EQ(b.left_gain(0), 1.0f);  // 101 Hz: below 150 Hz every band stays centred
  for (int i = 0; i < b.count(); ++i)
    if (b.synthesis_centre(i) >= 500.0f) {
      EXPECT_FLOAT_EQ(b.left_gain(i), i % 2 ? 0.25f : 1.75f);
      EXPECT_FLOAT_EQ(b.right_gain(i), i % 2 ? 1.75f : 0.25f);
    }
}

TEST(VocoderBands, ClarityLevelsEachBandByItsCarrier) {
  VocoderSettings s;
  s.clarity = 1.0f;
  VocoderBands b = designed(48000.0f, s);
  b.control_upkeep(s);  // no carrier yet: every level sits at the 0.008 floor
  EXPECT_NEAR(b.band_gain(5), 2.2f * b.makeup() / 0.008f, 0.01);
  s.clarity = 0.0f;
  b.control_upkeep(s);  // clarity 0: as if every carrier band sat at 0.08
  EXPECT_NEAR(b.band_gain(5), 2.2f * b.makeup() / 0.08f, 1e-3);
}

TEST(VocoderBands, FreezeHoldsTheModulatorEnvelopes) {
  VocoderSettings s;
  VocoderBands b = designed(48000.0f, s);
  for (int i = 0; i < 4800; ++i)
    (void)b.process_frame(static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * i / 48000.0)), 0.1f, false);
  float held[32];
  for (int i = 0; i < b.count(); ++i) held[i] = b.modulator_envelope(i);
  for (int i = 0; i < 48000; ++i) (void)b.process_frame(0.0f, 0.1f, true);
  for (int i = 0; i < b.count(); ++i) EXPECT_EQ(b.modulator_envelope(i), held[i]) << i;
  (void)b.process_frame(0.0f, 0.1f, false);
  EXPECT_LT(b.modulator_envelope(12), held[12]);  // released again once freeze is off
}

TEST(VocoderBands, BandCountChangeWaitsForTheOwnersFade) {
  VocoderSettings s;
  VocoderBands b = designed(48000.0f, s);
  s.bands = 12;
  s.low_hz = 200.0f;  // waits with the count change
  b.control_upkeep(s);
  EXPECT_TRUE(b.change_pending());
  EXPECT_EQ(b.count(), 20);
  EXPECT_NEAR(b.centre(0), 101.0, 0.05);
  b.change_band_count(s);
  EXPECT_FALSE(b.change_pending());
  EXPECT_EQ(b.count(), 12);
  EXPECT_GT(b.centre(0), 200.0f);
  EXPECT_EQ(b.centre(12), 0.0f);
}

TEST(VocoderBands, RedesignsWhileACountChangeIsPendingKeepTheOldCount) {
  VocoderSettings s;
  VocoderBands b = designed(48000.0f, s);
  s.bands = 12;
  s.formant = 5.0f;  // a gliding formant redesigns at every tick
  for (int tick = 0; tick < 50; ++tick) {
    b.control_upkeep(s);
    ASSERT_EQ(b.count(), 20) << tick;
  }
  EXPECT_GT(b.glided_formant(), 0.9f);
  EXPECT_NEAR(b.synthesis_centre(19) / b.centre(19), std::exp2(b.glided_formant() / 12.0f), 1e-4);
  b.change_band_count(s);
  EXPECT_EQ(b.count(), 12);
}

}  // namespace
}  // namespace hm
