// The sample loop that feeds analysis frames and hands out output one frame late, and the
// frame step: both channels packed into one complex transform, per-bin power smoothing,
// the cuts of each row, per-bin gains, the inverse transform and overlap-add.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/dsp/vocal_rhythm/resonance.h"
#include "engine/util/decibels.h"
#include "engine/util/vector_clones.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

constexpr float kPowerFloor = 1e-24f;

// One row's smoothed power; a result that is not a number falls back to the floor.
inline float smooth_power(float p, float target, float coef) {
  const float v = p + (target - p) * coef;
  return v > kPowerFloor ? v : kPowerFloor;
}

}  // namespace

void SothrenDevice::process(std::span<float> left, std::span<float> right, const ProcessContext&) {
  stream(left, right);
}

HM_VECTOR_CLONES void SothrenDevice::stream(std::span<float> left, std::span<float> right) {
  const std::size_t frames = std::min(left.size(), right.size());
  const std::size_t n = frame_size_, h = hop_;
  Tap& tap_in = taps_->taps[0];
  Tap& tap_out = taps_->taps[1];
  const float target = s_.out_gain_target, coef = s_.out_gain_coef;
  float gain = out_gain_;
  // The meters take each stretch as one block; a stretch never crosses a frame step.
  constexpr std::size_t kStretch = 128;
  float mono_in[kStretch], mono_out[kStretch];
  std::size_t i = 0;
  while (i < frames) {
    const std::size_t run = std::min({frames - i, n - fill_, kStretch});
    float* __restrict in0 = input_[0].data() + slide_ + fill_;
    float* __restrict in1 = input_[1].data() + slide_ + fill_;
    const float* __restrict out0 = ready_[0].data() + (fill_ - (n - h));
    const float* __restrict out1 = ready_[1].data() + (fill_ - (n - h));
    float* __restrict l = left.data() + i;
    float* __restrict r = right.data() + i;
    for (std::size_t s = 0; s < run; ++s) {
      in0[s] = l[s];
      in1[s] = r[s];
      mono_in[s] = (l[s] + r[s]) * 0.5f;
    }
    if (gain == target) {
      // A settled gain stays exactly where it is, sample after sample.
      for (std::size_t s = 0; s < run; ++s) {
        l[s] = out0[s] * gain;
        r[s] = out1[s] * gain;
      }
    } else {
      for (std::size_t s = 0; s < run; ++s) {
        const float d = target - gain;
        gain = std::fabs(d) < 1e-7f ? target : gain + d * coef;
        l[s] = out0[s] * gain;
        r[s] = out1[s] * gain;
      }
    }
    for (std::size_t s = 0; s < run; ++s) mono_out[s] = (l[s] + r[s]) * 0.5f;
    tap_in.write_block(mono_in, run);
    tap_out.write_block(mono_out, run);
    i += run;
    fill_ += run;
    if (fill_ == n) {
      frame_step();
      fill_ = n - h;
    }
  }
  out_gain_ = gain;
}

void SothrenDevice::frame_step() {
  const std::size_t n = frame_size_;
  float* spec = reinterpret_cast<float*>(frame_.data());
  const float* a = input_[0].data() + slide_;
  const float* b = input_[1].data() + slide_;
  const float* w = window_.data();
  // Linked mode transforms left and right; the others mid and side. One channel rides in
  // the real part and the other in the imaginary part.
  if (s_.stereo == 0) {
    for (std::size_t j = 0; j < n; ++j) {
      spec[2 * j] = a[j] * w[j];
      spec[2 * j + 1] = b[j] * w[j];
    }
  } else {
    for (std::size_t j = 0; j < n; ++j) {
      spec[2 * j] = ((a[j] + b[j]) * 0.5f) * w[j];
      spec[2 * j + 1] = ((a[j] - b[j]) * 0.5f) * w[j];
    }
  }
  fft_forward_->execute(frame_, spectrum_);
  split_and_smooth_power();

  switch (s_.stereo) {
    case 0:
      compute_reduction(0);
      std::copy(reduction_db_[0].begin(), reduction_db_[0].end(), reduction_db_[1].begin());
      break;
    case 1:
      compute_reduction(0);
      compute_reduction(1);
      break;
    case 2:
      compute_reduction(0);
      std::fill(reduction_db_[1].begin(), reduction_db_[1].end(), 0.0f);
      break;
    default:
      compute_reduction(1);
      std::fill(reduction_db_[0].begin(), reduction_db_[0].end(), 0.0f);
      break;
  }

  rebuild_spectrum();
  fft_inverse_->execute(spectrum_, frame_);
  overlap_add();
  taps_->set_value(0, write_band_tap());
  taps_->set_value(3, 1.0f);
}

// The two channels' spectra come apart from the one transform by its conjugate symmetry:
// with X = bin j and Y = bin N - j, Sa = (X + conj Y) / 2 and Sb = (X - conj Y) / 2i.
// Y is read from `mirror_`, bins N - j laid out in the order of j, so that the per-bin loops
// run forwards over contiguous memory and vectorise.
namespace {

struct Split {
  float a_re, a_im, b_re, b_im;
};

inline Split split_bin(Complex x, Complex y) {
  return {(x.real() + y.real()) * 0.5f, (x.imag() - y.imag()) * 0.5f, (x.imag() + y.imag()) * 0.5f,
          -(x.real() - y.real()) * 0.5f};
}

// y[j] = x[(n - j) mod n] for j = 0 to n / 2, moved as whole 64-bit bins so the reversal
// runs as a vector loop.
HM_VECTOR_CLONES void mirror_bins(const Complex* x, Complex* y, std::size_t n) {
  using Bin = std::uint64_t __attribute__((may_alias));
  static_assert(sizeof(Complex) == sizeof(Bin));
  const Bin* __restrict from = reinterpret_cast<const Bin*>(x);
  Bin* __restrict to = reinterpret_cast<Bin*>(y);
  to[0] = from[0];
  for (std::size_t j = 1; j <= n / 2; ++j) to[j] = from[n - j];
}

}  // namespace

HM_VECTOR_CLONES void SothrenDevice::split_and_smooth_power() {
  const std::size_t n = frame_size_, half = n / 2;
  const Complex* x = spectrum_.data();
  Complex* y = mirror_.data();
  mirror_bins(x, y, n);
  float* p0 = power_[0].data();
  float* p1 = power_[1].data();
  const float c = s_.power_coef;
  if (s_.stereo == 0) {
    // Linked rows both follow the mean of the two channels' powers, which is a quarter of
    // |X|^2 + |Y|^2: the channels need not be taken apart for it.
    for (std::size_t j = 0; j <= half; ++j) {
      const float xr = x[j].real(), xi = x[j].imag(), yr = y[j].real(), yi = y[j].imag();
      const float mean = ((xr * xr + xi * xi) + (yr * yr + yi * yi)) * 0.25f;
      p0[j] = smooth_power(p0[j], mean, c);
      p1[j] = smooth_power(p1[j], mean, c);
    }
    return;
  }
  for (std::size_t j = 0; j <= half; ++j) {
    const Split s = split_bin(x[j], y[j]);
    p0[j] = smooth_power(p0[j], s.a_re * s.a_re + s.a_im * s.a_im, c);
    p1[j] = smooth_power(p1[j], s.b_re * s.b_re + s.b_im * s.b_im, c);
  }
}

namespace {

// g[k] = 10^(-red[k] / 20), the gain of each cut. Cuts are usually sparse: runs of uncut bins
// take their gain of exactly 1 without the power of ten, while runs holding a cut go through it
// as one vectorised loop.
template <class Gain>
[[gnu::always_inline]] inline void cut_gains(const float* __restrict red, float* __restrict g, std::size_t b, Gain gain) {
  constexpr std::size_t kRun = 16;
  for (std::size_t k0 = 0; k0 < b; k0 += kRun) {
    const std::size_t k1 = std::min(k0 + kRun, b);
    std::uint32_t bits = 0;  // any value other than +0 sets a bit
    for (std::size_t k = k0; k < k1; ++k) bits |= std::bit_cast<std::uint32_t>(red[k]);
    if (bits != 0) {
      for (std::size_t k = k0; k < k1; ++k) g[k] = gain(-red[k]);
    } else {
      for (std::size_t k = k0; k < k1; ++k) g[k] = 1.0f;
    }
  }
}

HM_VECTOR_CLONES void cut_gains(const float* __restrict red, float* __restrict g, std::size_t b) {
  cut_gains(red, g, b, [](float db) { return gain_from_db(db); });
}

#if HM_HAS_VECTOR_CLONES
// The same with each term of the series one fused step: a gain moves by at most a step of its
// last digit.
HM_AVX2_FMA void cut_gains_fma(const float* __restrict red, float* __restrict g, std::size_t b) {
  cut_gains(red, g, b, [](float db) { return gain_from_db(db); });
}
#endif

}  // namespace

// gain_[row] = the per-bin gain of that row: the cut scaled by mix, or what it removes.
HM_VECTOR_CLONES void SothrenDevice::compute_gains(std::size_t row) {
  const std::size_t b = bins();
  float* g = gain_[row].data();
#if HM_HAS_VECTOR_CLONES
  if (kCpuHasAvx2Fma)
    cut_gains_fma(reduction_db_[row].data(), g, b);
  else
#endif
    cut_gains(reduction_db_[row].data(), g, b);
  const float mix = s_.mix, flip = s_.delta ? 1.0f : 0.0f, sign = s_.delta ? -1.0f : 1.0f;
  for (std::size_t k = 0; k < b; ++k) g[k] = flip + sign * (1.0f - (1.0f - g[k]) * mix);
}

// Applies the gains of both rows to the two packed spectra: bin j becomes g0 Sa + i g1 Sb
// and its mirror N - j the conjugates of both. `mirror_` still holds bins N - j from the
// forward transform, so every read sees the unmodified spectrum.
HM_VECTOR_CLONES void SothrenDevice::rebuild_spectrum() {
  const std::size_t n = frame_size_, half = n / 2;
  compute_gains(0);
  Complex* x = spectrum_.data();
  if (s_.stereo == 0) {
    // Both rows hold one cut, and g Sa + i g Sb is g X: each bin and its mirror scale by the
    // gain of their row, no split needed.
    const float* __restrict g = gain_[0].data();
    float* __restrict v = reinterpret_cast<float*>(x);
    for (std::size_t j = 0; j <= half; ++j) {
      v[2 * j] *= g[j];
      v[2 * j + 1] *= g[j];
    }
    for (std::size_t j = half + 1; j < n; ++j) {
      v[2 * j] *= g[n - j];
      v[2 * j + 1] *= g[n - j];
    }
    return;
  }
  compute_gains(1);
  const float* g0 = gain_[0].data();
  const float* g1 = gain_[1].data();
  Complex* y = mirror_.data();
  for (std::size_t j = 0; j <= half; ++j) {
    const Split s = split_bin(x[j], y[j]);
    const float ar = g0[j] * s.a_re, ai = g0[j] * s.a_im;
    const float br = g1[j] * s.b_re, bi = g1[j] * s.b_im;
    x[j] = {ar - bi, ai + br};
    y[j] = {ar + bi, -ai + br};
  }
  // DC and Nyquist have no mirror: they are written once, through the first rule above.
  std::reverse_copy(y + 1, y + half, x + half + 1);
}

HM_VECTOR_CLONES void SothrenDevice::overlap_add() {
  const std::size_t n = frame_size_, h = hop_;
  // Squared periodic Hann windows sum to 1.5 at a hop of N / 4; the transforms add N.
  const float scale = 1.0f / (1.5f * static_cast<float>(n));
  const float* spec = reinterpret_cast<const float*>(frame_.data());
  const float* w = window_.data();
  float* o0 = overlap_[0].data() + slide_;
  float* o1 = overlap_[1].data() + slide_;
  if (s_.stereo == 0) {
    for (std::size_t j = 0; j < n; ++j) {
      const float t = w[j] * scale;
      o0[j] += spec[2 * j] * t;
      o1[j] += spec[2 * j + 1] * t;
    }
  } else {
    for (std::size_t j = 0; j < n; ++j) {
      const float t = w[j] * scale;
      const float re = spec[2 * j] * t, im = spec[2 * j + 1] * t;
      o0[j] += re + im;
      o1[j] += re - im;
    }
  }
  // Hand over one hop and slide a hop along. The accumulator slots the next frame adds to
  // beyond the current end are still zero: they were cleared when the frame last moved back.
  const bool back = slide_ + h + n > input_[0].size();
  for (int c = 0; c < 2; ++c) {
    float* o = overlap_[c].data() + slide_;
    std::memcpy(ready_[c].data(), o, h * sizeof(float));
    if (back) {
      float* start = overlap_[c].data();
      std::memmove(start, o + h, (n - h) * sizeof(float));
      std::fill(start + (n - h), start + overlap_[c].size(), 0.0f);
      // The last hop of input keeps stale samples until the next hop overwrites them.
      std::memmove(input_[c].data(), input_[c].data() + slide_ + h, (n - h) * sizeof(float));
    }
  }
  slide_ = back ? 0 : slide_ + h;
}

namespace {

// both[k] = the larger cut of the two rows; returns the largest of 0 and all of them (a NaN
// never wins), eight lanes at a time in the same pass.
HM_VECTOR_CLONES float merge_rows(const float* __restrict r0, const float* __restrict r1, float* __restrict both,
                                  std::size_t b) {
  using Lanes = float __attribute__((vector_size(32)));
  Lanes top = {};
  std::size_t k = 0;
  for (; k + 8 <= b; k += 8) {
    Lanes x, y;
    std::memcpy(&x, r0 + k, sizeof x);
    std::memcpy(&y, r1 + k, sizeof y);
    const Lanes m = x > y ? x : y;
    std::memcpy(both + k, &m, sizeof m);
    top = m > top ? m : top;
  }
  float largest = 0.0f;
  for (int l = 0; l < 8; ++l) largest = top[l] > largest ? top[l] : largest;
  for (; k < b; ++k) {
    both[k] = r0[k] > r1[k] ? r0[k] : r1[k];
    largest = both[k] > largest ? both[k] : largest;
  }
  return largest;
}

// The largest of 0 and cuts[first..last] per band. Most bands span a few bins; the wide top
// bands take eight lanes at a time so that no long chain of comparisons forms.
HM_VECTOR_CLONES void band_maxima(std::span<const SothrenDevice::Band> bands, const float* cuts, float* out) {
  using Lanes = float __attribute__((vector_size(32)));
  for (std::size_t c = 0; c < bands.size(); ++c) {
    std::size_t k = bands[c].first;
    const std::size_t end = std::size_t{bands[c].second} + 1;
    float m = 0.0f;  // 0 for a band with no bins
    if (k + 16 <= end) {
      Lanes lanes = {};
      for (; k + 8 <= end; k += 8) {
        Lanes v;
        std::memcpy(&v, cuts + k, sizeof v);
        lanes = v > lanes ? v : lanes;
      }
      for (int l = 0; l < 8; ++l) m = lanes[l] > m ? lanes[l] : m;
    }
    for (; k < end; ++k) m = cuts[k] > m ? cuts[k] : m;
    out[c] = m;
  }
}

}  // namespace

// Tap 2 gets each display band's largest cut of either row, one frame's bands published
// together; returns the largest overall.
float SothrenDevice::write_band_tap() {
  float* both = spread_db_.data();  // free again once the cuts are made
  const float largest = merge_rows(reduction_db_[0].data(), reduction_db_[1].data(), both, bins());
  float bands[kDisplayBands];
  band_maxima(display_bands_, both, bands);
  taps_->taps[2].write_block(bands, display_bands_.size());
  return largest;
}

}  // namespace hm
