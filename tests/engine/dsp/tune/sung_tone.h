#pragma once
// A generated sung tone (a harmonic series following a pitch curve) and an independent pitch
// measurement of audio, so the corrector is judged by what it outputs, not by its own readouts.
#include <cmath>
#include <cstddef>
#include <functional>
#include <numbers>
#include <vector>

namespace hm::testing {

// Pitch in fractional MIDI notes as a function of time in seconds.
using PitchCurve = std::function<double(double)>;

// Six harmonics falling as 1/h, peak about 0.55 at amplitude 0.3.
inline std::vector<float> sung_tone(const PitchCurve& pitch, double rate, std::size_t frames,
                                    float amplitude = 0.3f) {
  std::vector<float> out(frames);
  double phase = 0.0;
  for (std::size_t i = 0; i < frames; ++i) {
    const double hz = 440.0 * std::exp2((pitch(static_cast<double>(i) / rate) - 69.0) / 12.0);
    phase += hz / rate;
    phase -= std::floor(phase);
    double s = 0.0;
    for (int h = 1; h <= 6; ++h) s += std::sin(2.0 * std::numbers::pi * h * phase) / h;
    out[i] = amplitude * static_cast<float>(s);
  }
  return out;
}

// A 40-cent glide either way around `centre`, one cycle every `cycle_s` seconds.
inline PitchCurve gliding(double centre, double cycle_s) {
  return [=](double t) { return centre + 0.4 * std::sin(2.0 * std::numbers::pi * t / cycle_s); };
}

// Pitch of x[start .. start + n) in MIDI notes, by normalised autocorrelation: the first lag
// peak within 0.9 of the best one between 60 Hz and 1 kHz, interpolated.
inline double measured_pitch(const std::vector<float>& x, std::size_t start, std::size_t n,
                             double rate) {
  const int lo = static_cast<int>(rate / 1000.0), hi = static_cast<int>(rate / 60.0);
  std::vector<double> r(hi + 2, 0.0);
  for (int lag = lo - 1; lag <= hi + 1; ++lag) {
    double s = 0.0, e1 = 0.0, e2 = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const double a = x[start + i], b = x[start + i + lag];
      s += a * b;
      e1 += a * a;
      e2 += b * b;
    }
    r[lag] = s / std::sqrt(e1 * e2 + 1e-30);
  }
  double top = 0.0;
  for (int lag = lo; lag <= hi; ++lag) top = std::max(top, r[lag]);
  int best = lo;
  for (int lag = lo; lag <= hi; ++lag)
    if (r[lag] > r[lag - 1] && r[lag] >= r[lag + 1] && r[lag] >= 0.9 * top) {
      best = lag;
      break;
    }
  const double a = r[best - 1], b = r[best], c = r[best + 1];
  const double den = a - 2.0 * b + c;
  const double period = best + (std::fabs(den) > 1e-12 ? (a - c) / (2.0 * den) : 0.0);
  return 12.0 * std::log2(rate / period / 440.0) + 69.0;
}

}  // namespace hm::testing
