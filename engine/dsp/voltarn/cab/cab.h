#pragma once
// The cabinet: a speaker-and-microphone response kept as 60 dB values on the 1/6-octave grid
// from 25 Hz, the stock curves of the built-in rigs, the minimum-phase impulse response made
// from a curve, and the FFT convolution of offline renders.
#include <cstddef>
#include <span>
#include <vector>

#include "engine/dsp/filters/biquad.h"
#include "engine/dsp/voltarn/rigdata/rig.h"

namespace hm::voltarn {

struct CabBand {
  float freq_hz;
  float q;
  BiquadKind kind;
  float gain_db;
};

// [any-thread] frequency of grid point i: 25 x 2^(i/6) Hz.
double cab_grid_hz(std::size_t i);

// [any-thread] the summed magnitude response of the bands (designed at 96 kHz) at f, in dB.
float cab_curve_db(std::span<const CabBand> bands, double freq_hz);

// [any-thread] the six bands of an instrument's stock cabinet.
std::span<const CabBand> stock_cab_bands(RigInstrument instrument);

// [any-thread] the 60-point stock curve, held to -60..+12 dB.
std::vector<float> stock_cab_curve(RigInstrument instrument);

// [any-thread] taps of the cabinet response at the rate it runs at (1024 / 2048 at 48 kHz).
std::size_t cab_ir_len(RigInstrument instrument, double rate);

// [any-thread] the FFT size build_cab_ir works at for n taps.
std::size_t cab_fft_size(std::size_t n);

// [main-thread] a minimum-phase response of n taps for the curve (at least two points) at the
// rate, by the real cepstrum in double precision; the last quarter fades out.
std::vector<float> build_cab_ir(std::span<const float> curve_db, double rate, std::size_t n);

// [main-thread] x convolved with h, cut to x's length (overlap-add of FFT blocks).
std::vector<float> convolve_ir(std::span<const float> x, std::span<const float> h);

}  // namespace hm::voltarn
