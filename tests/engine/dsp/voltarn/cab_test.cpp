/*
 * Follows a cabinet from its tone curve to the sound it makes: bands describe a curve of 60 dB
 * values, build_cab_ir turns a curve into an impulse response, and convolve_ir runs samples
 * through that response. Expected values come from fixed marks, closed forms or slow direct sums.
 * The tests share no state, so they can run in any order.
 */
#include "engine/dsp/voltarn/cab/cab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <numeric>

namespace hm::voltarn {
namespace {

// Lengths scale with the rate and round to nearest: 1024 * 44100 / 48000 = 940.8 gives 941. At
// 2000 Hz the guitar would get 43 and is raised to 64, while the bass keeps its 85.
TEST(VoltarnCab, ResponseLengthFollowsTheRate) {
  EXPECT_EQ(cab_ir_len(RigInstrument::guitar, 48000), 1024u);
  EXPECT_EQ(cab_ir_len(RigInstrument::bass, 48000), 2048u);
  EXPECT_EQ(cab_ir_len(RigInstrument::guitar, 44100), 941u);
  EXPECT_EQ(cab_ir_len(RigInstrument::bass, 44100), 1882u);
  EXPECT_EQ(cab_ir_len(RigInstrument::guitar, 2000), 64u);
  EXPECT_EQ(cab_ir_len(RigInstrument::bass, 2000), 85u);
  EXPECT_EQ(cab_fft_size(1024), 8192u);
  EXPECT_EQ(cab_fft_size(2048), 16384u);
  EXPECT_EQ(cab_fft_size(64), 8192u);
}

TEST(VoltarnCab, FlatCurvesGiveAScaledImpulse) {
  for (float db : {0.0f, -6.0f}) {
    const std::vector<float> curve(60, db);
    const auto h = build_cab_ir(curve, 48000, 1024);
    ASSERT_EQ(h.size(), 1024u);
    EXPECT_NEAR(h[0], std::pow(10.0f, db / 20.0f), 1e-5) << db;
    float rest = 0;
    for (std::size_t i = 1; i < h.size(); ++i) rest = std::max(rest, std::abs(h[i]));
    EXPECT_LT(rest, 1e-5) << db;
  }
}

// The magnitude of a response at f, in dB.
double response_db(const std::vector<float>& h, double f, double rate) {
  std::complex<double> acc{};
  // Summing at f itself avoids moving it to the nearest FFT bin.
  for (std::size_t i = 0; i < h.size(); ++i) acc += static_cast<double>(h[i]) * std::polar(1.0, -2 * std::numbers::pi * f * i / rate);
  return 20 * std::log10(std::abs(acc));
}

TEST(VoltarnCab, ImpulseResponseFollowsItsCurve) {
  const auto curve = stock_cab_curve(RigInstrument::guitar);
  const auto h = build_cab_ir(curve, 48000, 1024);
  // The first millisecond holds most of a minimum-phase response's energy.
  double early = 0, all = 0;
  for (std::size_t i = 0; i < h.size(); ++i) (i < 48 ? early : all) += h[i] * h[i];
  // The sum named all takes only the samples from 48 on, so this asks for more than 80% of the
  // total energy in the first 48.
  EXPECT_GT(early, 4 * all);
  for (std::size_t i : {6u, 18u, 30u, 40u}) {
    EXPECT_NEAR(response_db(h, cab_grid_hz(i), 48000), curve[i], 1.5) << i;
  }
}

TEST(VoltarnCab, StockCurvesAtTheirMarks) {
  const auto g = stock_cab_curve(RigInstrument::guitar);
  const auto b = stock_cab_curve(RigInstrument::bass);
  ASSERT_EQ(g.size(), 60u);
  EXPECT_NEAR(g[0], -20.9, 0.15);
  EXPECT_NEAR(g[59], -56.0, 0.6);
  EXPECT_NEAR(b[0], -7.0, 0.2);
  EXPECT_EQ(b[59], -60.0f);
  const auto& gb = stock_cab_bands(RigInstrument::guitar);
  EXPECT_NEAR(cab_curve_db(gb, 80), 0.0, 0.3);
  EXPECT_NEAR(cab_curve_db(gb, 115), 3.2, 0.2);
  EXPECT_NEAR(cab_curve_db(gb, 430), -3.1, 0.2);
  EXPECT_NEAR(cab_curve_db(gb, 2600), 3.3, 0.2);
  const auto& bb = stock_cab_bands(RigInstrument::bass);
  EXPECT_NEAR(cab_curve_db(bb, 75), 2.5, 0.3);
  EXPECT_NEAR(cab_curve_db(bb, 350), -2.8, 0.2);
  EXPECT_EQ(cab_curve_db({}, 1000), 0.0f);
}

TEST(VoltarnCab, ConvolutionIdentitiesAndADirectSum) {
  std::vector<float> x(10000);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.01f * i * i) * 0.5f;
  const float one[] = {1.0f};
  const auto same = convolve_ir(x, one);
  for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(same[i], x[i], 1e-6) << i;
  EXPECT_EQ(convolve_ir(x, {}), x);
  EXPECT_TRUE(convolve_ir({}, one).empty());
  // Across block edges (4096) the overlap-add equals the direct sum.
  const auto h = build_cab_ir(stock_cab_curve(RigInstrument::bass), 48000, 2048);
  const auto y = convolve_ir(x, h);
  ASSERT_EQ(y.size(), x.size());
  // 4095 and 4096 lie on either side of the first block edge; with 2048 taps, sample 4096 still
  // needs 2047 samples from the block before.
  for (std::size_t i : {0u, 100u, 4095u, 4096u, 8200u, 9999u}) {
    double want = 0;
    // Stopping at j = i keeps the unsigned i - j from wrapping and treats the input before its
    // start as silence.
    for (std::size_t j = 0; j < h.size() && j <= i; ++j) want += static_cast<double>(h[j]) * x[i - j];
    EXPECT_NEAR(y[i], want, 1e-5) << i;
  }
}

}  // namespace
}  // namespace hm::voltarn
