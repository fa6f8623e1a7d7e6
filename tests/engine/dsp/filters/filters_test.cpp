/*
 * Checks the biquad designer, the running biquad and the oversampler built from such sections.
 * Designs are compared with worked coefficients, with each other, or through the gain they give at
 * chosen frequencies. The oversampler is driven as a caller would drive it: filter_up once per
 * output step, with a flag on the stuffed steps, then filter_down on each result. Its sections
 * hold history between calls, so the tests also pin down when that history is kept and when it is
 * cleared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

#include "engine/dsp/filters/biquad.h"
#include "engine/dsp/filters/oversampler.h"

namespace hm {
namespace {

// Evaluates the transfer function on the unit circle, with z1 standing for one sample of delay and
// the leading denominator coefficient taken as 1. For the worked low-pass below, at 0 Hz both
// numerator and denominator come to 0.0156645, a gain of 1.
double magnitude_at(const BiquadCoeffs& c, double freq, double rate) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * freq / rate);
  const std::complex<double> z2 = z1 * z1;
  const double b0 = c.b0, b1 = c.b1, b2 = c.b2, a1 = c.a1, a2 = c.a2;
  return std::abs((b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2));
}

// A tolerance of 0 demands equal coefficients, and a NaN in either set fails.
void expect_coeffs(const BiquadCoeffs& c, const BiquadCoeffs& want, float tol) {
  EXPECT_NEAR(c.b0, want.b0, tol);
  EXPECT_NEAR(c.b1, want.b1, tol);
  EXPECT_NEAR(c.b2, want.b2, tol);
  EXPECT_NEAR(c.a1, want.a1, tol);
  EXPECT_NEAR(c.a2, want.a2, tol);
}

TEST(BiquadDesign, WorkedValues) {
  expect_coeffs(biquad_design(BiquadKind::LowPass, 48000, 1000, 0.70710678f, 0),
                {0.0039161f, 0.0078323f, 0.0039161f, -1.8153411f, 0.8310056f}, 2e-6f);
  expect_coeffs(biquad_design(BiquadKind::Peak, 48000, 1000, 1, 6),
                {1.0439531f, -1.8953207f, 0.8677223f, -1.8953207f, 0.9116754f}, 2e-6f);
}

// The upper limit is 0.49 of the rate: 23520 Hz at 48000. A NaN frequency lands on the lower
// limit.
TEST(BiquadDesign, FrequencyIsHeldBetweenTenHzAndJustBelowNyquist) {
  auto at = [](float hz) { return biquad_design(BiquadKind::LowPass, 48000, hz, 0.707f, 0); };
  expect_coeffs(at(5), at(10), 0);
  expect_coeffs(at(30000), at(23520), 0);
  expect_coeffs(at(std::numeric_limits<float>::quiet_NaN()), at(10), 0);
}

// Zero, negative and NaN Q must all give the very design of Q = 0.05, so a bad setting cannot
// reach the coefficients.
TEST(BiquadDesign, SmallOrNanQDesignsWithFloor) {
  const auto floor = biquad_design(BiquadKind::Peak, 48000, 800, 0.05f, 3);
  for (float q : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()})
    expect_coeffs(biquad_design(BiquadKind::Peak, 48000, 800, q, 3), floor, 0);
}

TEST(BiquadDesign, ZeroGainPeakAndShelvesAreFlat) {
  for (auto kind : {BiquadKind::Peak, BiquadKind::LowShelf, BiquadKind::HighShelf}) {
    const auto c = biquad_design(kind, 48000, 2000, 0.9f, 0);
    for (double f : {30.0, 500.0, 2000.0, 9000.0, 20000.0})
      EXPECT_NEAR(magnitude_at(c, f, 48000), 1.0, 1e-4) << static_cast<int>(kind) << " " << f;
  }
  // At 0 dB the peak's numerator equals its denominator, so the two cancel at every frequency.
  const auto p = biquad_design(BiquadKind::Peak, 48000, 2000, 0.9f, 0);
  EXPECT_FLOAT_EQ(p.b1, p.a1);
  EXPECT_NEAR(p.b0, 1.0f, 1e-6f);
  EXPECT_NEAR(p.b2, p.a2, 1e-6f);
}

// The peak is measured at its centre, the shelves far to either side of their corner, where one
// end has the full gain and the other none.
TEST(BiquadDesign, GainReachesTheRightPlaces) {
  const auto peak = biquad_design(BiquadKind::Peak, 48000, 1000, 1, 6);
  EXPECT_NEAR(20 * std::log10(magnitude_at(peak, 1000, 48000)), 6.0, 0.01);
  const auto low = biquad_design(BiquadKind::LowShelf, 48000, 1000, 0.707f, -9);
  EXPECT_NEAR(20 * std::log10(magnitude_at(low, 20, 48000)), -9.0, 0.05);
  EXPECT_NEAR(20 * std::log10(magnitude_at(low, 20000, 48000)), 0.0, 0.05);
  const auto high = biquad_design(BiquadKind::HighShelf, 48000, 1000, 0.707f, 9);
  EXPECT_NEAR(20 * std::log10(magnitude_at(high, 20, 48000)), 0.0, 0.05);
  EXPECT_NEAR(20 * std::log10(magnitude_at(high, 20000, 48000)), 9.0, 0.1);
}

TEST(BiquadDesign, BandPassHasUnityPeakAndIgnoresGain) {
  for (float f : {100.0f, 1000.0f, 12000.0f}) {
    const auto c = biquad_design(BiquadKind::BandPass, 48000, f, 2, 0);
    // b1 = 0 and b2 = -b0 put the zeros at 0 Hz and at Nyquist, so the band-pass blocks both ends.
    EXPECT_EQ(c.b1, 0.0f);
    EXPECT_EQ(c.b2, -c.b0);
    EXPECT_NEAR(magnitude_at(c, f, 48000), 1.0, 1e-3);
  }
  for (auto kind : {BiquadKind::LowPass, BiquadKind::HighPass, BiquadKind::BandPass})
    expect_coeffs(biquad_design(kind, 44100, 700, 1.3f, 12), biquad_design(kind, 44100, 700, 1.3f, -7),
                  0);
}

TEST(Biquad, PassThroughByDefaultAndKeepsStateOnRedesign) {
  Biquad b;
  EXPECT_EQ(b.process(0.25f), 0.25f);
  b.coeffs = biquad_design(BiquadKind::LowPass, 48000, 1000, 0.707f, 0);
  b.process(1.0f);
  const float z1 = b.z1;
  // Assigning coeffs leaves the delay state alone, so a filter can be retuned while it runs. Only
  // clear() empties it.
  b.coeffs = biquad_design(BiquadKind::LowPass, 48000, 3000, 0.707f, 0);
  EXPECT_EQ(b.z1, z1);
  b.clear();
  EXPECT_EQ(b.z1, 0.0f);
  EXPECT_EQ(b.z2, 0.0f);
}

TEST(Oversampler, FactorIsClampedAndCutoffFollowsTheRate) {
  struct Case {
    float rate;
    unsigned factor, want_factor;
    float cutoff, design_rate;
  };
  // Factors 0 and 9 are held to 1 and 4. The cutoff is 0.45 of the base rate, 21600 at 48000, but
  // no more than 22000: at 96000 it would otherwise be 43200. The sections are designed at rate
  // times factor, since they run on the oversampled signal.
  for (const auto& c : {Case{48000, 0, 1, 21600, 48000}, Case{48000, 9, 4, 21600, 192000},
                        Case{48000, 4, 4, 21600, 192000}, Case{96000, 2, 2, 22000, 192000}}) {
    Oversampler os;
    EXPECT_EQ(os.factor(), 0u);
    os.set(c.rate, c.factor);
    EXPECT_EQ(os.factor(), c.want_factor);
    expect_coeffs(os.up()[0].coeffs,
                  biquad_design(BiquadKind::LowPass, c.design_rate, c.cutoff, 3.8306487f, 0), 0);
    expect_coeffs(os.down()[5].coeffs,
                  biquad_design(BiquadKind::LowPass, c.design_rate, c.cutoff, 0.5043145f, 0), 0);
  }
}

TEST(Oversampler, SameSettingsKeepHistoryNewOnesClearIt) {
  Oversampler os;
  os.set(48000, 2);
  os.filter_up(1.0f, false);
  const float z = os.up()[0].z1;
  ASSERT_NE(z, 0.0f);
  os.set(48000, 2);
  EXPECT_EQ(os.up()[0].z1, z);
  os.set(48000, 3);
  EXPECT_EQ(os.up()[0].z1, 0.0f);
  // Fills the history again, so that the zero after the next call shows that a change of rate
  // alone clears it too.
  os.filter_up(1.0f, false);
  os.set(44100, 3);
  EXPECT_EQ(os.up()[0].z1, 0.0f);
}

TEST(Oversampler, FactorOneIsExactAndSilenceNeverGoesDenormal) {
  Oversampler one;
  one.set(48000, 1);
  for (float x : {0.0f, 1e-30f, -0.73f, 5.0f}) {
    EXPECT_EQ(one.filter_up(x, true), x);
    EXPECT_EQ(one.filter_down(x), x);
  }
  Oversampler four;
  four.set(48000, 4);
  // A linear filter at rest fed pure zeros would return exact zeros. The non-zero output shows
  // that a tiny signal is kept circulating, which holds the decaying state out of the slow
  // subnormal range.
  for (int i = 0; i < 48000; ++i) {
    const float u = four.filter_up(0.0f, i % 4 != 0);
    const float d = four.filter_down(u);
    ASSERT_NE(std::fpclassify(u), FP_SUBNORMAL);
    ASSERT_NE(std::fpclassify(d), FP_SUBNORMAL);
    ASSERT_NE(d, 0.0f);
  }
}

// A 1 kHz sine through up, identity and down keeps its level at every factor.
TEST(Oversampler, PassesTheAudioBandAtUnityGain) {
  for (unsigned factor : {2u, 3u, 4u}) {
    Oversampler os;
    os.set(48000, factor);
    double peak = 0;
    for (int n = 0; n < 9600; ++n) {
      const float x = static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * n / 48000.0));
      float kept = 0;
      for (unsigned k = 0; k < factor; ++k) {
        // Every step must pass through both chains to advance their state, though only the first
        // of each group is kept as the output sample. Just one step in factor carries input, so
        // unity level also means the chains make up for the stuffed zeros.
        const float d = os.filter_down(os.filter_up(x, k != 0));
        if (k == 0) kept = d;
      }
      // The first half is left out while the filters settle. With 48 samples per period the
      // largest sample is at worst 0.2 % under the true peak, well inside the tolerance.
      if (n > 4800) peak = std::max(peak, std::abs(double(kept)));
    }
    EXPECT_NEAR(peak, 1.0, 0.02) << factor;
  }
}

// Zero-stuffing a 1 kHz sine to 96 kHz leaves an image at 47 kHz; the up chain removes it.
TEST(Oversampler, UpChainRemovesTheImages) {
  Oversampler os;
  os.set(48000, 2);
  std::vector<float> up;
  for (int n = 0; n < 48000; ++n) {
    const float x = static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * n / 48000.0));
    for (int k = 0; k < 2; ++k) up.push_back(os.filter_up(x, k != 0));
  }
  auto level_at = [&](double hz) {
    std::complex<double> acc = 0;
    // Skips the first half second as settling time. The 48000 samples left hold 500 whole cycles
    // of 1 kHz and 23500 of 47 kHz, so neither tone leaks into the other's reading.
    for (std::size_t i = 48000; i < up.size(); ++i)
      acc += double(up[i]) * std::polar(1.0, -2.0 * std::numbers::pi * hz * double(i) / 96000.0);
    return std::abs(acc);
  };
  EXPECT_GT(20 * std::log10(level_at(1000) / level_at(47000)), 70.0);
}

// The stereo block forms are the per-sample calls of two channels, to the bit, across blocks,
// also blocks shorter than the chain is deep.
TEST(Oversampler, PairBlocksMatchThePerSampleCalls) {
  constexpr std::size_t kRuns[] = {100, 1, 2, 3, 5, 7, 82, 100};  // 300 frames in all
  for (unsigned factor : {1u, 2u, 4u}) {
    Oversampler l, r, ref_l, ref_r;
    for (Oversampler* o : {&l, &r, &ref_l, &ref_r}) o->set(44100, factor);
    std::vector<float> xl(300), xr(300);
    for (std::size_t i = 0; i < xl.size(); ++i) {
      xl[i] = static_cast<float>(std::sin(0.05 * double(i)));
      xr[i] = static_cast<float>(0.3 * std::cos(0.21 * double(i)));
    }
    // Room for the largest factor, 4. Each run starts again at the front of the buffer, while the
    // filter state carries over from run to run.
    std::vector<StereoLanes> work(xl.size() * 4);
    std::size_t start = 0;
    for (std::size_t run : kRuns) {
      Oversampler::up_pair(l, r, xl.data() + start, xr.data() + start, run, work.data());
      const std::size_t subs = run * std::max(factor, 1u);
      // Stands for processing at the raised rate between the two chains; the reference applies the
      // same 0.5 in the same place.
      for (std::size_t j = 0; j < subs; ++j) work[j] *= 0.5f;
      Oversampler::down_pair(l, r, work.data(), subs);
      for (std::size_t j = 0; j < subs; ++j) {
        // Maps a step back to its input frame. With factor 4 and start 103, step 6 belongs to
        // frame 104 and is stuffed, as 6 % 4 is 2.
        const std::size_t i = start + j / factor;
        const bool stuffed = j % factor != 0;
        ASSERT_EQ(work[j][0], ref_l.filter_down(0.5f * ref_l.filter_up(xl[i], stuffed))) << factor << " " << j;
        ASSERT_EQ(work[j][1], ref_r.filter_down(0.5f * ref_r.filter_up(xr[i], stuffed))) << factor << " " << j;
      }
      start += run;
    }
    // Guards the run table: its lengths must cover all 300 frames.
    ASSERT_EQ(start, xl.size());
  }
}

}  // namespace
}  // namespace hm
