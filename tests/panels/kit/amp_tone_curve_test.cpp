/*
 * Pins the four amp controls to the filter sections drawn for them, first by literal values, then
 * by designing each section with biquad_design, then side by side with amp_section_design.
 */
#include "panels/kit/amp_tone_curve.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/dsp/more/amp.h"

namespace hm {
namespace {

TEST(AmpToneCurve, FourBandsOrTenWithTheCabinet) {
  EXPECT_EQ(amp_tone_curve(0, 0, 0, 0, false).size(), 4u);
  EXPECT_EQ(amp_tone_curve(12, -12, 3, 9, true).size(), 10u);
  const auto bands = amp_tone_curve(1, 2, 3, 4, false);
  EXPECT_EQ(bands[0].gain, 1.0f);
  EXPECT_EQ(bands[3].gain, 4.0f);
  EXPECT_EQ(bands[0].q, 0.70710677f);
  EXPECT_EQ(bands[2].kind, 4);
}

TEST(AmpToneCurve, FlatControlsDrawAFlatStack) {
  for (const ToneBand& b : amp_tone_curve(0, 0, 0, 0, false)) {
    const BiquadCoeffs c = biquad_design(static_cast<BiquadKind>(b.kind), 48000, b.freq, b.q, b.gain);
    // At 0 dB a section's numerator equals its denominator, so the two cancel to a gain of 1 at
    // every frequency.
    EXPECT_NEAR(c.b0, 1.0f, 1e-6f);
    EXPECT_NEAR(c.b1, c.a1, 1e-6f);
    EXPECT_NEAR(c.b2, c.a2, 1e-6f);
  }
}

TEST(AmpToneCurve, SameSectionsAsTheDeviceHears) {
  // The device designs its shelves at Q 0.707, the picture at 1/sqrt(2): the same to the eye.
  const std::array<float, 4> tone{5, -7, 9, -3};
  const auto bands = amp_tone_curve(tone[0], tone[1], tone[2], tone[3], true);
  for (std::size_t i = 0; i < bands.size(); ++i) {
    // Index i must name the same section on both sides, counted from kToneBass, so reordering
    // either list fails here.
    const AmpSectionDesign d = amp_section_design(kToneBass + i, AmpModel::Crunch, tone);
    EXPECT_EQ(static_cast<std::uint8_t>(d.kind), bands[i].kind) << i;
    EXPECT_EQ(d.freq_hz, bands[i].freq) << i;
    EXPECT_NEAR(d.q, bands[i].q, 2e-4f) << i;
    EXPECT_EQ(d.gain_db, bands[i].gain) << i;
  }
}

}  // namespace
}  // namespace hm
