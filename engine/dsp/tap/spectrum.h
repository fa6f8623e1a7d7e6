#pragma once
// The analysis step of the editor's spectrum display: the newest samples of a scope tap,
// Hann-windowed and transformed, as dB per FFT bin (floor -140 dB).
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "engine/dsp/fft/fft.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

class TapSpectrum {
 public:
  // [main-thread] N = the smallest power of two not below `size` (1 for 0 and 1); plans the
  // transform once and makes every buffer.
  explicit TapSpectrum(std::size_t size);

  // [gui-thread, no alloc] Updates the magnitudes from the tap's newest N values (zeros in
  // front when it holds fewer).
  void analyze(const Tap& tap);

  std::size_t size() const { return n_; }
  // dB of bins 0 .. N/2 - 1; a full-scale sine on a bin centre reads about 0 dB.
  std::span<const float> magnitudes() const { return magnitudes_; }
  // The same bins as power (10^(dB / 10)), for averaging over bands without a pow per bin.
  std::span<const float> powers() const { return powers_; }

 private:
  std::size_t n_;
  std::vector<float> window_;
  std::vector<float> latest_;
  FftBuffer<float> frame_;
  FftBuffer<Complex> spectrum_;
  std::shared_ptr<const RealFftPlan> plan_;
  std::vector<float> magnitudes_;
  std::vector<float> powers_;
};

}  // namespace hm
