// The sample loop that feeds analysis frames and hands out output one frame late, and the
// frame step: both channels packed into one complex transform, per-bin power smoothing,
// the cuts of each row, per-bin gains, the inverse transform and overlap-add.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/dsp/vocal_rhythm/resonance.h"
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
  const std::size_t frames = std::min(left.size(), right.size());
  const std::size_t n = frame_size_, h = hop_;
  Tap& tap_in = taps_->taps[0];
  Tap& tap_out = taps_->taps[1];
  const float target = s_.out_gain_target, coef = s_.out_gain_coef;
  float gain = out_gain_;
  std::size_t i = 0;
  while (i < frames) {
    const std::size_t run = std::min(frames - i, n - fill_);
    float* in0 = input_[0].data() + fill_;
    float* in1 = input_[1].data() + fill_;
    const float* out0 = ready_[0].data() + (fill_ - (n - h));
    const float* out1 = ready_[1].data() + (fill_ - (n - h));
    for (std::size_t s = 0; s < run; ++s) {
      const float l = left[i + s], r = right[i + s];
      in0[s] = l;
      in1[s] = r;
      const float d = target - gain;
      gain = std::fabs(d) < 1e-7f ? target : gain + d * coef;
      const float ol = out0[s] * gain, orr = out1[s] * gain;
      left[i + s] = ol;
      right[i + s] = orr;
      tap_in.write((l + r) * 0.5f);
      tap_out.write((ol + orr) * 0.5f);
    }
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
  float* spec = reinterpret_cast<float*>(spectrum_.data());
  const float* a = input_[0].data();
  const float* b = input_[1].data();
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
  fft_forward_->execute(spectrum_);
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

  const float peak = rebuild_spectrum();
  fft_inverse_->execute(spectrum_);
  overlap_add();
  write_band_tap();
  taps_->set_value(0, peak);
  taps_->set_value(3, 1.0f);
}

// The two channels' spectra come apart from the one transform by its conjugate symmetry:
// with X = bin j and Y = bin N - j, Sa = (X + conj Y) / 2 and Sb = (X - conj Y) / 2i.
void SothrenDevice::split_and_smooth_power() {
  const std::size_t n = frame_size_, half = n / 2;
  const Complex* x = spectrum_.data();
  float* p0 = power_[0].data();
  float* p1 = power_[1].data();
  const float c = s_.power_coef;
  const bool linked = s_.stereo == 0;
  for (std::size_t j = 0; j <= half; ++j) {
    const Complex X = x[j], Y = x[j == 0 ? 0 : n - j];
    const float sa_re = (X.real() + Y.real()) * 0.5f, sa_im = (X.imag() - Y.imag()) * 0.5f;
    const float sb_re = (X.imag() + Y.imag()) * 0.5f, sb_im = -(X.real() - Y.real()) * 0.5f;
    const float pa = sa_re * sa_re + sa_im * sa_im;
    const float pb = sb_re * sb_re + sb_im * sb_im;
    const float mean = (pa + pb) * 0.5f;
    p0[j] = smooth_power(p0[j], linked ? mean : pa, c);
    p1[j] = smooth_power(p1[j], linked ? mean : pb, c);
  }
}

// gain_[row] = the per-bin gain of that row: the cut scaled by mix, or what it removes.
void SothrenDevice::compute_gains(std::size_t row) {
  const float* red = reduction_db_[row].data();
  float* g = gain_[row].data();
  const float mix = s_.mix;
  const bool delta = s_.delta;
  for (std::size_t k = 0; k < bins(); ++k) {
    // Uncut bins skip the power of ten (it would give exactly 1).
    const float kept = red[k] > 0.0f ? db_to_gain(-red[k]) : 1.0f;
    const float v = 1.0f - (1.0f - kept) * mix;
    g[k] = delta ? 1.0f - v : v;
  }
}

// Applies the gains of both rows to the two packed spectra; returns the largest cut.
float SothrenDevice::rebuild_spectrum() {
  const std::size_t n = frame_size_, half = n / 2;
  compute_gains(0);
  if (s_.stereo == 0)
    std::copy(gain_[0].begin(), gain_[0].end(), gain_[1].begin());
  else
    compute_gains(1);
  const float* g0 = gain_[0].data();
  const float* g1 = gain_[1].data();
  Complex* x = spectrum_.data();
  for (std::size_t j = 0; j <= half; ++j) {
    const std::size_t m = j == 0 ? 0 : n - j;
    const Complex X = x[j], Y = x[m];
    const float sa_re = (X.real() + Y.real()) * 0.5f, sa_im = (X.imag() - Y.imag()) * 0.5f;
    const float sb_re = (X.imag() + Y.imag()) * 0.5f, sb_im = -(X.real() - Y.real()) * 0.5f;
    const float ar = g0[j] * sa_re, ai = g0[j] * sa_im;
    const float br = g1[j] * sb_re, bi = g1[j] * sb_im;
    x[j] = {ar - bi, ai + br};
    // The mirror bin only exists between DC and Nyquist; those two are written once.
    if (j < m) x[m] = {ar + bi, -ai + br};
  }
  float peak = 0.0f;
  for (int r = 0; r < 2; ++r)
    for (float v : reduction_db_[r]) peak = v > peak ? v : peak;  // NaN never wins
  return peak;
}

void SothrenDevice::overlap_add() {
  const std::size_t n = frame_size_, h = hop_;
  // Squared periodic Hann windows sum to 1.5 at a hop of N / 4; the transforms add N.
  const float scale = 1.0f / (1.5f * static_cast<float>(n));
  const float* spec = reinterpret_cast<const float*>(spectrum_.data());
  const float* w = window_.data();
  float* o0 = overlap_[0].data();
  float* o1 = overlap_[1].data();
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
  for (int c = 0; c < 2; ++c) {
    float* o = overlap_[c].data();
    std::memcpy(ready_[c].data(), o, h * sizeof(float));
    std::memmove(o, o + h, (n - h) * sizeof(float));
    std::fill(o + (n - h), o + n, 0.0f);
    // The last hop of input keeps stale samples until the next hop overwrites them.
    std::memmove(input_[c].data(), input_[c].data() + h, (n - h) * sizeof(float));
  }
}

void SothrenDevice::write_band_tap() {
  Tap& tap = taps_->taps[2];
  const float* r0 = reduction_db_[0].data();
  const float* r1 = reduction_db_[1].data();
  for (const auto& [first, last] : display_bands_) {
    float m = 0.0f;
    for (std::size_t k = first; k <= last; ++k) {
      m = r0[k] > m ? r0[k] : m;
      m = r1[k] > m ? r1[k] : m;
    }
    tap.write(m);
  }
}

}  // namespace hm
