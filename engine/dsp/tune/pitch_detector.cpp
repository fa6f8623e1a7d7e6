/*
 * Turns decimated samples into a period estimate and a voiced decision. push_decimated filters
 * each averaged sample into a ring and, once a hop is full, runs analyse, which copies the newest
 * stretch into a flat buffer, scores the lags in range and ends in one call of accept or reject.
 * Those two move the voiced flag and the period, which feed back into the next frame: they set the
 * hop length, the lag range and the height a peak must reach. The lag range depends on the rate,
 * so set_range has to follow prepare.
 */
#include "engine/dsp/tune/pitch_detector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/dsp/tune/parabolic.h"
#include "engine/util/numerics.h"
#include "engine/util/vector_clones.h"

namespace hm {
namespace {

// Caps the last lag scored, which keeps analyse inside its buffers: with a window of at most 258,
// a frame spans at most 260 + 258 = 518 of the 528 samples in work_, and lags 2..260 give 259 of
// the 268 values in nsdf_.
constexpr std::int64_t kLastLag = 260;
// The square of an RMS of 0.0005, about -66 dB; a frame at or below it is rejected however quiet
// the recent peak was.
constexpr float kMinMeanSquare = 2.5e-7f;
constexpr float kPeakFloor = 2.5e-4f;  // about 36 dB under the recent peak counts as silence

std::uint8_t saturating_inc(std::uint8_t v) { return v == 255 ? v : static_cast<std::uint8_t>(v + 1); }

using V8 = float __attribute__((vector_size(32)));

// Dot products of a with `kLags` neighbouring b's (b - 0, b - 1, ...), each over eight running sums
// of its own: the lags' sums are independent chains, so their additions overlap instead of each
// waiting on the last; every lag adds in the same order as one dot product alone would.
template <int kLags>
[[gnu::always_inline]] inline void dots(const float* a, const float* b, std::int64_t n, float* out) {
  // Lag l starts l floats before b, so kLags - 1 readable floats must precede b.
  V8 lanes[kLags] = {};
  std::int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    V8 x, y;
    std::memcpy(&x, a + i, sizeof x);
    for (int l = 0; l < kLags; ++l) {
      std::memcpy(&y, b + i - l, sizeof y);
      lanes[l] += x * y;
    }
  }
  for (int l = 0; l < kLags; ++l) {
    const V8& s = lanes[l];
    float sum = ((s[0] + s[4]) + (s[1] + s[5])) + ((s[2] + s[6]) + (s[3] + s[7]));
    for (std::int64_t k = i; k < n; ++k) sum += a[k] * b[k - l];
    out[l] = sum;
  }
}

float dot(const float* a, const float* b, std::int64_t n) {
  float sum;
  dots<1>(a, b, n, &sum);
  return sum;
}

// out[t] = dot(x, last - t, w) for t = 0 .. count - 1, eight lags at a time.
HM_VECTOR_CLONES void lag_products(const float* x, const float* last, std::int64_t w, std::int64_t count, float* out) {
  // A block of eight runs only while all eight lags are wanted, so nothing before last - (count -
  // 1) is read; for the call in analyse that is the first element of work_.
  std::int64_t t = 0;
  for (; t + 8 <= count; t += 8) dots<8>(x, last - t, w, out + t);
  for (; t < count; ++t) dots<1>(x, last - t, w, out + t);
}

}  // namespace

void PitchDetector::prepare(float sample_rate) {
  // Whole factors only, so the decimated rate varies: 48000 Hz gives 4 and 12000 Hz, 44100 Hz
  // gives 4 and 11025 Hz. The low-pass runs at the input rate, the high-pass at the decimated one.
  decimation_ = static_cast<std::uint64_t>(std::max<std::int64_t>(1, round_to<std::int64_t>(sample_rate / 12000.0f)));
  rate_ = sample_rate / static_cast<float>(decimation_);
  lowpass_.coeffs = biquad_design(BiquadKind::LowPass, sample_rate, 2600.0f, 0.707f, 0.0f);
  highpass_.coeffs = biquad_design(BiquadKind::HighPass, rate_, 45.0f, 0.707f, 0.0f);
  reset();
}

void PitchDetector::set_range(float low_hz, float high_hz) {
  // The lag bounds keep one analysis inside the work and nsdf buffers whatever the rate.
  const auto lo = std::max<std::int64_t>(floor_to<std::int64_t>(rate_ / high_hz), kLagFloor);
  // The high frequency sets the short lag and the low one the long lag: at 12000 Hz, 70..1000 Hz
  // becomes lags 12..172.
  const auto hi = std::min<std::int64_t>(saturating_cast<std::int64_t>(std::ceil(rate_ / low_hz)),
                                         kLagCeiling);
  min_lag_ = static_cast<std::uint64_t>(std::min<std::int64_t>(lo, kLagCeiling));
  max_lag_ = static_cast<std::uint64_t>(std::max<std::int64_t>(hi, kLagFloor));
}

// jump_candidate_ may stay stale, as it is read only while jump_count_ is above 0 and is written
// before the count leaves 0.
void PitchDetector::reset() {
  ring_.fill(0.0f);
  lowpass_.clear();
  highpass_.clear();
  acc_ = 0.0f;
  dec_count_ = 0;
  write_pos_ = 0;
  hop_count_ = 0;
  period_ = 0.0f;
  clarity_ = 0.0f;
  energy_peak_ = 0.0f;
  onset_period_ = 0.0f;
  voiced_ = false;
  voiced_count_ = 0;
  unvoiced_count_ = 0;
  jump_count_ = 0;
}

bool PitchDetector::push_decimated() {
  // The alternating offset keeps the high-pass state out of subnormal range in silence.
  const float d = acc_ / static_cast<float>(decimation_) - dither_;
  dither_ = -dither_;
  const float z = highpass_.process(d);
  acc_ = 0.0f;
  dec_count_ = 0;
  ring_[write_pos_ & (kRingLength - 1)] = z;
  ++write_pos_;
  ++hop_count_;
  const float hop_s = voiced_ ? 0.002f : 0.004f;
  // At 12000 Hz this is 24 samples when voiced and 48 otherwise.
  const auto hop = static_cast<std::uint64_t>(std::max<std::int64_t>(1, saturating_cast<std::int64_t>(hop_s * rate_)));
  if (hop_count_ < hop) return false;
  hop_count_ = 0;
  analyse();
  return true;
}

void PitchDetector::analyse() {
  const float prev = period_;
  const bool tracking = voiced_ && prev > 0.0f;
  const auto min_lag = static_cast<std::int64_t>(min_lag_);
  const auto max_lag = static_cast<std::int64_t>(max_lag_);
  const std::int64_t window_cap = std::max<std::int64_t>(max_lag, 48);
  std::int64_t lo = min_lag, hi = max_lag, w = window_cap;
  // Half and double the old period stay in view, so a real octave jump can still be seen. With
  // lags 10..200 allowed, a period of 60 searches 27..132 over a window of 75 samples.
  if (tracking) {
    lo = std::max(min_lag, saturating_cast<std::int64_t>(0.45f * prev));
    hi = std::min(max_lag, saturating_cast<std::int64_t>(std::ceil(2.2f * prev)));
    w = clamp_to<std::int64_t>(saturating_cast<std::int64_t>(1.25f * prev), 48, window_cap);
  }
  // One extra lag on each side gives a peak at lo or hi the neighbours that the peak test and the
  // parabola need.
  const std::int64_t k0 = std::max<std::int64_t>(lo - 1, 2);
  const std::int64_t e = std::min(std::max(hi + 1, k0 + 3), kLastLag);

  // Newest e + w decimated samples, oldest first.
  const std::int64_t span = e + w;
  for (std::int64_t j = 0; j < span; ++j)
    work_[j] = ring_[(write_pos_ - static_cast<std::uint64_t>(span - j)) & (kRingLength - 1)];
  // x holds the newest w samples; the stretch compared at lag tau starts at x - tau, which stays
  // inside work_ for tau up to e.
  const float* x = work_.data() + e;

  const float e0 = dot(x, x, w);
  const float mean_square = e0 / static_cast<float>(w);
  // The peak decays by 2 % per analysis, so quiet singing after a loud note is accepted again
  // after a while.
  energy_peak_ = nan_max(0.98f * energy_peak_, mean_square);
  if (!(mean_square > kMinMeanSquare && mean_square > kPeakFloor * energy_peak_)) {
    clarity_ = 0.0f;
    reject();
    return;
  }

  const std::int64_t n = e - k0 + 1;
  if (n < 3) {
    clarity_ = 0.0f;
    reject();
    return;
  }
  float energy = dot(work_.data() + (e - k0), work_.data() + (e - k0), w);
  lag_products(x, work_.data() + (e - k0), w, n, nsdf_.data());
  for (std::int64_t tau = k0; tau <= e; ++tau) {
    const float r = nsdf_[tau - k0];
    // Replaces the raw product in place. A stretch that repeats exactly scores 1, and a change of
    // level between the two stretches lowers the score.
    nsdf_[tau - k0] = 2.0f * r / (e0 + energy + 1e-12f);
    if (tau < e) {
      const float in = work_[e - tau - 1], out = work_[e - tau + w - 1];
      // Slides the older stretch one sample back instead of summing it again; the floor at 0 stops
      // rounding from making the energy negative.
      energy = std::max(0.0f, energy + in * in - out * out);
    }
  }

  // Strict on the left only, so a flat top counts once, at its shortest lag.
  auto is_peak = [&](std::int64_t j) { return nsdf_[j] > nsdf_[j - 1] && nsdf_[j] >= nsdf_[j + 1]; };
  float top = 0.0f;
  for (std::int64_t j = 1; j + 1 < n; ++j)
    if (is_peak(j)) top = std::max(top, nsdf_[j]);
  if (top <= 0.2f) {
    clarity_ = 0.0f;
    reject();
    return;
  }

  // The key peak is the shortest lag within 90 % of the top, because multiples of the period score
  // about as high: with 0.93 at lag 100 and 0.95 at 200 the bar is 0.855 and 100 wins. The
  // continuing peak is the one nearest the old period, within 20 % of it, and takes precedence
  // even when slightly lower.
  float key_lag = 0.0f, key_height = 0.0f;
  bool have_key = false;
  float cont_lag = 0.0f, cont_height = 0.0f, cont_dev = 0.0f;
  bool have_cont = false;
  for (std::int64_t j = 1; j + 1 < n; ++j) {
    if (!is_peak(j)) continue;
    const float a = nsdf_[j - 1], b = nsdf_[j], c = nsdf_[j + 1];
    const float delta = parabolic_offset(a, b, c);
    const float lag = static_cast<float>(k0 + j) + delta;
    const float height = b - 0.25f * (a - c) * delta;
    if (!have_key && b >= 0.9f * top) {
      key_lag = lag;
      key_height = height;
      have_key = true;
    }
    if (tracking && b >= 0.85f * top) {
      const float dev = std::fabs(lag / prev - 1.0f);
      if (dev < 0.2f && (!have_cont || dev < cont_dev)) {
        cont_lag = lag;
        cont_height = height;
        cont_dev = dev;
        have_cont = true;
      }
    }
  }

  // Tracking 100 with new peaks at 150, 151 and 149, the first two frames still report 100 and the
  // third reports 149. The height tested below is the new peak's even while the old period is
  // held.
  float d = key_lag, h = key_height;
  if (have_cont) {
    d = cont_lag;
    h = cont_height;
    jump_count_ = 0;
  } else if (tracking) {
    // A jump away from the old period is believed only once three frames agree on it.
    if (jump_count_ > 0 && std::fabs(key_lag / jump_candidate_ - 1.0f) < 0.08f) {
      jump_count_ = saturating_inc(jump_count_);
      d = jump_count_ > 2 ? key_lag : prev;
    } else {
      jump_candidate_ = key_lag;
      jump_count_ = 1;
      d = prev;
    }
  }
  clarity_ = h;
  // Hysteresis: a voice needs a height of 0.8 to start but only 0.55 to carry on.
  if (d > 0.0f && h >= (voiced_ ? 0.55f : 0.8f))
    accept(d);
  else
    reject();
}

// Voicing starts on the third accepted frame in a row, each within 10 % of the one before; a frame
// that disagrees starts the count again at 1. The period is stored before voicing starts, so a
// nonzero period alone does not mean voiced.
void PitchDetector::accept(float d) {
  if (voiced_) {
    voiced_count_ = saturating_inc(voiced_count_);
  } else if (onset_period_ > 0.0f && std::fabs(d / onset_period_ - 1.0f) < 0.1f) {
    voiced_count_ = saturating_inc(voiced_count_);
    if (voiced_count_ >= 3) {
      voiced_ = true;
      jump_count_ = 0;
    }
  } else {
    voiced_count_ = 1;
  }
  onset_period_ = d;
  unvoiced_count_ = 0;
  period_ = d;
}

// A single bad frame in a voiced stretch keeps the old period; the second in a row ends voicing.
void PitchDetector::reject() {
  unvoiced_count_ = saturating_inc(unvoiced_count_);
  voiced_count_ = 0;
  onset_period_ = 0.0f;
  if (voiced_ && unvoiced_count_ >= 2) {
    voiced_ = false;
    period_ = 0.0f;
  } else if (!voiced_) {
    period_ = 0.0f;
  }
}

}  // namespace hm
