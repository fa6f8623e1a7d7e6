/*
 * Turns a cabinet's tone curve into an impulse response and applies it to a buffer. Stock curves
 * start as six filter bands whose dB responses are summed at the grid frequencies; build_cab_ir
 * then reads any such curve back by frequency and derives a minimum-phase response through the
 * cepstrum. cab_ir_len picks the tap count for the rate and convolve_ir does the filtering. The
 * functions share no mutable state, but the grid formula in cab_grid_hz and its inverse in
 * build_cab_ir must change together.
 */
#include "engine/dsp/voltarn/cab/cab.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>

#include "engine/dsp/fft/fft.h"
#include "engine/util/sound_limits.h"

namespace hm::voltarn {
namespace {

constexpr CabBand kGuitarBands[] = {
    {85.0f, 0.9f, BiquadKind::HighPass, 0.0f},  {115.0f, 1.2f, BiquadKind::Peak, 3.0f},
    {420.0f, 1.0f, BiquadKind::Peak, -3.5f},    {2700.0f, 1.3f, BiquadKind::Peak, 4.0f},
    {5200.0f, 0.8f, BiquadKind::LowPass, 0.0f}, {6000.0f, 0.6f, BiquadKind::LowPass, 0.0f}};
constexpr CabBand kBassBands[] = {
    {38.0f, 0.8f, BiquadKind::HighPass, 0.0f},  {75.0f, 1.0f, BiquadKind::Peak, 2.5f},
    {350.0f, 0.8f, BiquadKind::Peak, -3.0f},    {1800.0f, 1.0f, BiquadKind::Peak, 2.0f},
    {3800.0f, 0.7f, BiquadKind::LowPass, 0.0f}, {5000.0f, 0.7f, BiquadKind::LowPass, 0.0f}};

// Half of this is 48 kHz, well above the last of the 60 grid points at about 22.8 kHz, so the
// whole grid lies below the design's Nyquist limit.
constexpr double kDesignRate = 96000.0;

}  // namespace

double cab_grid_hz(std::size_t i) { return 25.0 * std::exp2(static_cast<double>(i) / 6.0); }

// Evaluates each biquad on the unit circle and adds the dB values, which equals running the
// filters in series. std::norm is already the squared magnitude, hence 10 and not 20 before log10.
// The 1e-30 floors keep an exact zero from dividing by zero or giving minus infinity.
float cab_curve_db(std::span<const CabBand> bands, double freq_hz) {
  const double w = 2.0 * std::numbers::pi * freq_hz / kDesignRate;
  const std::complex<double> z = std::polar(1.0, -w);
  float sum = 0.0f;
  for (const auto& b : bands) {
    const auto c = biquad_design(b.kind, static_cast<float>(kDesignRate), b.freq_hz, b.q, b.gain_db);
    const double num = std::norm(static_cast<double>(c.b0) + static_cast<double>(c.b1) * z + static_cast<double>(c.b2) * z * z);
    const double den = std::norm(1.0 + static_cast<double>(c.a1) * z + static_cast<double>(c.a2) * z * z);
    const double p = num / std::max(den, 1e-30);
    sum += static_cast<float>(10.0 * std::log10(std::max(p, 1e-30)));
  }
  return sum;
}

std::span<const CabBand> stock_cab_bands(RigInstrument instrument) {
  if (instrument == RigInstrument::bass) return kBassBands;
  return kGuitarBands;
}

std::vector<float> stock_cab_curve(RigInstrument instrument) {
  std::vector<float> out(kCabPoints);
  for (std::size_t i = 0; i < kCabPoints; ++i)
    out[i] = std::clamp(cab_curve_db(stock_cab_bands(instrument), cab_grid_hz(i)), -60.0f, 12.0f);
  return out;
}

// Rounding matters: 0.021333333 x 48000 falls just short of 1024, and truncation would give 1023
// taps.
std::size_t cab_ir_len(RigInstrument instrument, double rate) {
  const double k = instrument == RigInstrument::bass ? 0.042666666 : 0.021333333;
  return std::max<std::size_t>(64, static_cast<std::size_t>(std::round(k * rate)));
}

// At least eight times the taps, so the cepstrum has room to decay before it wraps around: 1024
// taps use 8192 points, 2048 use 16384.
std::size_t cab_fft_size(std::size_t n) { return std::max<std::size_t>(8192, std::bit_ceil(8 * n)); }

std::vector<float> build_cab_ir(std::span<const float> curve, double rate, std::size_t n) {
  const std::size_t big_n = cab_fft_size(n);
  const std::size_t last = curve.size() - 1;
  FftBuffer<ComplexD> a(big_n), b(big_n);
  for (std::size_t k = 0; k < big_n; ++k) {
    // Bins above the middle mirror those below, which makes the log spectrum even and its inverse
    // transform real.
    const double f = static_cast<double>(std::min(k, big_n - k)) * rate / static_cast<double>(big_n);
    // Inverse of cab_grid_hz: 100 Hz gives 6 x log2(4) = 12, grid point 12. Frequencies outside
    // the grid hold the end values, and the 10 Hz floor avoids log2(0) at bin 0.
    const double p = std::clamp(6.0 * std::log2(std::max(f, 10.0) / 25.0), 0.0, static_cast<double>(last));
    // Stopping one short keeps j + 1 inside the curve; at the last point the fraction becomes 1
    // instead.
    const std::size_t j = std::min(static_cast<std::size_t>(p), last - 1);
    double v = curve[j] + (p - static_cast<double>(j)) * (static_cast<double>(curve[j + 1]) - curve[j]);
    v = limited(v, -80.0, 30.0, 0.0);  // a rig text's curve may hold anything
    a[k] = {v * std::numbers::ln10 / 20.0, 0.0};
  }
  const auto fwd = DoubleFftPlan::complex(big_n, FftDirection::forward);
  const auto inv = DoubleFftPlan::complex(big_n, FftDirection::inverse);
  const double scale = 1.0 / static_cast<double>(big_n);
  inv->execute(a, b);  // the real cepstrum
  const std::size_t half = big_n / 2;
  for (std::size_t k = 0; k < big_n; ++k) {
    double c = b[k].real() * scale;
    // Folding the second half onto the first makes the cepstrum causal, which gives minimum phase
    // while the magnitude stays as asked. Points 0 and half have no mirror partner and are not
    // doubled.
    if (k > 0 && k < half) c *= 2.0;
    else if (k > half) c = 0.0;
    b[k] = {c, 0.0};
  }
  fwd->execute(b, a);
  for (auto& v : a) v = std::exp(v);
  inv->execute(a, b);
  std::vector<float> h(n);
  const std::size_t q = n / 4;
  for (std::size_t j = 0; j < n; ++j) {
    double v = j < big_n ? b[j].real() * scale : 0.0;
    if (q > 0 && j >= n - q)
      v *= (1.0 + std::cos(std::numbers::pi * static_cast<double>(j - (n - q)) / static_cast<double>(q))) / 2.0;
    h[j] = static_cast<float>(v);
  }
  return h;
}

std::vector<float> convolve_ir(std::span<const float> x, std::span<const float> h) {
  if (x.empty()) return {};
  if (h.empty()) return {x.begin(), x.end()};
  // A block plus the response's tail must fit in one transform or the tail wraps onto the start.
  // With 1024 taps the block is 4096 and the transform 8192, while the result needs 5119.
  const std::size_t block = std::max<std::size_t>(4096, std::bit_ceil(2 * h.size()));
  const std::size_t size = 2 * block;
  const auto fwd = RealFftPlan::make(size, FftDirection::forward);
  const auto inv = RealFftPlan::make(size, FftDirection::inverse);
  FftBuffer<float> pad(size), back(size);
  FftBuffer<Complex> hs(fwd->bins()), xs(fwd->bins());
  std::copy(h.begin(), h.end(), pad.begin());
  fwd->forward(pad, hs);
  std::vector<float> out(x.size() + size, 0.0f);
  const float scale = 1.0f / static_cast<float>(size);
  for (std::size_t s = 0; s < x.size(); s += block) {
    const std::size_t len = std::min(block, x.size() - s);
    // Clears the response left by the first transform, and later the rest of a short final block.
    std::fill(pad.begin(), pad.end(), 0.0f);
    std::copy_n(x.begin() + static_cast<std::ptrdiff_t>(s), len, pad.begin());
    fwd->forward(pad, xs);
    for (std::size_t k = 0; k < xs.size(); ++k) xs[k] *= hs[k];
    inv->inverse(xs, back);
    for (std::size_t i = 0; i < size; ++i) out[s + i] += back[i] * scale;
  }
  out.resize(x.size());
  return out;
}

}  // namespace hm::voltarn
