/*
 * Works out one point of the curve per call, with no state kept between calls. The settings and
 * the frequency are first clamped, then the frequency becomes omega, a ratio of tangents that
 * equals 1 at the cutoff. The type picks a formula for the squared magnitude: short ones sit in
 * the switch, while ladder, comb and formant have their own helpers. The root of that power is
 * mixed with the dry level and turned into dB.
 */
#include "engine/dsp/orvo/filter/orvo_filter_response.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace hm {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// Formant centres in Hz of the vowels a, e, i, o, u, in the order morph sweeps them.
constexpr double kVowels[5][3] = {
    {730, 1090, 2440}, {530, 1840, 2480}, {270, 2290, 3010}, {570, 840, 2410}, {300, 870, 2240}};

// Four equal one-pole stages G inside a feedback loop, G / (1 + kG). At omega 1 the stages turn
// the phase by 180 degrees at a gain of 1/4, so r = 1 leaves 1 - 3.9/4 = 0.025 below the line: a
// tall peak, but no division by zero.
double ladder_power(double omega, double r) {
  const double k = 3.9 * r;
  const double g = 1.0 / ((1.0 + omega * omega) * (1.0 + omega * omega));
  const Complex G = std::polar(g, -4.0 * std::atan(omega));
  const double makeup = 1.0 + k / 2.0;
  return std::norm(G) * makeup * makeup / std::norm(1.0 + k * G);
}

double comb_power(const OrvoFilterSettings& s, double sr, double fc, double f, double r) {
  const double w = 2.0 * kPi * f / sr;
  const double b = 0.985 * r;
  const double a = 0.9 * std::clamp(static_cast<double>(s.morph), 0.0, 1.0);
  const Complex loop = (1.0 - a) / (1.0 - a * std::polar(1.0, -w));
  const double n = std::max(sr / fc, 2.0);
  // A fractional period is split between two whole delays: n = 53.25 gives t = 54 and d = 0.75, so
  // 53 samples weigh 0.75 and 54 weigh 0.25.
  const double t = std::ceil(n), d = t - n;
  const Complex delay = d * std::polar(1.0, -(t - 1.0) * w) + (1.0 - d) * std::polar(1.0, -t * w);
  const double top = 1.0 - b / 2.0;
  return top * top / std::norm(1.0 - b * loop * delay);
}

double formant_power(const OrvoFilterSettings& s, double sr, double fc, double f, double r) {
  const double v = 4.0 * std::clamp(static_cast<double>(s.morph), 0.0, 1.0);
  // The cap at 3 keeps row j + 1 inside the table: morph 1 gives v = 4, j = 3, u = 1, which is the
  // last vowel exactly.
  const int j = std::min(static_cast<int>(std::floor(v)), 3);
  const double u = v - j;
  const double q = 1.0 / (4.0 + 16.0 * r);
  const double tf = std::tan(kPi * f / sr);
  static constexpr double kWeights[3] = {2.0, 1.2, 0.7};
  Complex sum = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double centre = (kVowels[j][k] + u * (kVowels[j + 1][k] - kVowels[j][k])) * fc / 1000.0;
    const double fk = std::clamp(centre, 30.0, 0.45 * sr);
    const double om = tf / std::tan(kPi * fk / sr);
    const Complex num(0.0, q * om);
    sum += kWeights[k] * num / (Complex(1.0 - om * om, 0.0) + num);
  }
  return std::norm(sum);
}

}  // namespace

float orvo_filter_response_db(const OrvoFilterSettings& s, float sample_rate, float freq) {
  const double sr = sample_rate;
  const double fc = std::clamp(static_cast<double>(s.cutoff), 16.0, 0.46 * sr);
  const double f = std::clamp(static_cast<double>(freq), 1.0, 0.499 * sr);
  const double omega = std::tan(kPi * f / sr) / std::tan(kPi * fc / sr);
  const double r = std::clamp(static_cast<double>(s.resonance), 0.0, 1.0);
  const double q = 0.707 * std::pow(40.0, r);
  const double o2 = omega * omega, o4 = o2 * o2;
  const double dip = (1.0 - o2) * (1.0 - o2);
  const double d = dip + (omega / q) * (omega / q);
  // Expands to 1 + o4, a section without a resonant peak; the 24 dB types multiply it with d, so
  // resonance shapes just one of their two sections.
  const double butter = dip + 2.0 * o2;
  double p = 0.0;
  switch (std::min<std::uint64_t>(s.kind, 9)) {
    case 0: p = 1.0 / d; break;
    case 1: p = 1.0 / (d * butter); break;
    case 2: p = o4 / d; break;
    case 3: p = o4 / d * o4 / butter; break;
    case 4: p = (omega / q) * (omega / q) / d; break;
    case 5: p = dip / d; break;
    case 6: p = (1.0 + o2) * (1.0 + o2) / d; break;
    case 7: p = ladder_power(omega, r); break;
    case 8: p = comb_power(s, sr, fc, f, r); break;
    default: p = formant_power(s, sr, fc, f, r); break;
  }
  const double m = std::sqrt(std::max(p, 1e-18));
  const double x = std::clamp(static_cast<double>(s.mix), 0.0, 1.0);
  // Adds magnitudes, not phases: a notch at its cutoff with mix 0.5 reads about -6 dB.
  const double wet = x * m + (1.0 - x);
  return static_cast<float>(20.0 * std::log10(std::max(wet, 1e-9)));
}

}  // namespace hm
