// The delay's per-sample path: glide and crossfade, wow and flutter, the three routings of the
// lines, the loop chain, ducking, width, meters and the dry/wet mix.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/dsp/echo/delay.h"
#include "engine/dsp/echo/delay_common.h"
#include "engine/util/numerics.h"
#include "engine/util/tanh_loop.h"

namespace hm {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kTanhBias = 0.14888504f;  // tanh(0.15): the analog curve has no offset at rest

// Values this small are stored as 0 so that a dying tail never reaches denormal numbers.
float flushed(float v) { return std::fabs(v) < 1e-20f ? 0.0f : v; }

}  // namespace

[[gnu::always_inline]] inline float Delay::read(const std::vector<float>& line, float delay) const {
  const std::size_t n = line.size();
  const double nd = static_cast<double>(n);
  double p = static_cast<double>(write_) + nd - static_cast<double>(delay);
  if (p >= nd) p -= nd;
  const auto i = static_cast<std::size_t>(
      clamp_to<std::int64_t>(floor_to<std::int64_t>(p), 0, static_cast<std::int64_t>(n) - 1));
  const float a = static_cast<float>(p - static_cast<double>(i));
  const std::size_t j = i + 1 == n ? 0 : i + 1;
  return line[i] * (1.0f - a) + line[j] * a;
}

float Delay::loop_chain(Line l, float x, float saturation) {
  x = filters_[kLowCut][l].process(x);
  x = filters_[kHighCut][l].process(x);
  if (tone_hz_ > 0.0f) x = filters_[kTone][l].process(x);
  if (saturation > 0.0001f) {
    const float drive = 1.0f + 5.0f * saturation;
    // The analog curve is biased: asymmetric, so its repeats gain even harmonics.
    x = style_ == kAnalog ? (tanh_loop(drive * x + 0.15f) - kTanhBias) / drive : tanh_loop(drive * x) / drive;
  }
  return x;
}

template <Delay::Route R>
void Delay::run(float* left, float* right, std::size_t frames) {
  const std::size_t n = line_length();
  const float longest = static_cast<float>(n) - 2.0f;
  const auto limit = [longest](float d) { return nan_min(nan_max(d, 1.0f), longest); };
  const auto store = [this](Line l, float v) { lines_[l][write_] = flushed(v); };
  // Outside a crossfade only the new time is read.
  const auto read_crossfaded = [this](Line l, float w, float d_new, float d_old) {
    const float now = read(lines_[l], d_new);
    return w >= 1.0f ? now : (1.0f - w) * read(lines_[l], d_old) + w * now;
  };
  const HeadSet& heads = HEAD_SETS[heads_];
  const float head_norm = std::sqrt(static_cast<float>(heads.count));
  const float wow_step = 0.55f / sample_rate_, flutter_step = 6.3f / sample_rate_;
  const float wobble_scale = sample_rate_ * 0.001f;
  DuckFollower duck = duck_;  // a local through the block: the line writes cannot alias it

  for (std::size_t i = 0; i < frames; ++i) {
    delay_ += (target_ - delay_) * glide_;
    float w = 1.0f;
    if (crossfade_ < 1.0f) {
      crossfade_ = std::min(crossfade_ + crossfade_step_, 1.0f);
      w = 0.5f - 0.5f * std::cos(kPi * crossfade_);
    }
    const float g = controls_[kFeedback].step(), m = controls_[kMix].step(), f = controls_[kFeel].step();
    const float s = controls_[kSaturation].step(), b = controls_[kWobble].step();
    const float k = controls_[kDuck].step(), wd = controls_[kWidth].step();

    float o = 0.0f;
    if (b > 0.0001f) {
      wow_phase_ += wow_step;
      wow_phase_ -= std::floor(wow_phase_);
      flutter_phase_ += flutter_step;
      flutter_phase_ -= std::floor(flutter_phase_);
      o = b * wobble_scale *
          (2.0f * std::sin(kTwoPi * wow_phase_) + 0.12f * std::sin(kTwoPi * flutter_phase_) +
           0.05f * std::sin(kTwoPi * 2.71f * flutter_phase_));
    }

    const float xl = left[i], xr = right[i];
    float wet_l, wet_r;
    if constexpr (R == Route::Space) {
      float sum_l = 0.0f, sum_r = 0.0f, back_l = 0.0f, back_r = 0.0f;
      for (const std::uint8_t h : heads.heads()) {  // ascending: the last is the feedback head
        const float d = limit(static_cast<float>(h) * delay_ + o);
        back_l = read(lines_[kLeft1], d);
        back_r = read(lines_[kRight1], d);
        sum_l += back_l;
        sum_r += back_r;
      }
      store(kLeft1, xl + g * loop_chain(kLeft1, back_l, s));
      store(kRight1, xr + g * loop_chain(kRight1, back_r, s));
      wet_l = sum_l / head_norm;
      wet_r = sum_r / head_norm;
    } else {
      const float a = limit(delay_ * (1.0f + f) + o), a_old = limit(previous_ * (1.0f + f));
      const float bd = limit(delay_ * (1.0f - f) + 0.8f * o), b_old = limit(previous_ * (1.0f - f));
      if constexpr (R == Route::Stereo) {
        // The dry signal enters line 1; each repeat crosses to the other line of its channel.
        const float al = read_crossfaded(kLeft1, w, a, a_old), bl = read_crossfaded(kLeft2, w, bd, b_old);
        store(kLeft1, xl + g * loop_chain(kLeft2, bl, s));
        store(kLeft2, g * loop_chain(kLeft1, al, s));
        const float ar = read_crossfaded(kRight1, w, a, a_old), br = read_crossfaded(kRight2, w, bd, b_old);
        store(kRight1, xr + g * loop_chain(kRight2, br, s));
        store(kRight2, g * loop_chain(kRight1, ar, s));
        wet_l = al + bl;
        wet_r = ar + br;
      } else {
        // The mono sum enters on the left; each repeat crosses to the other channel.
        wet_l = read_crossfaded(kLeft1, w, a, a_old);
        wet_r = read_crossfaded(kRight1, w, bd, b_old);
        store(kLeft1, (xl + xr) * 0.5f + g * loop_chain(kRight1, wet_r, s));
        store(kRight1, g * loop_chain(kLeft1, wet_l, s));
      }
    }
    write_ = write_ + 1 == n ? 0 : write_ + 1;

    const float x = nan_max(std::fabs(xl), std::fabs(xr));
    const float gain = duck.gain(x, k);
    wet_l *= gain;
    wet_r *= gain;
    if (std::fabs(wd - 1.0f) > 0.00001f) {
      const float mid = (wet_l + wet_r) * 0.5f, side = (wet_l - wet_r) * 0.5f * wd;
      wet_l = mid + side;
      wet_r = mid - side;
    }
    taps_.push(0, x);
    taps_.push(1, nan_max(std::fabs(wet_l), std::fabs(wet_r)));
    left[i] = xl * (1.0f - m) + wet_l * m;
    right[i] = xr * (1.0f - m) + wet_r * m;
  }
  duck_ = duck;
}

void Delay::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  if (line_length() == 0) return;  // never prepared: the dry signal passes
  const std::size_t frames = std::min(left.size(), right.size());
  switch (set_up_block(usable_tempo(ctx.tempo))) {
    case Route::Stereo: run<Route::Stereo>(left.data(), right.data(), frames); break;
    case Route::PingPong: run<Route::PingPong>(left.data(), right.data(), frames); break;
    case Route::Space: run<Route::Space>(left.data(), right.data(), frames); break;
  }
  for (auto& group : filters_)
    for (auto& section : group)
      if (std::fabs(section.z1) < 1e-20f && std::fabs(section.z2) < 1e-20f) section.clear();
  TapSet& set = taps_.set();
  set.set_value(kDelaySeconds, delay_ / sample_rate_);
  set.set_value(kDuckDb, duck_.reduction_db);
  set.set_value(kWowPhase, wow_phase_);
  set.set_value(kFeelFraction, controls_[kFeel].value);
}

}  // namespace hm
