#pragma once
// Second-order filter sections (transposed direct form II, single precision) and the
// cookbook designer shared by devices and panels, so drawn curves match what is heard.
#include <cstdint>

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

// gain_db is read by Peak and the shelves only; freq is held to 10 Hz .. 0.49 x rate.
// [any-thread, no alloc]
BiquadCoeffs biquad_design(BiquadKind kind, float sample_rate, float freq_hz, float q,
                           float gain_db);

}  // namespace hm
