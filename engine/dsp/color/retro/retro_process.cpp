// The per-frame chain of the lo-fi colour box: noise, wobble, drive, digital, room, tape, the
// dropout gain, tone and the dry/wet mix.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/dsp/color/retro/retro.h"
#include "engine/util/numerics.h"
#include "engine/util/tanh_loop.h"

namespace hm {
namespace {

constexpr std::size_t kChunk = 32;     // tone and tape designs follow their controls per chunk
constexpr float kActive = 1e-4f;       // a module at or below this amount is skipped
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

inline float fraction(float v) { return v - std::floor(v); }

inline float magnitude_peak(float peak, float v) { return nan_max(peak, std::fabs(v)); }

}  // namespace

void Retro::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  if (wobble_lines_[0].empty()) return;  // not prepared: the audio passes untouched
  const std::size_t n = std::min(left.size(), right.size());
  controls_[kTransport].set_target(ctx.playing ? 1.0f : 0.0f);
  TapSet& set = meters_.set();
  Tap& scope = set.taps[3];
  float noise_peak = 0.0f, in_peak = 0.0f, out_peak = 0.0f;

  for (std::size_t start = 0; start < n; start += kChunk) {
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

    const std::size_t end = std::min(n, start + kChunk);
    for (std::size_t i = start; i < end; ++i) {
      for (Control c : {kNoise, kWobble, kDistort, kDigital, kSpace, kMagnetic, kMix, kOutput, kBits, kRate,
                        kTransport})
        controls_[c].step();
      const float in[2] = {left[i], right[i]};

      float noise[2] = {0.0f, 0.0f};
      if (controls_[kNoise].value > kActive && controls_[kTransport].value > kActive) noise_stage(noise);
      meters_.push(1, std::fabs(noise[0]));
      noise_peak = magnitude_peak(noise_peak, noise[0]);

      float s[2], dry[2];
      wobble_stage(in, noise, s, dry);
      if (const float d = controls_[kDistort].value; d > kActive) distort_stage(s, d);
      if (const float a = controls_[kDigital].value; a > kActive) digital_stage(s, a);
      if (const float r = controls_[kSpace].value; r > kActive) space_stage(s, r);
      if (const float m = controls_[kMagnetic].value; m > kActive)
        magnetic_stage(s, m);
      else
        dropout_target_ = 1.0f;
      dropout_gain_ += (dropout_target_ - dropout_gain_) * dropout_coef_;
      s[0] *= dropout_gain_;
      s[1] *= dropout_gain_;
      meters_.push(2, 1.0f - dropout_gain_);
      tone_stage(s);

      const float mix = controls_[kMix].value, output = controls_[kOutput].value;
      const float out_l = (s[0] * mix + dry[0] * (1.0f - mix)) * output;
      const float out_r = (s[1] * mix + dry[1] * (1.0f - mix)) * output;
      left[i] = out_l;
      right[i] = out_r;
      scope.write((out_l + out_r) / 2.0f);
      in_peak = magnitude_peak(magnitude_peak(in_peak, in[0]), in[1]);
      out_peak = magnitude_peak(magnitude_peak(out_peak, out_l), out_r);
    }
  }

  set.set_value(kPitchCents, pitch_cents_);
  set.set_value(kDropoutGain, dropout_gain_);
  set.set_value(kNoisePeak, noise_peak);
  set.set_value(kInputPeak, in_peak);
  set.set_value(kOutputPeak, out_peak);
}

void Retro::noise_stage(float out[2]) {
  const float amount = controls_[kNoise].value;
  const float level = amount * controls_[kTransport].value;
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

void Retro::wobble_stage(const float in[2], const float noise[2], float wet[2], float dry[2]) {
  const float fs = sample_rate_;
  wow_phase_ = fraction(wow_phase_ + wobble_rate_ / fs);
  flutter_phase_ = fraction(flutter_phase_ + 6.3f / fs);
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
  const float excursion_ms =
      2.6f * std::sin(kTwoPi * wow_phase_) + drift_2_ + 0.1f * std::sin(kTwoPi * flutter_phase_);
  const float next = static_cast<float>(latency_samples_) + controls_[kWobble].value * excursion_ms * 0.001f * fs;
  // A growing delay lowers the pitch: -1200 / ln 2 cents per unit of delay change per frame.
  pitch_cents_ = (next - delay_) * -1731.234f;
  delay_ = next;
  meters_.push(0, pitch_cents_);

  const std::size_t length = mask_ + 1;
  const float p = static_cast<float>(write_pos_ + length) - delay_;
  const std::size_t i = static_cast<std::size_t>(floor_to<std::int64_t>(p));  // wraps modulo the length below
  const float t = p - std::floor(p);
  const std::size_t dry_at = (write_pos_ + length - latency_samples_) & mask_;
  for (std::size_t ch = 0; ch < 2; ++ch) {
    std::vector<float>& line = wobble_lines_[ch];
    line[write_pos_] = in[ch] + noise[ch];
    const float y0 = line[(i - 1) & mask_], y1 = line[i & mask_];
    const float y2 = line[(i + 1) & mask_], y3 = line[(i + 2) & mask_];
    // Four-point Catmull-Rom between y1 and y2.
    const float c1 = 0.5f * (y2 - y0);
    const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const float c3 = 1.5f * (y1 - y2) + 0.5f * (y3 - y0);
    wet[ch] = ((c3 * t + c2) * t + c1) * t + y1;
    dry_lines_[ch][write_pos_] = in[ch];
    dry[ch] = dry_lines_[ch][dry_at];
  }
  write_pos_ = (write_pos_ + 1) & mask_;
}

void Retro::distort_stage(float s[2], float d) {
  if (d != drive_for_) {
    drive_for_ = d;
    drive_k_ = 1.0f + 12.0f * d * d;
    drive_makeup_ = std::pow(drive_k_, -0.75f);
  }
  const float k = drive_k_, dg = d * drive_makeup_;
  const auto shape = [&](float u) { return (1.0f - d) * u + dg * tanh_loop(k * u); };
  for (std::size_t ch = 0; ch < 2; ++ch) {
    Oversampler& os = channels_[ch].oversampler;
    os.filter_down(shape(os.filter_up(s[ch], false)));  // the first sub-sample only feeds the chain
    s[ch] = os.filter_down(shape(os.filter_up(s[ch], true)));
  }
}

void Retro::digital_stage(float s[2], float a) {
  digital_phase_ += controls_[kRate].value / sample_rate_;
  if (digital_phase_ >= 1.0f) {
    const float q = std::exp2(controls_[kBits].value - 1.0f);
    for (std::size_t ch = 0; ch < 2; ++ch) channels_[ch].held = round_half_away(q * s[ch]) / q;
    digital_phase_ -= std::floor(digital_phase_);
  }
  for (std::size_t ch = 0; ch < 2; ++ch) s[ch] += (channels_[ch].held - s[ch]) * a;
}

void Retro::space_stage(float s[2], float amount) {
  float v[kRoomLines];
  for (std::size_t k = 0; k < kRoomLines; ++k) v[k] = room_lines_[k][room_pos_[k]];
  const float a = v[0], b = v[1], c = v[2], d = v[3];
  const float e = 0.25f * (s[0] + s[1]);
  // One row each of a 4 x 4 Hadamard mix, damped, fed back at 0.62 per pass.
  const float mixed[kRoomLines] = {0.5f * (a + b + c + d), 0.5f * (a - b + c - d), 0.5f * (a + b - c - d),
                                   0.5f * (a - b - c + d)};
  const float p = room_pole_;
  for (std::size_t k = 0; k < kRoomLines; ++k) {
    room_damp_[k] = room_damp_[k] * p + mixed[k] * (1.0f - p) + 1e-20f;
    room_lines_[k][room_pos_[k]] = 0.62f * room_damp_[k] + e;
    if (++room_pos_[k] == room_lines_[k].size()) room_pos_[k] = 0;
  }
  const float keep = 1.0f - 0.3f * amount;
  s[0] = s[0] * keep + (a + 0.7f * c) * amount;
  s[1] = s[1] * keep + (b + 0.7f * d) * amount;
}

void Retro::magnetic_stage(float s[2], float m) {
  if (dropout_countdown_ != 0) {
    --dropout_countdown_;
  } else {
    dropout_target_ = 1.0f;
    if (0.7f * m / sample_rate_ > rng_.unit()) {
      dropout_countdown_ = saturating_cast<std::uint32_t>((0.03f + 0.12f * rng_.unit()) * sample_rate_);
      dropout_target_ = 1.0f - (0.3f + 0.6f * rng_.unit()) * m;
    }
  }
  if (m != tape_for_) {
    tape_for_ = m;
    tape_k_ = 1.0f + 3.0f * m;
    tape_makeup_ = std::pow(tape_k_, -0.8f);
  }
  const float wet = std::min(m, 1.0f);
  for (std::size_t ch = 0; ch < 2; ++ch) {
    const float x = s[ch];
    const float v = tape_k_ * x;
    const float v2 = v * v;
    // The small even term tilts the curve for a touch of second harmonic.
    float y = x + wet * (tape_makeup_ * tanh_loop(v + 0.05f * v2 / (v2 + 1.0f)) - x) + 1e-20f;
    RetroChannel& c = channels_[ch];
    s[ch] = c.tape_low_pass.process(c.head_bump.process(y));
  }
}

void Retro::tone_stage(float s[2]) {
  for (std::size_t ch = 0; ch < 2; ++ch) {
    RetroChannel& c = channels_[ch];
    if (tone_low_pass_on_) s[ch] = c.tone_low_pass.process(s[ch] + 1e-20f);
    if (tone_high_pass_on_) s[ch] = c.tone_high_pass.process(s[ch] + 1e-20f);
  }
}

}  // namespace hm
