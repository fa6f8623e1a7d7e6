/*
 * Checks the cut-width, focus-weight and display-band tables that the device derives from its
 * parameters and rate, then the dB reduction it computes from a spectrum. No audio is processed:
 * the tests write a power row straight into the device and call compute_reduction on it
 * repeatedly. The reduction is smoothed from frame to frame, so a change of spectrum or parameters
 * must be followed by enough frames before the result is read. Expected numbers assume the 48 kHz
 * default with a 1024-point frame, bins 46.875 Hz apart, except where prepare sets another rate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "engine/dsp/vocal_rhythm/resonance.h"

namespace hm {
namespace {

ParamMap with(std::initializer_list<std::pair<const std::string, double>> values) { return ParamMap(values); }

TEST(SothrenTables, WidthsAtTheDefaultSharpnessAt48k) {
  SothrenDevice d;
  auto cut = d.cut_width();
  auto smooth = d.smooth_width();
  ASSERT_EQ(cut.size(), 513u);
  for (std::size_t k = 0; k <= 14; ++k) EXPECT_EQ(cut[k], 1) << k;
  EXPECT_EQ(cut[15], 2);
  EXPECT_EQ(cut[100], 10);
  EXPECT_EQ(cut[512], 52);
  for (std::size_t k = 0; k <= 10; ++k) EXPECT_EQ(smooth[k], 4) << k;
  EXPECT_EQ(smooth[100], 41);
  EXPECT_EQ(smooth[512], 212);

  d.apply_params(with({{"sharpness", 1.0}}));
  // 35 × 0.01396 is 0.49, which would round to 0, so the minimum of 1 applies here.
  for (std::size_t k = 0; k <= 35; ++k) EXPECT_EQ(d.cut_width()[k], 1) << k;
  EXPECT_EQ(d.cut_width()[512], 7);  // 512 × 0.01396
  d.apply_params(with({{"sharpness", 0.0}}));
  EXPECT_EQ(d.cut_width()[512], 127);  // 512 × 0.2483
}

TEST(SothrenTables, FocusWeightIsFullInsideAndNothingAThirdOfAnOctaveOutside) {
  SothrenDevice d;
  const double bin_hz = 48000.0 / 1024.0;
  // Edges on exact bin frequencies: bins 10 (468.75 Hz) and 200 (9375 Hz).
  d.apply_params(with({{"low_hz", 10 * bin_hz}, {"high_hz", 200 * bin_hz}}));
  auto w = d.focus_weight();
  const double third = std::cbrt(2.0);
  for (std::size_t k = 0; k < w.size(); ++k) {
    const double f = k * bin_hz;
    // 46.875 is exact in binary, so bins 10 and 200 compare equal to the edges and count as
    // inside. The slopes then cover bins 8 to 9 and 201 to 251.
    if (f >= 10 * bin_hz && f <= 200 * bin_hz) { EXPECT_FLOAT_EQ(w[k], 1.0f) << k; }
    else if (f <= 10 * bin_hz / third || f >= 200 * bin_hz * third) { EXPECT_EQ(w[k], 0.0f) << k; }
    else EXPECT_TRUE(w[k] > 0.0f && w[k] < 1.0f) << k << " " << w[k];
  }

  // A focus range given upside down is the same range.
  std::vector<float> upright(w.begin(), w.end());
  d.apply_params(with({{"low_hz", 200 * bin_hz}, {"high_hz", 10 * bin_hz}}));
  EXPECT_TRUE(std::equal(upright.begin(), upright.end(), d.focus_weight().begin()));
}

TEST(SothrenTables, DisplayBandsCoverTwentyHertzToNyquistWithoutGaps) {
  for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
    SothrenDevice d;
    d.prepare(rate, 1024);
    auto bands = d.display_bands();
    ASSERT_EQ(bands.size(), 128u);
    EXPECT_EQ(bands.front().first, static_cast<std::uint16_t>(std::round(20.0 * d.frame_size() / rate)));
    EXPECT_EQ(bands.back().second, d.bins() - 1);
    for (std::size_t i = 0; i < bands.size(); ++i) {
      EXPECT_LE(bands[i].first, bands[i].second) << i;
      if (i > 0) {
        // Starts may repeat, so neighbouring bands can share a bin.
        EXPECT_LE(bands[i - 1].first, bands[i].first) << i;
      }
    }
  }
}

// Drives compute_reduction with a chosen power row until the cut has settled.
class SothrenReduction : public ::testing::Test {
 protected:
  void SetUp() override {
    d.apply_params(with({{"attack_ms", 1.0}, {"release_ms", 10.0}}));  // settles within a few frames
  }
  // Levels are power in dB (10 dB is a factor of 10), and peak_db is added to the floor. A peak of
  // 0 dB therefore gives a flat row.
  void set_spectrum(double floor_db, std::size_t peak_bin, double peak_db) {
    auto p = d.power(0);
    for (std::size_t k = 0; k < p.size(); ++k)
      p[k] = static_cast<float>(std::pow(10.0, (k == peak_bin ? floor_db + peak_db : floor_db) / 10.0));
  }
  // At 187.5 frames per second, 40 frames last about 213 ms, over twenty times the 10 ms release.
  void settle(int frames = 40) {
    for (int i = 0; i < frames; ++i) d.compute_reduction(0);
  }
  SothrenDevice d;
};

TEST_F(SothrenReduction, FlatSpectrumIsNeverCut) {
  set_spectrum(0.0, 0, 0.0);
  settle();
  for (float r : d.reduction_db(0)) EXPECT_EQ(r, 0.0f);
}

TEST_F(SothrenReduction, TallPeakGetsTheFullDepthAsABlurredParabolicDip) {
  set_spectrum(0.0, 100, 40.0);
  settle();
  auto r = d.reduction_db(0);
  // Only bin 100 is over; its dip spans cut_width (10) bins either side, then the
  // three-tap blur: centre 6 × (1 − 1 / 242).
  ASSERT_EQ(d.cut_width()[100], 10);
  // The neighbours sit at 6 × (1 − 1 / 121), and the blur gives them half the weight, hence 1 /
  // 242 and about 5.975 dB.
  EXPECT_NEAR(r[100], 6.0 * (1.0 - 1.0 / 242.0), 1e-4);
  auto dip = [](double off) { return off > 10 ? 0.0 : (1.0 - (off / 11) * (off / 11)) * 6.0; };
  for (int off = 1; off <= 11; ++off) {
    // The blur may not pull a bin below 0.9 of its unblurred dip. At offset 11 the dip is 0, but
    // the blur still spreads about 0.26 dB there, so the cut reaches bins 89 to 111.
    double want = std::max(0.25 * dip(off - 1) + 0.5 * dip(off) + 0.25 * dip(off + 1), 0.9 * dip(off));
    EXPECT_NEAR(r[100 + off], want, 1e-4) << off;
    EXPECT_NEAR(r[100 - off], want, 1e-4) << off;
  }
  for (std::size_t k = 0; k < r.size(); ++k)
    if (k < 89 || k > 111) {
      EXPECT_EQ(r[k], 0.0f) << k;
    }
  EXPECT_FLOAT_EQ(*std::max_element(r.begin(), r.end()), r[100]);
}

TEST_F(SothrenReduction, ModestPeakIsCutByTwiceItsExcess) {
  // A 7 dB peak at bin 100: the envelope lifts bins 96..104 to the peak; clipped at 3 dB
  // over the first mean, they raise the second mean at bin 100 (83 bins wide) by the sum
  // below. The excess over the 5 dB threshold is doubled (below the 6 dB depth).
  set_spectrum(0.0, 100, 7.0);
  settle();
  double lift = 0;
  for (int k = 96; k <= 104; ++k) {
    const double width = 2.0 * d.smooth_width()[k] + 1.0;
    lift += std::min(7.0, 9 * 7.0 / width + 3.0);
  }
  lift /= 83.0;
  // The lift is about 0.41 dB, so the cut is about 2 × 1.59 = 3.18 dB. The two asserts below keep
  // the case clear of both limits, where the doubling would not show.
  const double cut = 2.0 * (7.0 - lift - 5.0);
  ASSERT_GT(cut, 0.0);
  ASSERT_LT(cut, 6.0);
  EXPECT_NEAR(d.reduction_db(0)[100], cut * (1.0 - 1.0 / 242.0), 2e-3);
}

TEST_F(SothrenReduction, PeaksOutsideTheFocusOrAtZeroDepthAreLeftAlone) {
  set_spectrum(0.0, 3, 40.0);  // 140.6 Hz: below 200 Hz / 2^(1/3)
  settle();
  for (float r : d.reduction_db(0)) EXPECT_EQ(r, 0.0f);

  set_spectrum(0.0, 100, 40.0);
  d.apply_params(with({{"depth_db", 0.0}, {"attack_ms", 1.0}, {"release_ms", 10.0}}));
  settle();
  for (float r : d.reduction_db(0)) EXPECT_EQ(r, 0.0f);
}

TEST_F(SothrenReduction, ReleasedCutsSnapToExactZero) {
  set_spectrum(0.0, 100, 40.0);
  settle();
  // Makes sure there is a cut to release, or the zeros below would prove nothing.
  ASSERT_GT(d.reduction_db(0)[100], 5.0f);
  set_spectrum(0.0, 0, 0.0);
  settle(200);
  for (float r : d.reduction_db(0)) EXPECT_EQ(r, 0.0f);
}

TEST(SothrenCoefficients, AttackTimeIsPerFrameAndFlooredAtATenthOfAMillisecond) {
  SothrenDevice d;
  d.apply_params(with({{"attack_ms", 1.0}}));
  // 1 ms is 0.1875 of a frame at 187.5 frames per second, a hop of 256 samples.
  EXPECT_NEAR(d.settings().attack_coef, 1.0 - std::exp(-1.0 / 0.1875), 1e-6);
  d.apply_params(with({{"attack_ms", 0.05}}));
  EXPECT_NEAR(d.settings().attack_coef, 1.0 - std::exp(-1.0 / 0.01875), 1e-6);
  // The power smoothing has a 40 ms time constant, 7.5 frames, giving a coefficient of about
  // 0.125.
  EXPECT_NEAR(d.settings().power_coef, 1.0 - std::exp(-1.0 / (0.04 * 187.5)), 1e-6);
}

}  // namespace
}  // namespace hm
