#pragma once
// Up- and down-sampling filter pair for oversampled nonlinearities: a 12th-order
// Butterworth low-pass per direction, designed at the oversampled rate.
#include <array>
#include <cstddef>

#include "engine/dsp/filters/biquad.h"

namespace hm {

class Oversampler {
 public:
  // Per input sample x and sub-sample k < factor: u = filter_up(x, k != 0),
  // y = f(u), d = filter_down(y); the owner keeps one d per input sample.

  // Cheap when neither the rate nor the factor changed: the history stays.
  // [main-thread] or [audio-thread, no alloc]
  void set(float sample_rate, unsigned factor);
  // [audio-thread, no alloc]
  float filter_up(float x, bool zero_stuffed) {
    if (factor_ < 2) return x;
    // The factor restores the energy lost to the inserted zeros; 1e-20 keeps the
    // recursive state out of denormals in silence.
    float v = (zero_stuffed ? 0.0f : x * static_cast<float>(factor_)) + 1e-20f;
    for (auto& s : up_) v = s.process(v);
    return v;
  }
  // [audio-thread, no alloc]
  float filter_down(float y) {
    if (factor_ < 2) return y;
    float v = y + 1e-20f;
    for (auto& s : down_) v = s.process(v);
    return v;
  }

  // [audio-thread, no alloc] Silences the history of both chains; the design stays.
  void clear() {
    for (auto& s : up_) s.clear();
    for (auto& s : down_) s.clear();
  }

  unsigned factor() const { return factor_; }
  float sample_rate() const { return sample_rate_; }
  const std::array<Biquad, 6>& up() const { return up_; }
  const std::array<Biquad, 6>& down() const { return down_; }

 private:
  unsigned factor_ = 0;  // 0 until the first set, so that one always designs
  std::array<Biquad, 6> up_{};
  std::array<Biquad, 6> down_{};
  float sample_rate_ = 0.0f;
};

}  // namespace hm
