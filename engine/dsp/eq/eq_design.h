#pragma once
// An EQ band as a cascade of trapezoidal state-variable sections in double precision: zero
// latency, minimum phase, and cheap enough to redesign every 16 frames while a band glides. The
// panel draws with the same design and response, so what is drawn is what is heard.
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/dsp/eq/eq_band.h"

namespace hm {

inline constexpr std::size_t kEqMaxSections = 8;

struct SvfState {
  double ic1 = 0;
  double ic2 = 0;
};

struct SvfSection {
  double g = 0;   // tan(pi fc / fs)
  double k = 0;   // damping 1/Q; a first-order section keeps g / (1 + g) here
  double m0 = 0;  // input (first order: high-pass output)
  double m1 = 0;  // band-pass output
  double m2 = 0;  // low-pass output
  double a1 = 0;
  double a2 = 0;
  double a3 = 0;
  bool first_order = false;

  // [audio-thread, no alloc]
  double tick(double x, SvfState& s) const {
    if (first_order) {
      const double d = (x - s.ic1) * k;
      const double lp = s.ic1 + d;
      s.ic1 = lp + d;
      return m0 * (x - lp) + m2 * lp;
    }
    const double t = x - s.ic2;
    const double bp = a1 * s.ic1 + a2 * t;
    const double lp = s.ic2 + a2 * s.ic1 + a3 * t;
    s.ic1 = 2 * bp - s.ic1;
    s.ic2 = 2 * lp - s.ic2;
    return m0 * x + m1 * bp + m2 * lp;
  }
};

using EqSections = std::array<SvfSection, kEqMaxSections>;

struct EqBandDesign {
  EqSections sections{};
  std::size_t count = 0;
};

// [any-thread, no alloc] band's sections for gain_db (the caller's scaled and dynamic gain; cuts,
// notch and band-pass ignore it); returns how many are in use. Reads freq, q, slope and type.
std::size_t design_eq_band(const EqBandParams& params, double sample_rate, double gain_db, EqSections& sections);

// [any-thread, no alloc] the same for a prewarped frequency g = tan(pi fc / fs) worked out before
// (fc already limited); lets a band whose frequency holds still skip the tangent.
std::size_t design_eq_band_at(const EqBandParams& params, double g, double gain_db, EqSections& sections);

// [any-thread, no alloc] the section design_eq_band_at gives a bell.
SvfSection design_eq_bell(double g, double q, double gain_db);

// [any-thread, no alloc] tan(pi fc / fs) with fc limited to 5 Hz .. 0.49 fs.
double eq_prewarp(double freq, double sample_rate);

// [any-thread, no alloc] one section that passes the region a band of this type works on: the
// dynamic detector's and the solo listen path's filter.
SvfSection design_probe_filter(std::uint8_t type, double freq, double q, double sample_rate);

// [any-thread, no alloc] power response of the first `count` sections at x = tan(pi f / fs),
// linear, floored at 1e-30 (1 for no sections).
double eq_band_power(const EqSections& sections, std::size_t count, double x);
// [any-thread, no alloc] the same in dB.
double eq_band_response_db(const EqBandDesign& design, double x);

}  // namespace hm
