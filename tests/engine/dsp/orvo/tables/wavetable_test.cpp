#include "engine/dsp/orvo/tables/wavetable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace hm {
namespace {

constexpr double kTau = 2.0 * std::numbers::pi;

TEST(Wavetable, LevelsAreHalfAnOctaveApart) {
  const std::size_t expected[kTableLevels] = {1023, 723, 511, 361, 255, 180, 127, 90, 63, 45, 31,
                                              22,   15,  11,  7,   5,   3,   2,   1,  1,  1};
  for (std::size_t level = 0; level < kTableLevels; ++level)
    EXPECT_EQ(level_harmonics(level), expected[level]) << "level " << level;
}

TEST(Wavetable, LevelsKeepTheirHarmonicsAndEveryFrameItsGuard) {
  // A sine fundamental and a cosine at harmonic 1023: only level 0 keeps the top one.
  Spectrum s(kSpectrumBins);
  s[1] = Complex(0.0f, -1.0f);
  s[1023] = Complex(0.5f, 0.0f);
  const std::vector<Spectrum> frames{s, Spectrum(kSpectrumBins)};
  const auto t = Wavetable::from_spectra(frames);
  ASSERT_EQ(t->frames, 2u);
  ASSERT_EQ(t->samples.size(), kTableLevels * 2 * kFrameStride);
  for (std::size_t n = 0; n < kCycleLength; n += 7) {
    const double sine = std::sin(kTau * n / 2048.0);
    EXPECT_NEAR(t->frame(0, 0)[n], sine + 0.5 * std::cos(kTau * 1023.0 * n / 2048.0), 1e-4) << n;
    EXPECT_NEAR(t->frame(20, 0)[n], sine, 1e-4) << n;
  }
  for (std::size_t level = 0; level < kTableLevels; ++level)
    for (std::size_t j = 0; j < 2; ++j)
      EXPECT_EQ(t->frame(level, j)[kCycleLength], t->frame(level, j)[0]);
  // A frame given as silence is stored as silence: normalising is the caller's step.
  EXPECT_EQ(t->frame(0, 1)[5], 0.0f);
}

TEST(Wavetable, FrameCountIsClampedToOneThrough256) {
  EXPECT_EQ(Wavetable::from_spectra({})->frames, 1u);
  const std::vector<Spectrum> many(300, Spectrum(kSpectrumBins));
  EXPECT_EQ(Wavetable::from_spectra(many)->frames, kMaxTableFrames);
}

TEST(FrameFromSpectrum, SilenceBecomesAUnitSine) {
  for (const std::size_t length : {std::size_t{0}, std::size_t{1}, kSpectrumBins}) {
    Spectrum silent(length);
    if (length == 1) silent[0] = Complex(5.0f, 0.0f);  // DC alone is silence too
    const Spectrum f = frame_from_spectrum(silent);
    ASSERT_EQ(f.size(), kSpectrumBins);
    EXPECT_EQ(f[1], Complex(0.0f, -1.0f));
    const std::vector<Spectrum> one{f};
    const auto t = Wavetable::from_spectra(one);
    for (std::size_t n = 0; n < kCycleLength; n += 13)
      EXPECT_NEAR(t->frame(0, 0)[n], std::sin(kTau * n / 2048.0), 1e-5);
  }
}

TEST(FrameFromSpectrum, ScalesToPeakOneUnlessTheRmsWouldFallBelowAQuarter) {
  Spectrum cosine(kSpectrumBins);
  cosine[1] = Complex(0.2f, 0.0f);
  EXPECT_NEAR(frame_from_spectrum(cosine)[1].real(), 1.0f, 1e-5f);  // gain 5

  // 200 aligned cosines of 1/200: peak 1, RMS 1/sqrt(400) = 0.05. Raising the RMS to 0.25
  // would need gain 5; the peak limit holds it at 3.5.
  Spectrum spiky(kSpectrumBins);
  for (std::size_t k = 1; k <= 200; ++k) spiky[k] = Complex(1.0f / 200.0f, 0.0f);
  const Spectrum f = frame_from_spectrum(spiky);
  EXPECT_NEAR(f[1].real() * 200.0f, 3.5f, 1e-3f);
  EXPECT_NEAR(f[200].real() * 200.0f, 3.5f, 1e-3f);
  EXPECT_EQ(f[0], Complex{});
}

}  // namespace
}  // namespace hm
