// The frame of the lo-fi colour box: per 32-frame chunk a first pass, frame by frame, steps the
// controls and runs everything that draws from the generator (noise, wow drift, dropouts) in
// frame order; the colour stages then run one after another over the chunk, and the mix last.
// Each stage only reads its own state and the frame's values, so this order gives the same
// samples as running the whole chain frame by frame.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/dsp/color/retro/retro.h"
#include "engine/dsp/color/retro/retro_chunk.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kActive = RetroChunk::kActive;

inline float fraction(float v) { return v - std::floor(v); }

inline float magnitude_peak(float peak, float v) { return nan_max(peak, std::fabs(v)); }

}  // namespace

void Retro::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  if (wobble_lines_[0].empty()) return;  // not prepared: the audio passes untouched
  const std::size_t n = std::min(left.size(), right.size());
  controls_[kTransport].set_target(ctx.playing ? 1.0f : 0.0f);
  TapSet& set = meters_.set();
  float noise_peak = 0.0f, in_peak = 0.0f, out_peak = 0.0f;
  RetroChunk c;
  float scope[RetroChunk::kFrames];

  for (std::size_t start = 0; start < n; start += RetroChunk::kFrames) {
    const float tone = controls_[kTone].step();
    if (std::isnan(last_tone_) || std::fabs(tone - last_tone_) > 1e-4f) {
      last_tone_ = tone;
      design_tone(tone);
    }
    const float tape = controls_[kMagnetic].value;
    if (std::isnan(last_magnetic_) || std::fabs(tape - last_magnetic_) > 1e-4f) {
      last_magnetic_ = tape;
      design_magnetic(tape);
    }

    c.n = std::min(RetroChunk::kFrames, n - start);
    c.noise_peak = noise_peak;
    c.in_peak = in_peak;
    control_pass(c, left.data() + start, right.data() + start);
    noise_peak = c.noise_peak;
    in_peak = c.in_peak;

    distort_stage(c);
    digital_stage(c);
    space_stage(c);
    magnetic_stage(c);
    for (std::size_t i = 0; i < c.n; ++i) {
      c.l[i] *= c.dropout[i];
      c.r[i] *= c.dropout[i];
    }
    tone_stage(c);

    for (std::size_t i = 0; i < c.n; ++i) {
      const float mix = c.mix[i], output = c.output[i];
      const float out_l = (c.l[i] * mix + c.dry_l[i] * (1.0f - mix)) * output;
      const float out_r = (c.r[i] * mix + c.dry_r[i] * (1.0f - mix)) * output;
      left[start + i] = out_l;
      right[start + i] = out_r;
      scope[i] = (out_l + out_r) / 2.0f;
      out_peak = magnitude_peak(magnitude_peak(out_peak, out_l), out_r);
    }
    set.taps[3].write_block(scope, c.n);
  }

  set.set_value(kPitchCents, pitch_cents_);
  set.set_value(kDropoutGain, dropout_gain_);
  set.set_value(kNoisePeak, noise_peak);
  set.set_value(kInputPeak, in_peak);
  set.set_value(kOutputPeak, out_peak);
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

void Retro::wobble_lines(RetroChunk& c, const float* left, const float* right, const float* noise_l,
                         const float* noise_r, const float* delay) {
  const std::size_t length = mask_ + 1;
  float* lines[2] = {wobble_lines_[0].data(), wobble_lines_[1].data()};
  float* dry_lines[2] = {dry_lines_[0].data(), dry_lines_[1].data()};
  float* wet_out[2] = {c.l, c.r};
  float* dry_out[2] = {c.dry_l, c.dry_r};
  for (std::size_t f = 0; f < c.n; ++f) {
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

void Retro::control_pass(RetroChunk& c, const float* left, const float* right) {
  constexpr std::size_t kFrames = RetroChunk::kFrames;
  // The wow and flutter sweeps draw nothing from the generator: their sines for the chunk come
  // first, in a loop of their own, where one frame's sine need not wait for the last. So do the
  // controls, each a smoother of its own.
  float wow[kFrames], flutter[kFrames];
  for (std::size_t i = 0; i < c.n; ++i) {
    wow_phase_ = fraction(wow_phase_ + wobble_rate_ / sample_rate_);
    flutter_phase_ = fraction(flutter_phase_ + 6.3f / sample_rate_);
    wow[i] = std::sin(kTwoPi * wow_phase_);
    flutter[i] = std::sin(kTwoPi * flutter_phase_);
  }
  float noise_amount[kFrames], wobble[kFrames], transport[kFrames];
  step_control(controls_[kNoise], noise_amount, c.n);
  step_control(controls_[kWobble], wobble, c.n);
  step_control(controls_[kDistort], c.distort, c.n);
  step_control(controls_[kDigital], c.digital, c.n);
  step_control(controls_[kSpace], c.space, c.n);
  step_control(controls_[kMagnetic], c.magnetic, c.n);
  step_control(controls_[kMix], c.mix, c.n);
  step_control(controls_[kOutput], c.output, c.n);
  step_control(controls_[kBits], c.bits, c.n);
  step_control(controls_[kRate], c.rate, c.n);
  step_control(controls_[kTransport], transport, c.n);

  // The meters take the chunk's values together once the frames are done; the wobble's lines
  // are written and read in a loop of their own once every frame's delay is known.
  float pitch[kFrames], noise_level[kFrames], dropout_depth[kFrames];
  float noise_l[kFrames], noise_r[kFrames], delay[kFrames];
  for (std::size_t i = 0; i < c.n; ++i) {
    c.in_peak = magnitude_peak(magnitude_peak(c.in_peak, left[i]), right[i]);

    float noise[2] = {0.0f, 0.0f};
    if (noise_amount[i] > kActive && transport[i] > kActive) noise_stage(noise_amount[i], transport[i], noise);
    noise_l[i] = noise[0];
    noise_r[i] = noise[1];
    noise_level[i] = std::fabs(noise[0]);
    c.noise_peak = magnitude_peak(c.noise_peak, noise[0]);

    delay[i] = wobble_delay(wobble[i], wow[i], flutter[i]);
    pitch[i] = pitch_cents_;

    const float tape = c.magnetic[i];
    if (tape > kActive)
      dropout_step(tape);
    else
      dropout_target_ = 1.0f;
    dropout_gain_ += (dropout_target_ - dropout_gain_) * dropout_coef_;
    c.dropout[i] = dropout_gain_;
    dropout_depth[i] = 1.0f - dropout_gain_;
  }
  wobble_lines(c, left, right, noise_l, noise_r, delay);
  meters_.push_block(0, pitch, c.n);
  meters_.push_block(1, noise_level, c.n);
  meters_.push_block(2, dropout_depth, c.n);
}

}  // namespace hm
