// The shared loudness meter against the standard's known signals: its filters, its reference
// tone at several rates, the loudest 400 ms of a burst, and true peaks between the samples.
#include "engine/dsp/loudness/loudness_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace hm {
namespace {

std::vector<float> sine(double seconds, double amplitude, double hz, double rate, double phase = 0.0) {
  std::vector<float> out(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate + phase));
  return out;
}

TEST(LoudnessMeter, KWeightingIsTheStandardsFilterAt48k) {
  const auto k = k_weighting_design(48000.0);
  const double shelf[] = {1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585};
  const double hp[] = {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
  const BiquadCoeffs& s = k[0];
  const BiquadCoeffs& h = k[1];
  const float got_s[] = {s.b0, s.b1, s.b2, s.a1, s.a2}, got_h[] = {h.b0, h.b1, h.b2, h.a1, h.a2};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(got_s[i], shelf[i], 1e-6) << i;
    EXPECT_NEAR(got_h[i], hp[i], 1e-6) << i;
  }
}

TEST(LoudnessMeter, TruePeakPhasesAreTheWindowedSincInterpolator) {
  const TruePeakPhases p = true_peak_phases();
  const float begins[] = {-0.000022f, 0.002105f, -0.008765f, 0.022567f, -0.050522f, 0.132015f, 0.973305f, -0.099138f};
  for (std::size_t j = 0; j < 8; ++j) EXPECT_NEAR(p[0][j], begins[j], 5e-7) << j;
  for (std::size_t k = 0; k < 4; ++k) {
    float sum = 0;
    for (float v : p[k]) sum += v;
    EXPECT_NEAR(sum, 1.0f, 1e-6) << k;
  }
  for (std::size_t j = 0; j < 12; ++j) {
    EXPECT_EQ(p[3][j], p[0][11 - j]);
    EXPECT_EQ(p[2][j], p[1][11 - j]);
  }
}

TEST(LoudnessMeter, KnownSignalsReadTheirLoudnessAtEveryRate) {
  struct Case {
    double amplitude, hz;
    bool both;
    double lufs;
  };
  // The standard's reference (997 Hz at full scale in one channel is -3.01 LUFS), the same in both
  // channels (twice the power), and the level checks of the EBU's meter tests (1 kHz at -23 and
  // -33 dBFS in both channels read -23 and -33). A 25 Hz tone sits under the high-pass.
  const Case cases[] = {
      {1.0, 997.0, false, -3.01},
      {1.0, 997.0, true, 0.0},
      {std::pow(10.0, -23.0 / 20.0), 1000.0, true, -23.0},
      {std::pow(10.0, -33.0 / 20.0), 1000.0, true, -33.0},
  };
  for (double rate : {44100.0, 48000.0, 96000.0})
    for (const Case& c : cases) {
      const std::vector<float> tone = sine(2.0, c.amplitude, c.hz, rate);
      const std::vector<float> silent(tone.size(), 0.0f);
      LoudnessMeter meter;
      meter.prepare(static_cast<float>(rate));
      meter.process(tone, c.both ? tone : silent);
      EXPECT_NEAR(meter.loudest_momentary_lufs(), c.lufs, 0.05) << rate << " " << c.lufs;
      EXPECT_NEAR(meter.momentary_lufs(), c.lufs, 0.05) << rate << " " << c.lufs;
      EXPECT_NEAR(meter.short_term_lufs(), c.lufs, 0.05) << rate << " " << c.lufs;
    }
  const std::vector<float> low = sine(2.0, 1.0, 25.0, 48000.0);
  EXPECT_LT(measure_loudness(low, low, 48000.0f).loudest_momentary_lufs, -8.0);
}

TEST(LoudnessMeter, TheLoudestWholeWindowCounts) {
  // A 400 ms burst in four seconds of silence reads as the burst alone, wherever the blocks fall.
  const std::vector<float> tone = sine(2.0, 0.1, 997.0, 48000.0);
  const double alone = measure_loudness(tone, tone, 48000.0f).loudest_momentary_lufs;
  for (std::size_t start : {24000u, 26400u}) {
    std::vector<float> burst(192000, 0.0f);
    std::copy_n(tone.begin(), 19200, burst.begin() + static_cast<std::ptrdiff_t>(start));
    const double got = measure_loudness(burst, burst, 48000.0f).loudest_momentary_lufs;
    EXPECT_LE(got, alone + 0.01) << start;
    EXPECT_GT(got, alone - 1.3) << start;  // at worst three of the four blocks hold the burst
  }
  // Under 400 ms there is no whole window; silence reads the floor.
  const std::vector<float> short_tone = sine(0.35, 1.0, 997.0, 48000.0);
  EXPECT_EQ(measure_loudness(short_tone, short_tone, 48000.0f).loudest_momentary_lufs, -120.0);
  const std::vector<float> silent(96000, 0.0f);
  const LoudnessReading quiet = measure_loudness(silent, silent, 48000.0f);
  EXPECT_EQ(quiet.loudest_momentary_lufs, -120.0);
  EXPECT_EQ(quiet.true_peak_dbtp, -120.0);
}

TEST(LoudnessMeter, TruePeakSeesBetweenTheSamples) {
  // A quarter-rate sine at 45 degrees: every stored sample is 1 / sqrt 2 of the true peak, which
  // the interpolator finds to a tenth of a dB; a full-scale 997 Hz sine reads 0 dBTP.
  const std::vector<float> quarter = sine(0.5, 0.5, 12000.0, 48000.0, std::numbers::pi / 4.0);
  const LoudnessReading q = measure_loudness(quarter, quarter, 48000.0f);
  EXPECT_NEAR(q.true_peak_dbtp, 20.0 * std::log10(0.5), 0.1);
  const std::vector<float> full = sine(0.5, 1.0, 997.0, 48000.0);
  EXPECT_NEAR(measure_loudness(full, full, 48000.0f).true_peak_dbtp, 0.0, 0.05);
  // A lone sample counts at its own height; the interpolated ring around it stays under it.
  std::vector<float> click(4800, 0.0f);
  click[1000] = -0.5f;
  EXPECT_NEAR(measure_loudness(click, std::vector<float>(4800, 0.0f), 48000.0f).true_peak_dbtp, 20.0 * std::log10(0.5),
              1e-4);
}

TEST(LoudnessMeter, BlockSizesDoNotChangeTheReadings) {
  std::vector<float> left = sine(1.3, 0.7, 441.0, 48000.0), right = sine(1.3, 0.3, 5311.0, 48000.0, 1.0);
  for (std::size_t i = 0; i < left.size(); i += 7919) left[i] = 0.99f;
  LoudnessMeter whole;
  whole.prepare(48000.0f);
  whole.process(left, right);
  for (std::size_t block : {1u, 37u, 256u, 1000u}) {
    LoudnessMeter meter;
    meter.prepare(48000.0f);
    for (std::size_t at = 0; at < left.size(); at += block) {
      const std::size_t n = std::min(block, left.size() - at);
      meter.process(std::span(left).subspan(at, n), std::span(right).subspan(at, n));
    }
    EXPECT_NEAR(meter.loudest_momentary_lufs(), whole.loudest_momentary_lufs(), 1e-9) << block;
    EXPECT_EQ(meter.true_peak(), whole.true_peak()) << block;
  }
  whole.reset();
  EXPECT_EQ(whole.loudest_momentary_lufs(), -120.0);
  EXPECT_EQ(whole.true_peak(), 0.0f);
}

}  // namespace
}  // namespace hm
