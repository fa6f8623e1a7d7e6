#include "engine/dsp/orvo/filter/orvo_filter_response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace hm {
namespace {

constexpr float kRate = 48000.0f;

OrvoFilterSettings setting(std::uint64_t kind, float cutoff, float res = 0.0f, float morph = 0.0f, float mix = 1.0f) {
  OrvoFilterSettings s;
  s.kind = kind;
  s.cutoff = cutoff;
  s.resonance = res;
  s.morph = morph;
  s.mix = mix;
  return s;
}

float db(const OrvoFilterSettings& s, float f) { return orvo_filter_response_db(s, kRate, f); }

TEST(OrvoFilterResponse, ReadsTheTypesAtAndAwayFromTheirCutoff) {
  struct Case {
    std::uint64_t kind;
    float freq, expect, tol;
  };
  const Case cases[] = {
      {0, 1000, -3.01f, 0.01f},    // lp12: Q 0.707 at the cutoff
      {0, 20, 0.0f, 0.01f},        // lp12 passes far below
      {1, 1000, -6.02f, 0.02f},    // lp24: two -3 dB sections
      {2, 1000, -3.01f, 0.01f},    // hp12
      {2, 20000, 0.0f, 0.3f},      // hp12 passes far above
      {3, 20, -138.0f, 5.0f},      // hp24 falls 24 dB an octave below
      {4, 1000, 0.0f, 0.001f},     // band-pass peaks at unity
      {5, 1000, -180.0f, 0.001f},  // notch: zero at the cutoff, the model's floor
      {6, 1000, 3.01f, 0.01f},     // peak: (1 + 1)^2 / D
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(db(setting(c.kind, 1000.0f), c.freq), c.expect, c.tol) << "type " << c.kind << " at " << c.freq;
  }
}

TEST(OrvoFilterResponse, ResonanceLiftsTheCutoff) {
  // Q = 0.707 x 40 = 28.28 at full resonance: the lp12 peak reads 20 log10(Q).
  EXPECT_NEAR(db(setting(0, 1000.0f, 1.0f), 1000.0f), 20.0f * std::log10(28.28f), 0.01f);
  // The ladder at zero feedback is four one-poles: -3 dB each at the cutoff.
  EXPECT_NEAR(db(setting(7, 1000.0f), 1000.0f), -12.04f, 0.02f);
  EXPECT_GT(db(setting(7, 1000.0f, 0.9f), 1000.0f), db(setting(7, 1000.0f), 1000.0f) + 10.0f);
}

TEST(OrvoFilterResponse, MixZeroIsFlatAndHalfMixKeepsHalfTheDry) {
  for (std::uint64_t kind = 0; kind < 12; ++kind) {
    for (float f : {1.0f, 50.0f, 1000.0f, 1200.0f, 15000.0f}) {
      EXPECT_FLOAT_EQ(db(setting(kind, 1000.0f, 0.7f, 0.3f, 0.0f), f), 0.0f);
      EXPECT_GE(db(setting(kind, 1000.0f, 0.7f, 0.3f, 0.5f), f), -6.0206f) << kind << " " << f;
    }
  }
  EXPECT_NEAR(db(setting(5, 1000.0f, 0.0f, 0.0f, 0.5f), 1000.0f), -6.0206f, 0.001f);
}

TEST(OrvoFilterResponse, ClampsCutoffAndFrequency) {
  // Cutoffs outside 16 Hz .. 0.46 x rate read as the limits; frequencies below 1 Hz as 1 Hz.
  EXPECT_FLOAT_EQ(db(setting(0, 5.0f), 300.0f), db(setting(0, 16.0f), 300.0f));
  EXPECT_FLOAT_EQ(db(setting(2, 40000.0f), 3000.0f), db(setting(2, 22080.0f), 3000.0f));
  EXPECT_FLOAT_EQ(db(setting(2, 1000.0f), 0.0f), db(setting(2, 1000.0f), 1.0f));
  EXPECT_FLOAT_EQ(db(setting(2, 1000.0f), -5.0f), db(setting(2, 1000.0f), 1.0f));
}

TEST(OrvoFilterResponse, TypesAboveNineAreFormant) {
  for (float morph : {0.0f, 0.37f, 1.0f}) {
    for (float f : {300.0f, 730.0f, 2400.0f}) {
      const float formant = db(setting(9, 1000.0f, 0.5f, morph), f);
      EXPECT_FLOAT_EQ(db(setting(10, 1000.0f, 0.5f, morph), f), formant);
      EXPECT_FLOAT_EQ(db(setting(std::numeric_limits<std::uint64_t>::max(), 1000.0f, 0.5f, morph), f), formant);
    }
  }
}

TEST(OrvoFilterResponse, FormantPeaksFollowTheVowel) {
  // Vowel "a" at morph 0: F1 = 730 Hz stands well above the gap between F1 and F2.
  EXPECT_GT(db(setting(9, 1000.0f, 1.0f), 730.0f), db(setting(9, 1000.0f, 1.0f), 900.0f) + 6.0f);
  // Morph 1 is "u": F1 = 300 Hz, and the cutoff scales the vowel (2000 doubles it to 600 Hz).
  EXPECT_GT(db(setting(9, 1000.0f, 1.0f, 1.0f), 300.0f), db(setting(9, 1000.0f, 1.0f, 1.0f), 450.0f) + 6.0f);
  EXPECT_NEAR(db(setting(9, 2000.0f, 1.0f, 1.0f), 600.0f), db(setting(9, 1000.0f, 1.0f, 1.0f), 300.0f), 1.0f);
}

TEST(OrvoFilterResponse, CombPeaksAtItsPitchHarmonics) {
  // Feedback 0.985 x 0.9 with no damping: the loop resonates at multiples of 1 / delay.
  const auto s = setting(8, 480.0f, 0.9f);  // 100-sample delay
  EXPECT_GT(db(s, 480.0f), db(s, 720.0f) + 12.0f);
  EXPECT_GT(db(s, 960.0f), db(s, 720.0f) + 12.0f);
  // Damping flattens the upper harmonics more than the first.
  const auto damped = setting(8, 480.0f, 0.9f, 1.0f);
  EXPECT_LT(db(damped, 4800.0f), db(s, 4800.0f) - 6.0f);
}

}  // namespace
}  // namespace hm
