#include "engine/dsp/classic/clipper.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <numbers>

#include "engine/dsp/builtin/dynamics.h"
#include "engine/util/tanh_loop.h"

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

// Hard corner when the knee is narrower than 1e-6, else a tanh bend from `start` into the
// ceiling; the ceiling is never passed either way.
inline float clip(float u, float ceiling, float knee, float start) {
  float a = std::fabs(u);
  if (knee >= 1e-6f && a > start) a = start + knee * tanh_loop((a - start) / knee);
  return std::copysign(std::min(a, ceiling), u);
}

using F4 = Clipper::F4;

inline F4 load4(const float* p) {
  F4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The smallest and the sum of 17 consecutive entries: in a 32-entry ring stored twice, the
// 17 newest start at g + 16 when g is the newest position.
inline float min17(const float* ring) {
  F4 m = load4(ring);
  for (std::size_t j = 4; j < 16; j += 4) {
    const F4 v = load4(ring + j);
    m = m < v ? m : v;
  }
  return std::min(std::min(std::min(m[0], m[1]), std::min(m[2], m[3])), ring[16]);
}

inline float sum17(const float* ring) {
  F4 s = load4(ring);
  for (std::size_t j = 4; j < 16; j += 4) s += load4(ring + j);
  return ((s[0] + s[2]) + (s[1] + s[3])) + ring[16];
}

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

void Clipper::interpolate(F4 (&out)[2]) const {
  // The 33 newest of each channel, oldest first; the four phases side by side. Two channels
  // and two halves of the window run as four independent sums, in a fixed order.
  const float* xl = history_[0].data() + history_pos_ + 32;
  const float* xr = history_[1].data() + history_pos_ + 32;
  F4 l0{}, l1{}, r0{}, r1{};
  for (std::size_t j = 0; j < 16; ++j) {
    const F4 c0 = load4(phase_[j].data()), c1 = load4(phase_[j + 16].data());
    l0 += c0 * xl[j];
    r0 += c0 * xr[j];
    l1 += c1 * xl[j + 16];
    r1 += c1 * xr[j + 16];
  }
  const F4 last = load4(phase_[32].data());
  out[0] = l0 + (l1 + last * xl[32]);
  out[1] = r0 + (r1 + last * xr[32]);
}

void Clipper::decimate(float (&y)[2]) const {
  // The 129 newest oversampled values of each channel, oldest first. The taps are symmetric,
  // so each pair of values at equal distance from the centre shares one multiply; four sums
  // per channel side by side in a fixed order.
  using I4 = int __attribute__((vector_size(16)));
  constexpr I4 kReverse = {3, 2, 1, 0};
  const float* ol = oversampled_[0].data() + os_pos_ + 128;
  const float* orr = oversampled_[1].data() + os_pos_ + 128;
  F4 la{}, lb{}, ra{}, rb{};
  for (std::size_t j = 0; j < 64; j += 8) {
    const F4 h0 = load4(h_.data() + j), h1 = load4(h_.data() + j + 4);
    la += h0 * (load4(ol + j) + __builtin_shuffle(load4(ol + 125 - j), kReverse));
    lb += h1 * (load4(ol + j + 4) + __builtin_shuffle(load4(ol + 121 - j), kReverse));
    ra += h0 * (load4(orr + j) + __builtin_shuffle(load4(orr + 125 - j), kReverse));
    rb += h1 * (load4(orr + j + 4) + __builtin_shuffle(load4(orr + 121 - j), kReverse));
  }
  const F4 l = la + lb, r = ra + rb;
  y[0] = ((l[0] + l[2]) + (l[1] + l[3])) + h_[64] * ol[64];
  y[1] = ((r[0] + r[2]) + (r[1] + r[3])) + h_[64] * orr[64];
}

void Clipper::process(std::span<float> left, std::span<float> right, const ProcessContext&) {
  float in_peak = 0.0f, most_reduction = 0.0f;
  for (std::size_t n = 0; n < left.size(); ++n) {
    for (auto& s : controls_) s.advance();
    const float c = controls_[kCeiling].value;
    const float x[2] = {left[n] * controls_[kInput].value, right[n] * controls_[kInput].value};
    const float driven = linked_peak(x[0], x[1]);
    taps_.push(0, driven);
    in_peak = nan_max(in_peak, driven);
    history_pos_ = (history_pos_ + 1) & 63;
    dry_pos_ = (dry_pos_ + 1) & 63;
    const float knee = std::clamp(controls_[kShape].value, 0.0f, 1.0f) * c;
    const float start = c - knee;

    for (std::size_t ch = 0; ch < 2; ++ch) {
      history_[ch][history_pos_] = history_[ch][history_pos_ + 64] = x[ch];
      dry_[ch][dry_pos_] = x[ch];
    }
    F4 u[2];
    interpolate(u);
    F4 v[2];
    for (std::size_t ch = 0; ch < 2; ++ch) {
      for (std::size_t k = 0; k < 4; ++k) v[ch][k] = clip(u[ch][k], c, knee, start);
      float* os = oversampled_[ch].data();
      os[os_pos_] = os[os_pos_ + 256] = v[ch][0];
    }
    float y[2];
    decimate(y);
    for (std::size_t ch = 0; ch < 2; ++ch) {
      if (std::fabs(y[ch]) < 1e-20f) y[ch] = 0.0f;
      float* os = oversampled_[ch].data();
      for (std::uint32_t k = 1; k < 4; ++k) os[os_pos_ + k] = os[os_pos_ + k + 256] = v[ch][k];
    }
    os_pos_ = (os_pos_ + 4) & 255;

    // Look-ahead: the smallest gain any of the next 16 frames needs, taken at once and
    // released over 5 ms, then averaged over 17 frames so the gain never steps.
    gain_pos_ = (gain_pos_ + 1) & 31;
    const float p = linked_peak(y[0], y[1]);
    gain_ring_[gain_pos_] = gain_ring_[gain_pos_ + 32] = p > c ? c / p : 1.0f;
    const float m = std::min(min17(gain_ring_.data() + gain_pos_ + 16), 1.0f);
    lookahead_gain_ = m < lookahead_gain_ ? m : m + (lookahead_gain_ - m) * lookahead_release_;
    smooth_ring_[gain_pos_] = smooth_ring_[gain_pos_ + 32] = lookahead_gain_;
    const float a = sum17(smooth_ring_.data() + gain_pos_ + 16) / 17.0f;
    const std::uint32_t back = (gain_pos_ + 16) & 31;  // written 16 frames ago
    float w[2];
    for (std::size_t ch = 0; ch < 2; ++ch) {
      const float delayed = out_delay_[ch][back];
      out_delay_[ch][gain_pos_] = y[ch];
      w[ch] = std::clamp(delayed * a, -c, c);
    }

    const std::uint32_t dry_back = (dry_pos_ + 16) & 63;  // 48 frames ago
    const float d[2] = {dry_[0][dry_back], dry_[1][dry_back]};
    const float pd = linked_peak(d[0], d[1]), pw = linked_peak(w[0], w[1]);
    env_in_ = pd > env_in_ ? pd : env_in_ * meter_release_;
    env_out_ = pw > env_out_ ? pw : env_out_ * meter_release_;
    float reduction = 0.0f;
    if (env_in_ < 1e-9f) {
      env_in_ = env_out_ = 0.0f;
    } else if (env_in_ > 1e-5f) {
      // The level difference in dB, taken as one logarithm of the ratio of the floored levels.
      reduction = std::max(0.0f, level_db(env_in_ / nan_max(env_out_, 0.000000001f)));
    }
    taps_.push(2, reduction);
    most_reduction = std::max(most_reduction, reduction);

    const float delta = controls_[kDelta].value, out_gain = controls_[kOutput].value;
    const float ol = (w[0] + delta * (d[0] - 2.0f * w[0])) * out_gain;
    const float orr = (w[1] + delta * (d[1] - 2.0f * w[1])) * out_gain;
    left[n] = ol;
    right[n] = orr;
    taps_.push(1, linked_peak(ol, orr));
  }
  TapSet& set = taps_.set();
  set.set_value(0, most_reduction);
  set.set_value(1, nan_max(in_peak, env_in_));
  set.set_value(2, controls_[kCeiling].value);
}

void Clipper::reset() {
  for (auto& r : history_) r.fill(0.0f);
  for (auto& r : oversampled_) r.fill(0.0f);
  for (auto& r : dry_) r.fill(0.0f);
  for (auto& r : out_delay_) r.fill(0.0f);
  gain_ring_.fill(1.0f);
  smooth_ring_.fill(1.0f);
  history_pos_ = os_pos_ = dry_pos_ = gain_pos_ = 0;
  lookahead_gain_ = 1.0f;
  env_in_ = env_out_ = 0.0f;
}

}  // namespace hm
