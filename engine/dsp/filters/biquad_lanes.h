#pragma once
// Two channels' copies of one filter section run side by side in the lanes of one SSE vector
// (lane 0 left, lane 1 right; lanes 2 and 3 idle), or four sections of their own side by side,
// with the state in registers for a whole run.
// The arithmetic is Biquad::process's, lane by lane, so the results are the same to the bit.
#include "engine/dsp/filters/biquad.h"

namespace hm {

using StereoLanes = float __attribute__((vector_size(16)));

struct BiquadLanes {
  StereoLanes b0, b1, b2, a1, a2, z1, z2;

  // [audio-thread, no alloc] the coefficients of `left` (both channels share them) and both states.
  static BiquadLanes load(const Biquad& left, const Biquad& right) {
    const BiquadCoeffs& c = left.coeffs;
    return {StereoLanes{} + c.b0, StereoLanes{} + c.b1, StereoLanes{} + c.b2, StereoLanes{} + c.a1,
            StereoLanes{} + c.a2, StereoLanes{left.z1, right.z1, 0, 0}, StereoLanes{left.z2, right.z2, 0, 0}};
  }
  // [audio-thread, no alloc]
  void store(Biquad& left, Biquad& right) const {
    left.z1 = z1[0], left.z2 = z2[0];
    right.z1 = z1[1], right.z2 = z2[1];
  }
  // [audio-thread, no alloc] four sections with their own coefficients, one per lane.
  static BiquadLanes load(const Biquad& a, const Biquad& b, const Biquad& c, const Biquad& d) {
    auto lanes = [&](float BiquadCoeffs::*k) { return StereoLanes{a.coeffs.*k, b.coeffs.*k, c.coeffs.*k, d.coeffs.*k}; };
    return {lanes(&BiquadCoeffs::b0), lanes(&BiquadCoeffs::b1), lanes(&BiquadCoeffs::b2),
            lanes(&BiquadCoeffs::a1), lanes(&BiquadCoeffs::a2), StereoLanes{a.z1, b.z1, c.z1, d.z1},
            StereoLanes{a.z2, b.z2, c.z2, d.z2}};
  }
  // [audio-thread, no alloc]
  void store(Biquad& a, Biquad& b, Biquad& c, Biquad& d) const {
    a.z1 = z1[0], a.z2 = z2[0];
    b.z1 = z1[1], b.z2 = z2[1];
    c.z1 = z1[2], c.z2 = z2[2];
    d.z1 = z1[3], d.z2 = z2[3];
  }
  // [audio-thread, no alloc] states under 1e-30 to zero. In silence they sink towards zero and
  // would settle on subnormal values, which cost many times more per operation; once per run
  // of samples is enough to stay clear of them.
  void flush_tiny() {
    const StereoLanes tiny = StereoLanes{} + 1e-30f;
    z1 = (z1 < 0.0f ? -z1 : z1) < tiny ? StereoLanes{} : z1;
    z2 = (z2 < 0.0f ? -z2 : z2) < tiny ? StereoLanes{} : z2;
  }
  // [audio-thread, no alloc]
  StereoLanes process(StereoLanes v) {
    const StereoLanes out = b0 * v + z1;
    z1 = b1 * v - a1 * out + z2;
    z2 = b2 * v - a2 * out;
    return out;
  }
};

}  // namespace hm
