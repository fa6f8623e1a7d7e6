#include "engine/dsp/classic/clipper.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <numbers>

#include "engine/dsp/builtin/dynamics.h"
#include "engine/util/tanh_loop.h"
#include "engine/util/vector_clones.h"

namespace hm {
namespace {

// Zeroth-order modified Bessel function by its first 40 series terms.
double bessel_i0(double x) {
  double sum = 0.0, term = 1.0;  // (x/2)^k / k!
  for (int k = 0; k < 40; ++k) {
    if (k > 0) term *= (x / 2.0) / k;
    sum += term * term;
  }
  return sum;
}

// Low-pass at the base rate's Nyquist frequency for the 4x rate: sinc times a Kaiser window
// (beta 7.9), normalised so the taps sum to 1.
std::array<float, Clipper::kTaps> design_filter() {
  constexpr double kI0Beta = 389.40628328215803;
  std::array<float, Clipper::kTaps> h{};
  double sum = 0.0;
  for (std::size_t i = 0; i < Clipper::kTaps; ++i) {
    const double t = static_cast<double>(i) - 64.0;
    const double s = std::fabs(t) < 1e-9 ? 0.25 : std::sin(t * std::numbers::pi / 4.0) / (t * std::numbers::pi);
    const double u = 2.0 * static_cast<double>(i) / 128.0 - 1.0;
    const double w = bessel_i0(7.9 * std::sqrt(std::max(0.0, 1.0 - u * u))) / kI0Beta;
    h[i] = static_cast<float>(s * w);
    sum += s * w;
  }
  for (float& v : h) v = static_cast<float>(static_cast<double>(v) / sum);
  return h;
}

using F8 = float __attribute__((vector_size(32)));  // eight frames side by side

// These helpers pass eight-lane vectors by value; they are inlined and never cross a library
// boundary, so the calling convention the warning is about does not arise.
#pragma GCC diagnostic ignored "-Wpsabi"

inline F8 load8(const float* p) {
  F8 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store8(float* p, F8 v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

Clipper::Clipper() : taps_(TapSet::make(3, 0)), h_(design_filter()) {
  for (std::size_t j = 0; j < 33; ++j)
    for (std::size_t k = 0; k < 4; ++k) {
      const std::size_t at = 4 * (32 - j) + k;
      phase_[j][k] = at < kTaps ? 4.0f * h_[at] : 0.0f;
    }
  reset();
}

void Clipper::prepare(float sample_rate, std::size_t) {
  const float c = smoothing_step(0.02f, sample_rate);
  for (auto& s : controls_) s.coef = c;
  lookahead_release_ = std::exp(-1.0f / (0.005f * sample_rate));
  meter_release_ = std::exp(-1.0f / (0.06f * sample_rate));
  taps_.prepare(sample_rate);
  reset();
  initialised_ = false;
}

void Clipper::apply_params(const ParamMap& p) {
  controls_[kInput].target = db_to_gain(param_f32(p, "input_db", 0.0f));
  controls_[kOutput].target = db_to_gain(param_f32(p, "output_db", 0.0f));
  // A NaN ceiling reads as 0 dB, so the ceiling stays positive.
  controls_[kCeiling].target = db_to_gain(nan_min(param_f32(p, "ceiling_db", -1.0f), 0.0f));
  controls_[kShape].target = std::clamp(param_f32(p, "shape", 0.3f), 0.0f, 1.0f);
  controls_[kDelta].target = param_f32(p, "delta", 0.0f) > 0.5f ? 1.0f : 0.0f;
  if (!initialised_) {
    for (auto& s : controls_) s.jump();
    initialised_ = true;
  }
}

// One run's working set. Each history sits in front of the run's own values, so every filter
// window is one contiguous stretch; the vector stages round the run up to whole groups of
// eight frames, past its end working on zeros that nothing keeps.
struct Clipper::Chunk {
  static constexpr std::size_t K = kChunk;
  float in_gain[K], out_gain[K], ceiling[K], knee[K], start[K], delta[K];
  float driven[2][48 + K];  // the 48 driven inputs before the run, then the run's
  float sub[2][4][K];       // interpolated sub-samples per channel and phase
  float os[2][4][32 + K];   // oversampled phases: the 32 frames before the run, then the run's
  float y[2][16 + K];       // decimated outputs: the 16 before the run, then the run's
  float gain[16 + K], smooth[16 + K];
  float level[K], wet[2][K], env_in[K], env_out[K], reduction[K];
};

HM_VECTOR_CLONES void Clipper::oversample(Chunk& c, std::size_t n) const {
  // The 33 newest inputs of each frame, oldest first, through the four phases; each phase's
  // products summed as two halves of the window, in a fixed order.
  for (std::size_t ch = 0; ch < 2; ++ch)
    for (std::size_t i = 0; i < n; i += 8) {
      const float* x = c.driven[ch] + 16 + i;  // lane l: the oldest input of frame i + l
      for (std::size_t k = 0; k < 4; ++k) {
        F8 a{}, b{};
        for (std::size_t j = 0; j < 16; ++j) a += phase_[j][k] * load8(x + j);
        for (std::size_t j = 16; j < 32; ++j) b += phase_[j][k] * load8(x + j);
        store8(c.sub[ch][k] + i, a + (b + phase_[32][k] * load8(x + 32)));
      }
    }
}

HM_VECTOR_CLONES void Clipper::clip(Chunk& c, std::size_t n) const {
  // Hard corner when the knee is narrower than 1e-6, else a tanh bend from the knee start
  // into the ceiling; the ceiling is never passed either way. A run that stays under the
  // knee start passes as it is, which is what the curve gives there. Most runs stay under it
  // all through, which one vector pass finds out; otherwise eight frames at a time, only a
  // group with a value past the knee start takes the curve.
  F8 most = F8{} - 1.0f;  // the largest excess over the knee start
  for (std::size_t ch = 0; ch < 2; ++ch)
    for (std::size_t k = 0; k < 4; ++k)
      for (std::size_t i = 0; i < n; i += 8) {
        const F8 u = load8(c.sub[ch][k] + i), excess = (u < 0.0f ? -u : u) - load8(c.start + i);
        most = excess > most ? excess : most;
      }
  bool any = false;
  for (std::size_t l = 0; l < 8; ++l) any |= most[l] > 0.0f;
  if (!any) {
    for (std::size_t ch = 0; ch < 2; ++ch)
      for (std::size_t k = 0; k < 4; ++k) std::copy_n(c.sub[ch][k], n, c.os[ch][k] + 32);
    return;
  }
  for (std::size_t ch = 0; ch < 2; ++ch)
    for (std::size_t k = 0; k < 4; ++k)
      for (std::size_t i = 0; i < n; i += 8) {
        const float* const u = c.sub[ch][k] + i;
        float* const out = c.os[ch][k] + 32 + i;
        const float* const start = c.start + i;
        int bends = 0;
        for (std::size_t l = 0; l < 8; ++l) bends |= std::fabs(u[l]) > start[l];
        if (!bends) {
          std::copy_n(u, 8, out);
          continue;
        }
        for (std::size_t l = 0; l < 8; ++l) {
          const float a = std::fabs(u[l]), knee = c.knee[i + l];
          const float bent = start[l] + knee * tanh_loop((a - start[l]) / knee);
          out[l] = std::copysign(std::min(knee >= 1e-6f && a > start[l] ? bent : a, c.ceiling[i + l]), u[l]);
        }
      }
}

HM_VECTOR_CLONES void Clipper::decimate(Chunk& c, std::size_t n) const {
  // At each frame's first oversampled position, the 129 newest oversampled values (value t of
  // the window is phase t % 4 of frame t / 4). The taps are symmetric, so each pair of values
  // at equal distance from the centre shares one multiply; the pairs are summed in four
  // interleaved sums of two halves each, combined in a fixed order.
  for (std::size_t ch = 0; ch < 2; ++ch) {
    const auto& os = c.os[ch];
    auto at = [&](std::size_t t, std::size_t i) { return load8(os[t & 3] + i + (t >> 2)); };
    for (std::size_t i = 0; i < n; i += 8) {
      F8 sum[4];
      // Unrolled, so every window position is a constant offset.
#pragma GCC unroll 4
      for (std::size_t l = 0; l < 4; ++l) {
        F8 a{}, b{};
#pragma GCC unroll 8
        for (std::size_t j = 0; j < 64; j += 8) {
          a += h_[j + l] * (at(j + l, i) + at(128 - j - l, i));
          b += h_[j + 4 + l] * (at(j + 4 + l, i) + at(124 - j - l, i));
        }
        sum[l] = a + b;
      }
      F8 y = ((sum[0] + sum[2]) + (sum[1] + sum[3])) + h_[64] * at(64, i);
      y = (y < 0.0f ? -y : y) < 1e-20f ? 0.0f : y;
      store8(c.y[ch] + 16 + i, y);
    }
  }
}

void Clipper::process(std::span<float> left, std::span<float> right, const ProcessContext&) {
  float in_peak = 0.0f, most_reduction = 0.0f;
  for (std::size_t at = 0; at < left.size(); at += kChunk)
    run(left.data() + at, right.data() + at, std::min(kChunk, left.size() - at), in_peak, most_reduction);
  TapSet& set = taps_.set();
  set.set_value(0, most_reduction);
  set.set_value(1, nan_max(in_peak, env_in_));
  set.set_value(2, controls_[kCeiling].value);
}

HM_VECTOR_CLONES void Clipper::run(float* left, float* right, std::size_t n, float& in_peak, float& most_reduction) {
  Chunk c;
  const std::size_t lanes = (n + 7) / 8 * 8;  // the vector stages' length

  // Controls, frame by frame while any glides; past the run's end they hold.
  const bool settled = std::all_of(controls_.begin(), controls_.end(), [](const SmoothedControl& s) {
    return s.value == s.target;
  });
  for (std::size_t i = 0; i < lanes; ++i) {
    if (!settled && i < n)
      for (auto& s : controls_) s.advance();
    c.in_gain[i] = controls_[kInput].value;
    c.out_gain[i] = controls_[kOutput].value;
    c.ceiling[i] = controls_[kCeiling].value;
    c.knee[i] = std::clamp(controls_[kShape].value, 0.0f, 1.0f) * c.ceiling[i];
    c.start[i] = c.ceiling[i] - c.knee[i];
    c.delta[i] = controls_[kDelta].value;
  }

  // Drive, behind the histories.
  const float* const in[2] = {left, right};
  for (std::size_t ch = 0; ch < 2; ++ch) {
    std::copy(driven_[ch].begin(), driven_[ch].end(), c.driven[ch]);
    float* const x = c.driven[ch] + 48;
    for (std::size_t i = 0; i < n; ++i) x[i] = in[ch][i] * c.in_gain[i];
    std::fill(x + n, x + lanes, 0.0f);
    for (std::size_t k = 0; k < 4; ++k) std::copy(oversampled_[ch][k].begin(), oversampled_[ch][k].end(), c.os[ch][k]);
    std::copy(out_delay_[ch].begin(), out_delay_[ch].end(), c.y[ch]);
  }
  for (std::size_t i = 0; i < n; ++i) c.level[i] = linked_peak(c.driven[0][48 + i], c.driven[1][48 + i]);
  in_peak = nan_max_of(c.level, n, in_peak);
  taps_.push_block(0, c.level, n);

  oversample(c, lanes);
  clip(c, lanes);
  decimate(c, lanes);

  // Look-ahead: the smallest gain any of the next 16 frames needs, taken at once and
  // released over 5 ms, then averaged over 17 frames so the gain never steps.
  std::copy(gain_ring_.begin(), gain_ring_.end(), c.gain);
  std::copy(smooth_ring_.begin(), smooth_ring_.end(), c.smooth);
  for (std::size_t i = 0; i < n; ++i) {
    const float p = linked_peak(c.y[0][16 + i], c.y[1][16 + i]);
    c.gain[16 + i] = p > c.ceiling[i] ? c.ceiling[i] / p : 1.0f;
  }
  float* const lowest = c.env_in;  // scratch until the meters
  std::fill_n(lowest, n, 1.0f);
  for (std::size_t k = 0; k <= 16; ++k)
    for (std::size_t i = 0; i < n; ++i) lowest[i] = c.gain[i + k] < lowest[i] ? c.gain[i + k] : lowest[i];
  float gain = lookahead_gain_;
  const float release = lookahead_release_;
  // While the window asks for the gain already held (no clipping: 1 and 1), each step gives
  // that gain again; only a run that changes it needs the frame-by-frame recurrence.
  bool holds = true;
  for (std::size_t i = 0; i < n; ++i) holds &= lowest[i] == gain;
  if (holds) {
    std::fill_n(c.smooth + 16, n, gain);
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      const float m = lowest[i];
      // Taken at once when lower, else released towards it: the smaller of the two, which
      // keeps the choice out of a branch.
      const float released = m + (gain - m) * release;
      gain = released < m ? released : m;
      c.smooth[16 + i] = gain;
    }
  }
  lookahead_gain_ = gain;
  for (std::size_t i = 0; i < n; ++i) {
    const float* s = c.smooth + i;  // the 17 newest, oldest first
    float lane[4];
    for (std::size_t l = 0; l < 4; ++l) lane[l] = ((s[l] + s[4 + l]) + s[8 + l]) + s[12 + l];
    const float a = (((lane[0] + lane[2]) + (lane[1] + lane[3])) + s[16]) / 17.0f;
    for (std::size_t ch = 0; ch < 2; ++ch) {
      const float v = c.y[ch][i] * a, ceiling = c.ceiling[i];  // the output of 16 frames ago
      c.wet[ch][i] = v < -ceiling ? -ceiling : (ceiling < v ? ceiling : v);
    }
  }

  // Meters: the dry reference 48 frames back against the clipped signal; the levels first, as
  // a plain loop, then the two envelopes frame by frame.
  float* const dry_level = c.level;
  float* const wet_level = c.reduction;
  for (std::size_t i = 0; i < n; ++i) {
    dry_level[i] = linked_peak(c.driven[0][i], c.driven[1][i]);
    wet_level[i] = linked_peak(c.wet[0][i], c.wet[1][i]);
  }
  float env_in = env_in_, env_out = env_out_;
  const float meter_release = meter_release_;
  for (std::size_t i = 0; i < n; ++i) {
    const float pd = dry_level[i], pw = wet_level[i];
    env_in = blend(pd > env_in, pd, env_in * meter_release);
    env_out = blend(pw > env_out, pw, env_out * meter_release);
    if (env_in < 1e-9f) env_in = env_out = 0.0f;
    c.env_in[i] = env_in;
    c.env_out[i] = env_out;
  }
  env_in_ = env_in;
  env_out_ = env_out;
  for (std::size_t i = 0; i < n; ++i) {
    // The level difference in dB, taken as one logarithm of the ratio of the floored levels.
    const float r = std::max(0.0f, level_db(c.env_in[i] / nan_max(c.env_out[i], 0.000000001f)));
    c.reduction[i] = c.env_in[i] > 1e-5f ? r : 0.0f;
  }
  most_reduction = nan_max_of(c.reduction, n, most_reduction);
  taps_.push_block(2, c.reduction, n);

  float* const out[2] = {left, right};
  for (std::size_t i = 0; i < n; ++i) {
    float o[2];
    for (std::size_t ch = 0; ch < 2; ++ch) {
      const float w = c.wet[ch][i], d = c.driven[ch][i];
      o[ch] = (w + c.delta[i] * (d - 2.0f * w)) * c.out_gain[i];
    }
    out[0][i] = o[0];
    out[1][i] = o[1];
    c.level[i] = linked_peak(o[0], o[1]);
  }
  taps_.push_block(1, c.level, n);

  // The histories for the next run.
  for (std::size_t ch = 0; ch < 2; ++ch) {
    std::copy_n(c.driven[ch] + n, 48, driven_[ch].begin());
    for (std::size_t k = 0; k < 4; ++k) std::copy_n(c.os[ch][k] + n, 32, oversampled_[ch][k].begin());
    std::copy_n(c.y[ch] + n, 16, out_delay_[ch].begin());
  }
  std::copy_n(c.gain + n, 16, gain_ring_.begin());
  std::copy_n(c.smooth + n, 16, smooth_ring_.begin());
}

void Clipper::reset() {
  for (auto& r : driven_) r.fill(0.0f);
  for (auto& ch : oversampled_)
    for (auto& r : ch) r.fill(0.0f);
  for (auto& r : out_delay_) r.fill(0.0f);
  gain_ring_.fill(1.0f);
  smooth_ring_.fill(1.0f);
  lookahead_gain_ = 1.0f;
  env_in_ = env_out_ = 0.0f;
}

}  // namespace hm
