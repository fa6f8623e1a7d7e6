#include "engine/dsp/classic/clipper.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/dsp/builtin/dynamics.h"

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
  if (knee >= 1e-6f && a > start) a = start + knee * std::tanh((a - start) / knee);
  return std::copysign(std::min(a, ceiling), u);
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

void Clipper::interpolate(std::size_t ch, float out[4]) const {
  const float* x = history_[ch].data() + history_pos_ + 32;  // the 33 newest, oldest first
  float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (std::size_t j = 0; j < 33; ++j)
    for (std::size_t k = 0; k < 4; ++k) acc[k] += phase_[j][k] * x[j];
  for (std::size_t k = 0; k < 4; ++k) out[k] = acc[k];
}

float Clipper::decimate(std::size_t ch) const {
  const float* os = oversampled_[ch].data() + os_pos_ + 128;  // the 129 newest, oldest first
  // Eight running sums side by side (a fixed order, so every run gives the same bits).
  float acc[8] = {};
  for (std::size_t j = 0; j < 128; j += 8)
    for (std::size_t l = 0; l < 8; ++l) acc[l] += h_[j + l] * os[j + l];
  const float a = (acc[0] + acc[4]) + (acc[1] + acc[5]);
  const float b = (acc[2] + acc[6]) + (acc[3] + acc[7]);
  return (a + b) + h_[128] * os[128];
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

    float y[2];
    for (std::size_t ch = 0; ch < 2; ++ch) {
      history_[ch][history_pos_] = history_[ch][history_pos_ + 64] = x[ch];
      dry_[ch][dry_pos_] = x[ch];
      float u[4];
      interpolate(ch, u);
      float* os = oversampled_[ch].data();
      os[os_pos_] = os[os_pos_ + 256] = clip(u[0], c, knee, start);
      y[ch] = decimate(ch);
      if (std::fabs(y[ch]) < 1e-20f) y[ch] = 0.0f;
      for (std::uint32_t k = 1; k < 4; ++k) os[os_pos_ + k] = os[os_pos_ + k + 256] = clip(u[k], c, knee, start);
    }
    os_pos_ = (os_pos_ + 4) & 255;

    // Look-ahead: the smallest gain any of the next 16 frames needs, taken at once and
    // released over 5 ms, then averaged over 17 frames so the gain never steps.
    gain_pos_ = (gain_pos_ + 1) & 31;
    const float p = linked_peak(y[0], y[1]);
    gain_ring_[gain_pos_] = p > c ? c / p : 1.0f;
    float m = 1.0f;
    for (std::uint32_t k = 0; k < 17; ++k) m = std::min(m, gain_ring_[(gain_pos_ - k) & 31]);
    lookahead_gain_ = m < lookahead_gain_ ? m : m + (lookahead_gain_ - m) * lookahead_release_;
    smooth_ring_[gain_pos_] = lookahead_gain_;
    float sum = 0.0f;
    for (std::uint32_t k = 0; k < 17; ++k) sum += smooth_ring_[(gain_pos_ - k) & 31];
    const float a = sum / 17.0f;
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
      reduction = std::max(0.0f, level_db(env_in_) - level_db(env_out_));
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
