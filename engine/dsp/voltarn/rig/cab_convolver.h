#pragma once
// A rig chain's cabinet: the response convolved sample by sample with no latency. The first
// partition of 64 taps is a direct dot product over a doubled history; the rest runs as a
// uniformly partitioned overlap-save convolution, worked once per 64 samples for the next 64, so
// a 2048-tap response costs a tenth of its direct form. Matches the direct form to within float
// rounding.
#include <memory>
#include <span>
#include <vector>

#include "engine/dsp/fft/fft.h"

namespace hm::voltarn {

class CabConvolver {
 public:
  static constexpr std::size_t kBlock = 64;

  // [main-thread] the flat cabinet: one tap of 1.
  CabConvolver();

  // [main-thread] room for n taps, so that a later set() with up to n taps allocates nothing.
  void reserve(std::size_t n);
  // [audio-thread, no alloc when reserved] the new response, every history silent.
  void set(std::span<const float> ir);
  // [audio-thread, no alloc] pushes t and returns the response's output for it.
  float step(float t);
  // [audio-thread, no alloc] silences every history; the response stays.
  void clear();
  // [audio-thread, no alloc] the other's histories, when both hold responses of one length.
  void copy_state_from(const CabConvolver& other);

  std::size_t taps() const { return n_; }

 private:
  void run_block();

  std::shared_ptr<const RealFftPlan> fwd_, inv_;
  std::size_t n_ = 1;
  std::size_t parts_ = 0;  // partitions after the first
  std::vector<float> head_;     // the first min(n, 64) taps
  std::vector<float> history_;  // 2 x 64, newest at pos_
  std::size_t pos_ = 0;
  // Spectra kept as separate real and imaginary rows (parts_ x stride each), so the products
  // run on vector lanes: partitions 1.. of the response, and the last input windows as a ring.
  std::vector<float> spectra_re_, spectra_im_;
  std::vector<float> fdl_re_, fdl_im_;
  FftBuffer<Complex> bins_;
  std::size_t fdl_at_ = 0;
  FftBuffer<float> window_;     // the last two input blocks
  FftBuffer<Complex> acc_;
  FftBuffer<float> time_;
  std::vector<float> tail_;     // later partitions' output for the block being played
  std::size_t r_ = 0;           // position inside the block
};

}  // namespace hm::voltarn
