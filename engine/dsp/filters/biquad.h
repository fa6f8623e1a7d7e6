#pragma once
// Second-order filter sections (transposed direct form II, single precision) and the
// cookbook designer shared by devices and panels, so drawn curves match what is heard.
#include <cstdint>

#include "engine/util/lanes.h"

namespace hm {

enum class BiquadKind : std::uint8_t {
  LowPass = 0,
  HighPass = 1,
  Peak = 2,
  LowShelf = 3,
  HighShelf = 4,
  BandPass = 5,  // constant 0 dB peak gain
};

// Already divided by a0.
struct BiquadCoeffs {
  float b0 = 1.0f;
  float b1 = 0.0f;
  float b2 = 0.0f;
  float a1 = 0.0f;
  float a2 = 0.0f;
};

struct Biquad {
  BiquadCoeffs coeffs;  // pass-through until designed
  float z1 = 0.0f;
  float z2 = 0.0f;

  // [audio-thread, no alloc]
  float process(float v) {
    const float out = coeffs.b0 * v + z1;
    z1 = coeffs.b1 * v - coeffs.a1 * out + z2;
    z2 = coeffs.b2 * v - coeffs.a2 * out;
    return out;
  }
  // [audio-thread, no alloc]
  void clear() { z1 = z2 = 0.0f; }
};

// Two sections in the two lanes of one vector, each lane working as Biquad::process does: a
// stereo pair's filters at the cost of one. Taken from two sections and handed back to them.
struct BiquadPair {
  Lanes2 b0, b1, b2, a1, a2, z1, z2;

  BiquadPair(const Biquad& l, const Biquad& r)
      : b0{l.coeffs.b0, r.coeffs.b0},
        b1{l.coeffs.b1, r.coeffs.b1},
        b2{l.coeffs.b2, r.coeffs.b2},
        a1{l.coeffs.a1, r.coeffs.a1},
        a2{l.coeffs.a2, r.coeffs.a2},
        z1{l.z1, r.z1},
        z2{l.z2, r.z2} {}
  // [audio-thread, no alloc]
  Lanes2 process(Lanes2 v) {
    const Lanes2 out = b0 * v + z1;
    z1 = b1 * v - a1 * out + z2;
    z2 = b2 * v - a2 * out;
    return out;
  }
  // [audio-thread, no alloc] the lanes' memories back into the sections they came from.
  void store(Biquad& l, Biquad& r) const {
    l.z1 = z1[0];
    l.z2 = z2[0];
    r.z1 = z1[1];
    r.z2 = z2[1];
  }
};

// gain_db is read by Peak and the shelves only; freq is held to 10 Hz .. 0.49 x rate.
// [any-thread, no alloc]
BiquadCoeffs biquad_design(BiquadKind kind, float sample_rate, float freq_hz, float q,
                           float gain_db);

}  // namespace hm
