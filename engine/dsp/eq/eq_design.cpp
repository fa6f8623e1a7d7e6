/*
 * Computes filter coefficients for an EQ band and evaluates the response those coefficients give.
 * A frequency is first prewarped to g, then design_eq_band_at picks the mix of input, band-pass
 * and low-pass outputs for the type, and design_cut chains several sections for steep slopes.
 * eq_band_power multiplies the responses of the same sections, so a change to a design reaches the
 * drawn curve without further edits. Nothing here keeps state between calls.
 */
#include "engine/dsp/eq/eq_design.h"

#include <cmath>
#include <numbers>

#include "engine/util/numerics.h"

namespace hm {
namespace {

constexpr double kSqrt2 = 1.414213562373095;
constexpr double kButterworthQ = 0.7071067811865476;

// Limits that also take a NaN to the lower end, so a bad value never reaches a filter state.
double limit(double v, double lo, double hi) { return nan_min(nan_max(v, lo), hi); }

// a1 to a3 solve the section's feedback loop ahead of time, so SvfSection::tick needs no division.
// They depend on g and k and must be recomputed whenever either changes.
SvfSection second_order(double g, double k, double m0, double m1, double m2) {
  SvfSection s;
  s.g = g;
  s.k = k;
  s.m0 = m0;
  s.m1 = m1;
  s.m2 = m2;
  s.a1 = 1 / (1 + g * (g + k));
  s.a2 = g * s.a1;
  s.a3 = g * s.a2;
  return s;
}

// Each 6 dB per octave is one filter order. A slope of 18 gives order 3: one first-order section
// plus one pair with theta = pi/6 and qb = 1. The steepest, 96, gives order 16 and 8 pairs, which
// exactly fills kEqMaxSections, so a steeper slope would need a larger array.
std::size_t design_cut(bool low_cut, double g, double q, double slope, EqSections& out) {
  const int order = static_cast<int>(snap_eq_slope(slope) / 6);
  std::size_t n = 0;
  if (order % 2 == 1) {
    SvfSection s;
    // tick reads only k in a first-order section, but eq_band_power divides by g, so both must be
    // set.
    s.g = g;
    s.k = g / (1 + g);
    s.m0 = low_cut ? 1 : 0;
    s.m2 = low_cut ? 0 : 1;
    s.first_order = true;
    out[n++] = s;
  }
  for (int i = 0; i < order / 2; ++i) {
    const double theta = (2 * i + 1) * std::numbers::pi / (2 * order);
    const double qb = 1 / (2 * std::sin(theta));
    // Only the most resonant pole pair takes the band's Q, so q = 0.7071 stays Butterworth.
    const double k = 1 / (i == 0 ? qb * q / kButterworthQ : qb);
    out[n++] = low_cut ? second_order(g, k, 1, -k, -1) : second_order(g, k, 0, 0, 1);
  }
  return n;
}

}  // namespace

double eq_prewarp(double freq, double sample_rate) {
  // The tangent runs off to infinity at half the sample rate, and g = 0 would break the division
  // in eq_band_power; the limits keep clear of both ends.
  const double fc = limit(freq, 5, 0.49 * sample_rate);
  return std::tan(std::numbers::pi * fc / sample_rate);
}

std::size_t design_eq_band(const EqBandParams& params, double sample_rate, double gain_db, EqSections& sections) {
  return design_eq_band_at(params, eq_prewarp(params.freq, sample_rate), gain_db, sections);
}

SvfSection design_eq_bell(double g, double q, double gain_db) {
  // Dividing by 40 makes a the square root of the linear gain: at +12 dB a is about 2.0, and the
  // bell peaks at a * a, about 3.98.
  const double a = std::pow(10.0, limit(gain_db, -60, 60) / 40);
  // A cut of the same size is the exact inverse of the boost.
  const double kb = 1 / (limit(q, 0.05, 40) * a);
  return second_order(g, kb, 1, kb * (a * a - 1), 0);
}

std::size_t design_eq_band_at(const EqBandParams& params, double g, double gain_db, EqSections& sections) {
  if (params.type == kEqBell) {
    sections[0] = design_eq_bell(g, params.q, gain_db);
    return 1;
  }
  const double q = limit(params.q, 0.05, 40);
  if (params.type == kEqLowCut || params.type == kEqHighCut)
    return design_cut(params.type == kEqLowCut, g, q, params.slope, sections);
  const double a = std::pow(10.0, limit(gain_db, -60, 60) / 40);
  const double k = 1 / q;
  // Shelves move g by the square root of a, which puts the middle of the slope at the band's
  // frequency. The tilt has gain 1/a at the bottom and a at the top, so a gain of 6 dB turns the
  // lows down 3 dB and the highs up 3 dB.
  switch (params.type) {
    case kEqLowShelf: sections[0] = second_order(g / std::sqrt(a), k, 1, k * (a - 1), a * a - 1); break;
    case kEqHighShelf: sections[0] = second_order(g * std::sqrt(a), k, a * a, k * (1 - a) * a, 1 - a * a); break;
    case kEqNotch: sections[0] = second_order(g, k, 1, -k, 0); break;
    case kEqBandPass: sections[0] = second_order(g, k, 0, k, 0); break;
    case kEqTilt: sections[0] = second_order(g * std::sqrt(a), k, a, k * (1 - a), (1 - a * a) / a); break;
    default: sections[0] = design_eq_bell(g, params.q, gain_db);
  }
  return 1;
}

SvfSection design_probe_filter(std::uint8_t type, double freq, double q, double sample_rate) {
  const double g = eq_prewarp(freq, sample_rate);
  switch (type) {
    case kEqLowShelf:
    case kEqHighCut: return second_order(g, kSqrt2, 0, 0, 1);
    case kEqHighShelf:
    case kEqLowCut:
    case kEqTilt: return second_order(g, kSqrt2, 1, -kSqrt2, -1);
    default: {
      const double k = 1 / limit(q, 0.5, 12);
      return second_order(g, k, 0, k, 0);
    }
  }
}

double eq_band_power(const EqSections& sections, std::size_t count, double x) {
  double p = 1;
  for (std::size_t i = 0; i < count; ++i) {
    const SvfSection& s = sections[i];
    // Frequency relative to this section's own g, not the band's, because shelves and tilt shift
    // theirs.
    const double w = x / s.g;
    const double w2 = w * w;
    if (s.first_order) {
      p *= (s.m2 * s.m2 + s.m0 * s.m0 * w2) / (1 + w2);
      continue;
    }
    const double n_re = s.m0 * (1 - w2) + s.m2, n_im = (s.m0 * s.k + s.m1) * w;
    const double d_re = 1 - w2, d_im = s.k * w;
    p *= (n_re * n_re + n_im * n_im) / (d_re * d_re + d_im * d_im);
  }
  // A notch has zero power at its centre; the floor turns that into -300 dB instead of minus
  // infinity.
  return count == 0 ? 1 : nan_max(p, 1e-30);
}

double eq_band_response_db(const EqBandDesign& design, double x) {
  if (design.count == 0) return 0;
  return 10 * std::log10(eq_band_power(design.sections, design.count, x));
}

}  // namespace hm
