// The frame of the lo-fi colour box: per 32-frame chunk a first pass, frame by frame, steps the
// controls and runs everything that draws from the generator (noise, wow drift, dropouts) in
// frame order; the colour stages then run one after another over the chunk, and the mix last.
// Each stage only reads its own state and the frame's values, so this order gives the same
// samples as running the whole chain frame by frame.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/dsp/color/retro/retro.h"
#include "engine/dsp/color/retro/retro_span.h"
#include "engine/util/lanes.h"
#include "engine/util/numerics.h"
#include "engine/util/sound_limits.h"

namespace hm {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kActive = RetroSpan::kActive;

inline float fraction(float v) { return v - std::floor(v); }

inline float magnitude_peak(float peak, float v) { return nan_max(peak, std::fabs(v)); }

// The guard after a wobble line repeats the line's first samples.
inline void copy_guard(float* line, std::size_t length, std::size_t mask) {
  for (std::size_t j = 0; j < Retro::kLineGuard; ++j) line[length + j] = line[j & mask];
}

}  // namespace

void Retro::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  if (wobble_lines_[0].empty()) return;  // not prepared: the audio passes untouched
  const std::size_t n = std::min(left.size(), right.size());
  controls_[kTransport].set_target(ctx.playing ? 1.0f : 0.0f);
  TapSet& set = meters_.set();
  float noise_peak = 0.0f, in_peak = 0.0f, out_peak = 0.0f;
  RetroSpan& s = *span_;
  float scope[RetroSpan::kFrames];

  for (std::size_t start = 0; start < n; start += RetroSpan::kFrames) {
    s.n = std::min(RetroSpan::kFrames, n - start);
    s.noise_peak = noise_peak;
    s.in_peak = in_peak;
    for (std::size_t q = 0; q < s.chunks(); ++q) {
      s.tone[q] = controls_[kTone].step();
      s.tape_at_start[q] = controls_[kMagnetic].value;
      const std::size_t from = q * RetroSpan::kChunk;
      control_pass(s, from, s.chunk_end(q) - from, left.data() + start + from, right.data() + start + from);
    }
    noise_peak = s.noise_peak;
    in_peak = s.in_peak;

    distort_stage(s);
    digital_stage(s);
    space_stage(s);
    magnetic_stage(s);
    apply_dropout(s);
    tone_stage(s);
    out_peak = mix_out(s, left.data() + start, right.data() + start, scope, out_peak);
    set.taps[3].write_block(scope, s.n);
  }

  set.set_value(kPitchCents, pitch_cents_);
  set.set_value(kDropoutGain, dropout_gain_);
  set.set_value(kNoisePeak, noise_peak);
  set.set_value(kInputPeak, in_peak);
  set.set_value(kOutputPeak, out_peak);
  if (runaway_output(left, right)) reset();  // what absurd input left in the filters and lines
}

// The three stages below run frame by frame inside control_pass; inline, since a call in its loop
// spills every value the loop holds.
[[gnu::always_inline]] inline void Retro::noise_stage(float amount, float transport, float out[2]) {
  const float level = amount * transport;
  switch (noise_type_) {
    case kTapeHiss:
      for (std::size_t ch = 0; ch < 2; ++ch) {
        RetroChannel& c = channels_[ch];
        out[ch] = level * 0.035f * c.hiss_shelf.process(c.hiss_high_pass.process(rng_.bipolar() + 1e-20f));
      }
      return;
    case kHum50:
    case kHum60: {
      const float freq = noise_type_ == kHum50 ? 50.0f : 60.0f;
      hum_phase_ = fraction(hum_phase_ + freq / sample_rate_);
      const float th = kTwoPi * hum_phase_;
      const float h = 0.6f * std::sin(th) + 0.3f * std::sin(2.0f * th) + 0.18f * std::sin(3.0f * th) +
                      0.08f * std::sin(5.0f * th) + 0.04f * std::sin(7.0f * th);
      out[0] = out[1] = 0.04f * level * h;  // mains hum is mono
      return;
    }
    default: {
      // Vinyl: clicks of random size and sign decaying over a few frames, over dust and rumble.
      if ((1.5f + 14.0f * amount) / sample_rate_ > rng_.unit()) {
        const float a = rng_.unit();
        const float size = 0.08f + 0.5f * a * a * a;
        crackle_ = rng_.bipolar() > 0.0f ? size : -size;
        crackle_gain_[0] = 0.6f + 0.4f * rng_.unit();
        crackle_gain_[1] = 0.6f + 0.4f * rng_.unit();
      }
      const float c = crackle_;
      crackle_ = c * 0.86f;
      const float k = c * (0.7f + 0.3f * rng_.bipolar());
      for (std::size_t ch = 0; ch < 2; ++ch) {
        RetroChannel& chan = channels_[ch];
        const float dust = chan.dust_band_pass.process(0.03f * rng_.bipolar() + 1e-20f);
        const float rumble = chan.rumble_low_pass.process(0.25f * rng_.bipolar() + 1e-20f);
        out[ch] = level * (crackle_gain_[ch] * k + dust + rumble);
      }
      return;
    }
  }
}

[[gnu::always_inline]] inline float Retro::wobble_delay(float wobble, float wow_sine, float flutter_sine) {
  const float fs = sample_rate_;
  if (drift_countdown_ != 0) {
    --drift_countdown_;
  } else {
    // Each random wow target holds 0.4 to 1.2 wow periods. At very low rates the hold rounds to
    // no frames at all; the countdown then stays at 0 and a new target comes next frame.
    drift_target_ = rng_.bipolar();
    const float u = rng_.unit();
    drift_countdown_ = saturating_sub(
        saturating_cast<std::uint32_t>((0.4f + 0.8f * u) / std::max(wobble_rate_, 0.2f) * fs), 1u);
  }
  drift_1_ += (drift_target_ - drift_1_) * drift_coef_;
  drift_2_ += (drift_1_ - drift_2_) * drift_coef_;
  const float excursion_ms = 2.6f * wow_sine + drift_2_ + 0.1f * flutter_sine;
  const float next = static_cast<float>(latency_samples_) + wobble * excursion_ms * 0.001f * fs;
  // A growing delay lowers the pitch: -1200 / ln 2 cents per unit of delay change per frame.
  pitch_cents_ = (next - delay_) * -1731.234f;
  delay_ = next;
  return next;
}

void Retro::wobble_lines(RetroSpan& s, std::size_t from, std::size_t count, const float* left, const float* right,
                         const float* noise_l, const float* noise_r, const float* delay) {
  const std::size_t length = mask_ + 1;
  float* lines[2] = {wobble_lines_[0].data(), wobble_lines_[1].data()};
  float* dry_lines[2] = {dry_lines_[0].data(), dry_lines_[1].data()};
  float* wet_out[2] = {s.l + from, s.r + from};
  float* dry_out[2] = {s.dry_l + from, s.dry_r + from};
  // Every read of a frame lies at least its delay behind that frame's write. When that is
  // more than the reads reach ahead (two frames) and less than a turn of the line less the
  // chunk, no read sees a write of a later frame of the chunk, old or new: all writes may come
  // first and the reads after them, four frames side by side.
  const float nearest = 3.0f, farthest = static_cast<float>(length) - static_cast<float>(RetroSpan::kChunk) - 4.0f;
  bool apart = latency_samples_ + RetroSpan::kChunk < length;
  for (std::size_t f = 0; f < count; ++f) apart = apart && delay[f] >= nearest && delay[f] <= farthest;
  if (!apart) {
    for (std::size_t f = 0; f < count; ++f) {
      const float in[2] = {left[f], right[f]}, noise[2] = {noise_l[f], noise_r[f]};
      const float p = static_cast<float>(write_pos_ + length) - delay[f];
      const std::size_t i = static_cast<std::size_t>(floor_to<std::int64_t>(p));  // wraps modulo the length below
      const float t = p - std::floor(p);
      const std::size_t dry_at = (write_pos_ + length - latency_samples_) & mask_;
      for (std::size_t ch = 0; ch < 2; ++ch) {
        float* line = lines[ch];
        line[write_pos_] = in[ch] + noise[ch];
        const float y0 = line[(i - 1) & mask_], y1 = line[i & mask_];
        const float y2 = line[(i + 1) & mask_], y3 = line[(i + 2) & mask_];
        // Four-point Catmull-Rom between y1 and y2.
        const float c1 = 0.5f * (y2 - y0);
        const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
        const float c3 = 1.5f * (y1 - y2) + 0.5f * (y3 - y0);
        wet_out[ch][f] = ((c3 * t + c2) * t + c1) * t + y1;
        dry_lines[ch][write_pos_] = in[ch];
        dry_out[ch][f] = dry_lines[ch][dry_at];
      }
      write_pos_ = (write_pos_ + 1) & mask_;
    }
    for (float* line : lines) copy_guard(line, length, mask_);
    return;
  }

  const std::size_t first = write_pos_;
  for (std::size_t f = 0; f < count; ++f) {
    const std::size_t at = (first + f) & mask_;
    lines[0][at] = left[f] + noise_l[f];
    lines[1][at] = right[f] + noise_r[f];
    dry_lines[0][at] = left[f];
    dry_lines[1][at] = right[f];
  }
  // The guard after each line repeats its start, so the four points of a read are one load.
  for (float* line : lines) copy_guard(line, length, mask_);
  std::size_t start[RetroSpan::kChunk];
  float frac[RetroSpan::kChunk];
  for (std::size_t f = 0; f < count; ++f) {
    const std::size_t at = (first + f) & mask_;
    const float p = static_cast<float>(at + length) - delay[f];
    const float whole = std::floor(p);
    start[f] = (static_cast<std::size_t>(whole) - 1) & mask_;
    frac[f] = p - whole;
    const std::size_t dry_at = (at + length - latency_samples_) & mask_;
    dry_out[0][f] = dry_lines[0][dry_at];
    dry_out[1][f] = dry_lines[1][dry_at];
  }
  for (std::size_t ch = 0; ch < 2; ++ch) {
    const float* line = lines[ch];
    float* out = wet_out[ch];
    std::size_t f = 0;
    for (; f + 4 <= count; f += 4) {
      // Four frames' points y0..y3, one frame a row, turned into one vector per point.
      StereoLanes rows[4];
      for (std::size_t k = 0; k < 4; ++k) load_lanes(rows[k], line + start[f + k]);
      const StereoLanes lo01 = __builtin_shufflevector(rows[0], rows[1], 0, 4, 1, 5);
      const StereoLanes lo23 = __builtin_shufflevector(rows[2], rows[3], 0, 4, 1, 5);
      const StereoLanes hi01 = __builtin_shufflevector(rows[0], rows[1], 2, 6, 3, 7);
      const StereoLanes hi23 = __builtin_shufflevector(rows[2], rows[3], 2, 6, 3, 7);
      const StereoLanes y0 = __builtin_shufflevector(lo01, lo23, 0, 1, 4, 5);
      const StereoLanes y1 = __builtin_shufflevector(lo01, lo23, 2, 3, 6, 7);
      const StereoLanes y2 = __builtin_shufflevector(hi01, hi23, 0, 1, 4, 5);
      const StereoLanes y3 = __builtin_shufflevector(hi01, hi23, 2, 3, 6, 7);
      StereoLanes t;
      load_lanes(t, frac + f);
      const StereoLanes c1 = 0.5f * (y2 - y0);
      const StereoLanes c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
      const StereoLanes c3 = 1.5f * (y1 - y2) + 0.5f * (y3 - y0);
      store_lanes(out + f, ((c3 * t + c2) * t + c1) * t + y1);
    }
    for (; f < count; ++f) {
      const float* y = line + start[f];
      const float t = frac[f];
      const float c1 = 0.5f * (y[2] - y[0]);
      const float c2 = y[0] - 2.5f * y[1] + 2.0f * y[2] - 0.5f * y[3];
      const float c3 = 1.5f * (y[1] - y[2]) + 0.5f * (y[3] - y[0]);
      out[f] = ((c3 * t + c2) * t + c1) * t + y[1];
    }
  }
  write_pos_ = (first + count) & mask_;
}

[[gnu::always_inline]] inline void Retro::dropout_step(float m) {
  if (dropout_countdown_ != 0) {
    --dropout_countdown_;
    return;
  }
  dropout_target_ = 1.0f;
  if (0.7f * m / sample_rate_ > rng_.unit()) {
    dropout_countdown_ = saturating_cast<std::uint32_t>((0.03f + 0.12f * rng_.unit()) * sample_rate_);
    dropout_target_ = 1.0f - (0.3f + 0.6f * rng_.unit()) * m;
  }
}

namespace {

// A control's values over the chunk, step by step. A control that a step leaves where it is
// (settled on its target) keeps that value for the whole chunk, which is written without stepping.
void step_control(ParamSmoother& control, float* out, std::size_t n) {
  const float v = control.value;
  if (v + (control.target - v) * control.coef == v) {
    std::fill(out, out + n, v);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) out[i] = control.step();
}

}  // namespace

void Retro::control_pass(RetroSpan& s, std::size_t from, std::size_t count, const float* left, const float* right) {
  constexpr std::size_t kFrames = RetroSpan::kChunk;
  // The wow and flutter sweeps draw nothing from the generator: their sines for the chunk come
  // first, in a loop of their own, where one frame's sine need not wait for the last. So do the
  // controls, each a smoother of its own.
  float wow[kFrames], flutter[kFrames];
  for (std::size_t i = 0; i < count; ++i) {
    wow_phase_ = fraction(wow_phase_ + wobble_rate_ / sample_rate_);
    flutter_phase_ = fraction(flutter_phase_ + 6.3f / sample_rate_);
    wow[i] = std::sin(kTwoPi * wow_phase_);
    flutter[i] = std::sin(kTwoPi * flutter_phase_);
  }
  float noise_amount[kFrames], wobble[kFrames], transport[kFrames];
  step_control(controls_[kNoise], noise_amount, count);
  step_control(controls_[kWobble], wobble, count);
  step_control(controls_[kDistort], s.distort + from, count);
  step_control(controls_[kDigital], s.digital + from, count);
  step_control(controls_[kSpace], s.space + from, count);
  step_control(controls_[kMagnetic], s.magnetic + from, count);
  step_control(controls_[kMix], s.mix + from, count);
  step_control(controls_[kOutput], s.output + from, count);
  step_control(controls_[kBits], s.bits + from, count);
  step_control(controls_[kRate], s.rate + from, count);
  step_control(controls_[kTransport], transport, count);

  // The meters take the chunk's values together once the frames are done; the wobble's lines
  // are written and read in a loop of their own once every frame's delay is known.
  float pitch[kFrames], noise_level[kFrames], dropout_depth[kFrames];
  float noise_l[kFrames], noise_r[kFrames], delay[kFrames];
  for (std::size_t i = 0; i < count; ++i) {
    s.in_peak = magnitude_peak(magnitude_peak(s.in_peak, left[i]), right[i]);

    float noise[2] = {0.0f, 0.0f};
    if (noise_amount[i] > kActive && transport[i] > kActive) noise_stage(noise_amount[i], transport[i], noise);
    noise_l[i] = noise[0];
    noise_r[i] = noise[1];
    noise_level[i] = std::fabs(noise[0]);
    s.noise_peak = magnitude_peak(s.noise_peak, noise[0]);

    delay[i] = wobble_delay(wobble[i], wow[i], flutter[i]);
    pitch[i] = pitch_cents_;

    const float tape = s.magnetic[from + i];
    if (tape > kActive)
      dropout_step(tape);
    else
      dropout_target_ = 1.0f;
    dropout_gain_ += (dropout_target_ - dropout_gain_) * dropout_coef_;
    s.dropout[from + i] = dropout_gain_;
    dropout_depth[i] = 1.0f - dropout_gain_;
  }
  wobble_lines(s, from, count, left, right, noise_l, noise_r, delay);
  meters_.push_block(0, pitch, count);
  meters_.push_block(1, noise_level, count);
  meters_.push_block(2, dropout_depth, count);
}

}  // namespace hm
