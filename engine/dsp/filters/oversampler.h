#pragma once
// Up- and down-sampling filter pair for oversampled nonlinearities: a 12th-order
// Butterworth low-pass per direction, designed at the oversampled rate.
#include <array>
#include <cstddef>

#include "engine/dsp/filters/biquad.h"
#include "engine/dsp/filters/biquad_lanes.h"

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

  // Block forms for two channels of equal design side by side (lane 0 left, 1 right), with the
  // same results as the per-sample calls: `out` receives frames x factor sub-samples of
  // filter_up; down_pair runs filter_down over n sub-samples in place.
  // [audio-thread, no alloc]
  static void up_pair(Oversampler& left, Oversampler& right, const float* xl, const float* xr, std::size_t frames,
                      StereoLanes* out);
  // [audio-thread, no alloc]
  static void down_pair(Oversampler& left, Oversampler& right, StereoLanes* io, std::size_t n);
  // [audio-thread, no alloc] up_pair of one stretch and down_pair of another, whose curve is
  // already done, in one pass: the two chains do not depend on each other, so each step of one
  // runs beside the other's instead of waiting on its own last step. Either count may be 0.
  // The results are those of the two separate calls, to the bit.
  static void up_down_pair(Oversampler& left, Oversampler& right, const float* xl, const float* xr,
                           std::size_t frames, StereoLanes* up_out, StereoLanes* down_io, std::size_t down_n);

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
