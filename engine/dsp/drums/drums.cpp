/*
 * Synthesizes the twelve drum pads, one voice per pad, and sends their sum through a tanh
 * saturator. process splits the block around its events: apply_event strikes or chokes voices, and
 * render draws the frames between. render_pad adds one pad into the buffers and keeps phases,
 * envelopes and filter memory in its DrumVoice, so a sound continues across calls. Filters and
 * decay factors are rebuilt from the current patch on each call, so parameter changes also reach
 * pads that are already ringing.
 */
#include "engine/dsp/drums/drums.h"

#include <algorithm>
#include <cmath>

#include "engine/device/event_walk.h"
#include "engine/dsp/drums/rows.h"
#include "engine/util/numerics.h"

namespace hm {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831855f;
// In samples: 2 ms at 48 kHz.
constexpr std::uint32_t kTailLength = 96;
constexpr std::array<float, 6> kMetalRatios{2.0f, 3.0f, 4.16f, 5.43f, 6.79f, 8.21f};
// Indices into drum_pads; they must follow any reordering there.
constexpr std::size_t kClosedHat = 4, kOpenHat = 5;

// Trapezoidal state-variable filter with its per-call coefficients.
struct Svf {
  // The damping k is the inverse of Q. The frequency must stay below half the sample rate, where
  // the tangent blows up; render_pad caps it at 0.45 of the rate.
  float a1, a2, a3, k;
  Svf(float freq, float sr, float damping) : k(damping) {
    const float g = std::tan(kPi * freq / sr);
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }
  struct Out {
    float low, band, high;
  };
  // The two states belong to the caller and are updated in place, so they survive although the
  // filter object is rebuilt for each render_pad call.
  Out step(float x, float& s1, float& s2) const {
    const float d = x - s2;
    const float band = a1 * s1 + a2 * d;
    const float low = s2 + a2 * s1 + a3 * d;
    s1 = 2.0f * band - s1;
    s2 = 2.0f * low - s2;
    return {low, band, x - k * band - low};
  }
};

// Per-sample multiplier that brings an envelope to 1/e after the given time. The 2 ms floor avoids
// dividing by zero when the decay setting is 0.
float decay_factor(float seconds, float sr) { return std::exp(-1.0f / (nan_max(seconds, 0.002f) * sr)); }

// Weighting by level matters: the envelope of a part with level 0 is never advanced and stays at
// 1, and would otherwise keep the voice alive forever. The click is not included; the hold time in
// render_pad covers it.
float peak_envelope(const DrumVoice& v, const DrumPatch& p) {
  return std::max({v.tone_env * p.tone_level, v.noise_env * p.noise_level, v.metal_env * p.metal_level});
}

}  // namespace

DrumKit::DrumKit() : meters_(TapSet::make(0, 1)) { apply_params(default_param_map(drums_info.params)); }

void DrumKit::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  meters_.prepare(sample_rate);
}

void DrumKit::apply_params(const ParamMap& params) {
  const int kit = std::clamp(round_to<int>(param_or(params, "kit", 0)), 0, 3);
  static constexpr std::array<std::string_view, 6> kGroups{"kick_db", "snare_db", "hats_db",
                                                           "toms_db", "cymbals_db", "perc_db"};
  for (std::size_t pad = 0; pad < kDrumPads; ++pad) {
    patches_[pad] = drum_patch(pad, kit);
    const double db = param_or(params, kGroups[drum_pads[pad].group], 0);
    // At -60 dB or below the pad is fully silent rather than very quiet; the master gain follows
    // the same rule.
    pad_gain_[pad] = db <= -60 ? 0.0f : static_cast<float>(db_to_gain(db));
  }
  // Semitones to a frequency ratio: 12 gives 2.0 and -12 gives 0.5.
  tune_ = static_cast<float>(std::exp2(param_or(params, "tune_st", 0) / 12.0));
  decay_ = static_cast<float>(param_or(params, "decay", 1));
  tone_ = static_cast<float>(param_or(params, "tone", 0));
  drive_ = static_cast<float>(param_or(params, "drive", 0.15));
  const double gain_db = param_or(params, "gain_db", -6);
  gain_ = gain_db <= -60 ? 0.0f : static_cast<float>(db_to_gain(gain_db));
}

void DrumKit::strike(std::size_t pad, std::uint8_t velocity) {
  DrumVoice& v = voices_[pad];
  if (v.active) {
    // The cut-off sound fades out linearly under the new hit: no click at the restart.
    v.tail_value = v.last_out;
    v.tail_count = kTailLength;
  }
  v.counter = 0;
  // The exponent makes soft hits quieter than linear: velocity 64 gives about 0.33, not 0.5.
  v.velocity_gain = std::pow(static_cast<float>(velocity) / 127.0f, 1.6f);
  // Restarts every part of the sound except rng, which runs on so that repeated hits do not get
  // identical noise.
  v.tone_phase = 0.0f;
  v.metal_phase.fill(0.0f);
  v.noise_s1 = v.noise_s2 = v.metal_s1 = v.metal_s2 = 0.0f;
  v.tone_env = v.noise_env = v.metal_env = 1.0f;
  v.last_out = 0.0f;
  v.choke = 1.0f;
  v.active = true;
  // A closed hat cuts a ringing open hat. Any choke value below 1 starts the fade in render_pad,
  // which multiplies it by 0.995 per sample and reaches the 1e-4 limit after about 1840 samples,
  // or 38 ms at 48 kHz.
  if (pad == kClosedHat && voices_[kOpenHat].active) voices_[kOpenHat].choke = 0.999f;
}

void DrumKit::render_pad(std::size_t pad, std::span<float> left, std::span<float> right,
                         std::size_t a, std::size_t b) {
  DrumVoice& v = voices_[pad];
  const DrumPatch& p = patches_[pad];
  const float sr = sample_rate_;
  const auto burst_len = saturating_cast<std::uint32_t>(0.011f * sr);
  const auto click_len = saturating_cast<std::uint32_t>(0.0012f * sr);
  // Minimum life of a voice before a low envelope may end it, long enough for the click and three
  // noise bursts. At 48 kHz a burst is 528 samples.
  const std::uint32_t hold = click_len + 3 * burst_len;
  const float nyq = 0.45f * sr;

  const float tone_factor = decay_factor(p.tone_decay * decay_, sr);
  const float noise_factor = decay_factor(p.noise_decay * decay_, sr);
  const float metal_factor = decay_factor(p.metal_decay * decay_, sr);
  const float pitch_factor = decay_factor(p.pitch_time, sr);  // the glide ignores `decay`
  const float bright = std::exp2(tone_);
  const Svf noise_filter(std::min(nyq, std::max(40.0f, p.noise_cutoff * bright)), sr,
                         1.0f / std::max(p.noise_q, 0.3f));
  const Svf metal_filter(std::min(std::max(6800.0f * bright, 1000.0f), nyq), sr, 1.2f);
  // Equal-power panning scaled so that the centre gives 1 on both sides. A pan of -0.3 gives about
  // 1.14 left and 0.84 right.
  const float pan_left = std::sqrt(2.0f) * std::sqrt((1.0f - p.pan) / 2.0f);
  const float pan_right = std::sqrt(2.0f) * std::sqrt((1.0f + p.pan) / 2.0f);

  const float amplitude = v.velocity_gain * p.level * pad_gain_[pad];
  const float glide = (p.start_hz - p.end_hz) * tune_;
  const float floor_hz = p.end_hz * tune_;
  // The glide's envelope is not stored in the voice, so it is recovered from the sample counter at
  // each call.
  float pitch_env = std::pow(pitch_factor, static_cast<float>(v.counter));
  std::array<float, 6> metal_inc{};
  // Six square waves at inharmonic ratios: a metal_hz of 40 gives 400 Hz up to 1642 Hz. An
  // increment must stay below 1, since the phase wraps by a single subtraction.
  for (std::size_t k = 0; k < 6; ++k) metal_inc[k] = p.metal_hz * tune_ / sr * 5.0f * kMetalRatios[k];

  for (std::size_t i = a; i < b; ++i) {
    float sum = 0.0f;
    if (v.active) {
      if (p.tone_level > 0.0f) {
        v.tone_phase += (glide * pitch_env + floor_hz) / sr;
        if (v.tone_phase >= 1.0f) v.tone_phase -= 1.0f;
        sum += std::sin(kTwoPi * v.tone_phase) * v.tone_env * p.tone_level;
        v.tone_env *= tone_factor;
        pitch_env *= pitch_factor;
      }
      if (p.noise_level > 0.0f) {
        // A xorshift generator: the state must never be zero, or it would stay zero. The next line
        // but two scales it to -1..1.
        v.rng ^= v.rng << 13;
        v.rng ^= v.rng >> 17;
        v.rng ^= v.rng << 5;
        const float n = static_cast<float>(v.rng) * 0x1.0p-32f * 2.0f - 1.0f;
        const auto f = noise_filter.step(n, v.noise_s1, v.noise_s2);
        const float filtered = p.noise_mode == NoiseMode::LowPass    ? f.low
                               : p.noise_mode == NoiseMode::BandPass ? f.band * 1.6f
                                                                     : f.high;
        float env;
        // Three ramps from 1 towards 0 make the clap's opening. noise_env is held at 1 meanwhile,
        // so the main noise tail starts at full level after them. The burst_len test guards the
        // modulo against zero.
        if (p.burst && burst_len > 0 && v.counter < 3 * burst_len) {
          env = 1.0f - static_cast<float>(v.counter % burst_len) / static_cast<float>(burst_len);
        } else {
          env = v.noise_env;
          v.noise_env *= noise_factor;
        }
        sum += filtered * env * p.noise_level;
      }
      if (p.metal_level > 0.0f) {
        float m = 0.0f;
        for (std::size_t k = 0; k < 6; ++k) {
          v.metal_phase[k] += metal_inc[k];
          if (v.metal_phase[k] >= 1.0f) v.metal_phase[k] -= 1.0f;
          m += v.metal_phase[k] < 0.5f ? 1.0f : -1.0f;
        }
        const auto f = metal_filter.step(m / 6.0f, v.metal_s1, v.metal_s2);
        sum += f.high * v.metal_env * p.metal_level * 1.6f;
        v.metal_env *= metal_factor;
      }
      // Half a sine cycle, so the click starts at zero and returns there without a step.
      if (p.click_level > 0.0f && v.counter < click_len)
        sum += std::sin(static_cast<float>(v.counter) * kPi / static_cast<float>(click_len)) * p.click_level;
      const float c = v.choke;
      if (c < 1.0f) v.choke = c * 0.995f;
      sum *= amplitude * c;
      ++v.counter;
      // Stored before the old tail and the panning are added, so strike hands over only this hit's
      // own output.
      v.last_out = sum;
      // A choked voice may end at once, but a decayed one must first outlast the hold time.
      if ((peak_envelope(v, p) < 1e-4f && v.counter > hold) || v.choke < 1e-4f) {
        v.active = false;
        v.last_out = 0.0f;
      }
    } else if (v.tail_count == 0) {
      // Neither voice nor tail is left, so the remaining frames get nothing from this pad.
      break;
    }
    if (v.tail_count > 0) {
      // The weight falls from 96/96 to 1/96, so the first frame continues from the exact level
      // where the old hit was cut.
      sum += static_cast<float>(v.tail_count) * v.tail_value / static_cast<float>(kTailLength);
      --v.tail_count;
    }
    left[i] += pan_left * sum;
    right[i] += pan_right * sum;
  }
}

void DrumKit::render(std::span<float> left, std::span<float> right, std::size_t a, std::size_t b) {
  if (b <= a) return;
  for (std::size_t pad = 0; pad < kDrumPads; ++pad)
    if (voices_[pad].active || voices_[pad].tail_count > 0) render_pad(pad, left, right, a, b);
  const float h = 1.0f + 5.0f * drive_;
  // Normalized so that a level of 1.0 leaves at 0.8 * gain_ for any drive from 0 up; more drive
  // changes the shape, not that level. The floor of 0.2 bounds the divisor.
  const float norm = gain_ * 0.8f / std::max(std::tanh(0.8f * h), 0.2f);
  // Works in place, so a frame range must pass through here only once per block.
  for (std::size_t i = a; i < b; ++i) {
    left[i] = std::tanh(0.8f * h * left[i]) * norm;
    right[i] = std::tanh(0.8f * h * right[i]) * norm;
  }
}

void DrumKit::apply_event(const NoteEvent& raw) {
  const NoteEvent e = seven_bit_data(raw);
  // Dropping the low four bits ignores the MIDI channel, so the pads answer on all sixteen.
  const std::uint8_t kind = e.status & 0xF0;
  if (kind == 0x90 && e.data2 > 0) {
    if (const int pad = drum_pad_for_key(e.data1); pad >= 0) strike(static_cast<std::size_t>(pad), e.data2);
  } else if (kind == 0xB0 && (e.data1 == 120 || e.data1 == 123)) {
    for (auto& v : voices_)
      if (v.active) v.choke = std::min(v.choke, 0.999f);
  }
  // Note-offs are ignored: a pad always plays to its end.
}

void DrumKit::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  const std::size_t frames = render_around_events(
      left, right, ctx.events, [&](std::size_t a, std::size_t b) { render(left, right, a, b); },
      [&](const NoteEvent& e) { apply_event(e); });

  auto& taps = meters_.set();
  for (std::size_t i = 0; i < frames; ++i) taps.taps[0].write((left[i] + right[i]) * 0.5f);
  for (std::size_t pad = 0; pad < kDrumPads; ++pad) {
    const DrumVoice& v = voices_[pad];
    // Readout per pad, taken at the end of the block from envelope, velocity and choke. The pad's
    // level settings are not part of it.
    taps.set_value(pad, v.active ? std::min(1.0f, peak_envelope(v, patches_[pad]) * v.velocity_gain * v.choke)
                                 : 0.0f);
  }
}

// Silences everything at once, fading tails included, and restores each noise seed, so playback
// after a reset is repeatable. Patches and gains stay.
void DrumKit::reset() { voices_.fill(DrumVoice{}); }

}  // namespace hm
