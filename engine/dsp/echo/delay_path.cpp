// The delay's per-sample path: glide and crossfade, wow and flutter, the three routings of the
// lines, the loop chain, ducking, width, meters and the dry/wet mix.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/dsp/echo/delay.h"
#include "engine/dsp/echo/delay_common.h"
#include "engine/util/numerics.h"
#include "engine/util/sound_limits.h"
#include "engine/util/tanh_loop.h"

namespace hm {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kTanhBias = 0.14888504f;  // tanh(0.15): the analog curve has no offset at rest

// Values this small are stored as 0 so that a dying tail never reaches denormal numbers.
float flushed(float v) { return std::fabs(v) < 1e-20f ? 0.0f : v; }

// The line read at a fractional delay behind the write index (linear interpolation; the
// neighbour after the last sample is the first).
[[gnu::always_inline]] inline float read_line(const float* line, std::size_t n, std::size_t write, float delay) {
  const double nd = static_cast<double>(n);
  double p = static_cast<double>(write) + nd - static_cast<double>(delay);
  if (p >= nd) p -= nd;
  const auto i = static_cast<std::size_t>(
      clamp_to<std::int64_t>(floor_to<std::int64_t>(p), 0, static_cast<std::int64_t>(n) - 1));
  const float a = static_cast<float>(p - static_cast<double>(i));
  const std::size_t j = i + 1 == n ? 0 : i + 1;
  return line[i] * (1.0f - a) + line[j] * a;
}

}  // namespace

// The block works on local copies of the state the sample loop changes: the compiler cannot
// tell the line writes from the members, and would store and reload each of them every sample.
template <Delay::Route R>
void Delay::run(float* left, float* right, std::size_t frames) {
  const std::size_t n = line_length();
  const float longest = static_cast<float>(n) - 2.0f;
  std::array<float*, kLines> lines{};
  for (std::size_t l = 0; l < kLines; ++l) lines[l] = lines_[l].data();
  auto filters = filters_;
  auto controls = controls_;
  DuckFollower duck = duck_;
  std::size_t write = write_;
  float delay = delay_, crossfade = crossfade_, wow = wow_phase_, flutter = flutter_phase_;
  const float target = target_, glide = glide_, previous = previous_, crossfade_step = crossfade_step_;
  const bool tone_on = tone_hz_ > 0.0f, analog = style_ == kAnalog;

  const auto limit = [longest](float d) { return nan_min(nan_max(d, 1.0f), longest); };
  const auto read = [&](Line l, float d) { return read_line(lines[l], n, write, d); };
  const auto store = [&](Line l, float v) { lines[l][write] = flushed(v); };
  // Outside a crossfade only the new time is read.
  const auto read_crossfaded = [&](Line l, float w, float d_new, float d_old) {
    const float now = read(l, d_new);
    return w >= 1.0f ? now : (1.0f - w) * read(l, d_old) + w * now;
  };
  // The filters and saturation a repeat passes on its way round the loop.
  const auto loop_chain = [&](Line l, float x, float saturation) {
    x = filters[kLowCut][l].process(x);
    x = filters[kHighCut][l].process(x);
    if (tone_on) x = filters[kTone][l].process(x);
    if (saturation > 0.0001f) {
      const float drive = 1.0f + 5.0f * saturation;
      // The analog curve is biased: asymmetric, so its repeats gain even harmonics.
      x = analog ? (tanh_loop(drive * x + 0.15f) - kTanhBias) / drive : tanh_loop(drive * x) / drive;
    }
    return x;
  };
  const HeadSet& heads = HEAD_SETS[heads_];
  const float head_norm = std::sqrt(static_cast<float>(heads.count));
  const float wow_step = 0.55f / sample_rate_, flutter_step = 6.3f / sample_rate_;
  const float wobble_scale = sample_rate_ * 0.001f;

  for (std::size_t i = 0; i < frames; ++i) {
    delay += (target - delay) * glide;
    float w = 1.0f;
    if (crossfade < 1.0f) {
      crossfade = std::min(crossfade + crossfade_step, 1.0f);
      w = 0.5f - 0.5f * std::cos(kPi * crossfade);
    }
    const float g = controls[kFeedback].step(), m = controls[kMix].step(), f = controls[kFeel].step();
    const float s = controls[kSaturation].step(), b = controls[kWobble].step();
    const float k = controls[kDuck].step(), wd = controls[kWidth].step();

    float o = 0.0f;
    if (b > 0.0001f) {
      wow += wow_step;
      wow -= std::floor(wow);
      flutter += flutter_step;
      flutter -= std::floor(flutter);
      o = b * wobble_scale *
          (2.0f * std::sin(kTwoPi * wow) + 0.12f * std::sin(kTwoPi * flutter) +
           0.05f * std::sin(kTwoPi * 2.71f * flutter));
    }

    const float xl = left[i], xr = right[i];
    float wet_l, wet_r;
    if constexpr (R == Route::Space) {
      float sum_l = 0.0f, sum_r = 0.0f, back_l = 0.0f, back_r = 0.0f;
      for (const std::uint8_t h : heads.heads()) {  // ascending: the last is the feedback head
        const float d = limit(static_cast<float>(h) * delay + o);
        back_l = read(kLeft1, d);
        back_r = read(kRight1, d);
        sum_l += back_l;
        sum_r += back_r;
      }
      store(kLeft1, xl + g * loop_chain(kLeft1, back_l, s));
      store(kRight1, xr + g * loop_chain(kRight1, back_r, s));
      wet_l = sum_l / head_norm;
      wet_r = sum_r / head_norm;
    } else {
      const float a = limit(delay * (1.0f + f) + o), a_old = limit(previous * (1.0f + f));
      const float bd = limit(delay * (1.0f - f) + 0.8f * o), b_old = limit(previous * (1.0f - f));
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
    write = write + 1 == n ? 0 : write + 1;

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
  filters_ = filters;
  controls_ = controls;
  duck_ = duck;
  write_ = write;
  delay_ = delay;
  crossfade_ = crossfade;
  wow_phase_ = wow;
  flutter_phase_ = flutter;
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
  if (runaway_output(left, right)) reset();  // what absurd input left in the filters
}

}  // namespace hm
