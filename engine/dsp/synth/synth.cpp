/*
 * Plays notes on a fixed set of voices, each an oscillator through a low-pass filter, scaled by an
 * envelope, and adds them equally to both channels. process interleaves rendering with note
 * events, which move voices between envelope stages; render then advances every voice that is not
 * idle. Envelope and filter coefficients are derived from the sample rate in apply_params, so
 * prepare has to come first, and a new rate reaches them at the next apply_params.
 */
#include "engine/dsp/synth/synth.h"

#include <algorithm>
#include <cmath>

#include "engine/device/event_walk.h"
#include "engine/util/numerics.h"

namespace hm {

namespace {

constexpr float kTwoPi = 6.2831855f;

// Polynomial band-limited step residual; removes the aliasing of the saw and square edges.
float poly_blep(float t, float dt) {
  // Just after the wrap the residual climbs from -1 at t = 0 to 0 at t = dt; just before it, from
  // 0 to 1.
  if (t < dt) {
    const float u = t / dt;
    return 2.0f * u - u * u - 1.0f;
  }
  if (t > 1.0f - dt) {
    const float u = (t - 1.0f) / dt;
    return u * u + 2.0f * u + 1.0f;
  }
  return 0.0f;
}

float oscillator(std::uint8_t wave, float p, float dt) {
  switch (wave) {
    case 0:
      // The residual closes the jump at the wrap: 1 - 1 just before it and -1 + 1 just after, so
      // both sides meet at 0.
      return 2.0f * p - 1.0f - poly_blep(p, dt);
    case 1:
      // The square has two edges, rising at phase 0 and falling at 0.5, so the second residual is
      // read half a cycle on with the opposite sign.
      return (p < 0.5f ? 1.0f : -1.0f) + poly_blep(p, dt) - poly_blep(std::fmod(p + 0.5f, 1.0f), dt);
    case 2:
      return std::sin(kTwoPi * p);
    default:
      return -1.0f + 4.0f * std::fabs(p - 0.5f);
  }
}

// Per-sample factor that shrinks a value to 1/e after the given time. Seconds must be above zero,
// which the callers ensure with a floor.
float time_coef(float seconds, float sample_rate) { return std::exp(-1.0f / (seconds * sample_rate)); }

}  // namespace

BasicSynth::BasicSynth() : meters_(TapSet::make(0, 1)) {}

void BasicSynth::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  meters_.prepare(sample_rate);
}

void BasicSynth::apply_params(const ParamMap& params) {
  auto value = [&](std::string_view name, double fallback) {
    return static_cast<float>(param_or(params, name, fallback));
  };
  wave_ = round_to<std::uint8_t>(value("wave", 0));
  // Linear step per sample: 5 ms at 48 kHz is 240 samples, so 1/240. The floor of one sample lets
  // an attack of 0 peak at once without dividing by zero.
  attack_inc_ = 1.0f / nan_max(value("attack_ms", 5) * 0.001f * sample_rate_, 1.0f);
  // The decay time constant is a quarter of decay_ms; release_ms / 6.9 falls about 60 dB.
  decay_coef_ = time_coef(nan_max(value("decay_ms", 200) * 0.25f, 0.01f) * 0.001f, sample_rate_);
  sustain_ = value("sustain", 0.7);
  release_coef_ = time_coef(nan_max(value("release_ms", 250) / 6.9f, 0.01f) * 0.001f, sample_rate_);
  cutoff_ = value("cutoff", 6000);
  resonance_ = value("resonance", 0.8);
  gain_ = db_to_gain(value("gain_db", -12));
  // Sounding voices keep their filter state so a change is heard at once.
  const auto c = biquad_design(BiquadKind::LowPass, sample_rate_, cutoff_, resonance_, 0.0f);
  for (auto& v : voices_) v.filter.coeffs = c;
}

void BasicSynth::note_on(std::uint8_t key, std::uint8_t velocity) {
  ++note_serial_;
  SynthVoice* target = nullptr;
  for (auto& v : voices_)
    if (v.stage == EnvStage::Idle) {
      target = &v;
      break;
    }
  // With no voice idle, the one started longest ago is taken over, whatever its stage, and
  // restarts from level 0.
  if (!target) {
    target = &voices_[0];
    for (auto& v : voices_)
      if (v.serial < target->serial) target = &v;
  }
  SynthVoice& v = *target;
  v.note = key;
  v.velocity = static_cast<float>(velocity) / 127.0f;
  // Cycles per sample in equal temperament: key 69 is 440 Hz, key 81 is 880 Hz.
  v.phase_inc = 440.0f * std::exp2((static_cast<float>(key) - 69.0f) / 12.0f) / sample_rate_;
  v.phase = 0.0f;
  v.level = 0.0f;
  v.stage = EnvStage::Attack;
  v.serial = note_serial_;
  v.filter.coeffs = biquad_design(BiquadKind::LowPass, sample_rate_, cutoff_, resonance_, 0.0f);
  v.filter.clear();
}

void BasicSynth::render_voice(SynthVoice& v, std::span<float> left, std::span<float> right,
                              std::size_t a, std::size_t b) {
  for (std::size_t i = a; i < b; ++i) {
    switch (v.stage) {
      case EnvStage::Attack:
        v.level += attack_inc_;
        if (v.level >= 1.0f) {
          v.level = 1.0f;
          v.stage = EnvStage::Decay;
        }
        break;
      case EnvStage::Decay:
        v.level = sustain_ + (v.level - sustain_) * decay_coef_;
        // The level stays where it is from here on, so a later change of sustain_ reaches only
        // voices still decaying.
        if (std::fabs(v.level - sustain_) < 0.001f) v.stage = EnvStage::Sustain;
        break;
      case EnvStage::Sustain:
        break;
      case EnvStage::Release:
        v.level *= release_coef_;
        // At -80 dB the voice goes idle, which frees it for note_on.
        if (v.level < 1e-4f) {
          v.stage = EnvStage::Idle;
          return;
        }
        break;
      case EnvStage::Idle:
        return;
    }
    const float x = oscillator(wave_, v.phase, v.phase_inc);
    v.phase += v.phase_inc;
    if (!(v.phase < 1.0f)) v.phase -= 1.0f;
    const float out = v.filter.process(x) * v.level * v.velocity * gain_;
    left[i] += out;
    right[i] += out;
  }
}

void BasicSynth::render(std::span<float> left, std::span<float> right, std::size_t a, std::size_t b) {
  for (auto& v : voices_)
    if (v.stage != EnvStage::Idle) render_voice(v, left, right, a, b);
}

void BasicSynth::apply_event(const NoteEvent& raw) {
  const NoteEvent e = seven_bit_data(raw);
  const std::uint8_t kind = e.status & 0xF0;
  // A note-on with velocity 0 counts as a note-off, as MIDI defines it. The mask drops the
  // channel, so all channels play alike.
  if (kind == 0x90 && e.data2 > 0) {
    note_on(e.data1, e.data2);
  } else if (kind == 0x80 || kind == 0x90) {
    // A key struck twice can hold two voices, so the release goes to every held voice with that
    // note.
    for (auto& v : voices_)
      if (v.note == e.data1 &&
          (v.stage == EnvStage::Attack || v.stage == EnvStage::Decay || v.stage == EnvStage::Sustain))
        v.stage = EnvStage::Release;
  } else if (kind == 0xB0 && (e.data1 == 120 || e.data1 == 123)) {
    for (auto& v : voices_)
      if (v.stage != EnvStage::Idle) v.stage = EnvStage::Release;
  }
}

void BasicSynth::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  const std::size_t frames = render_around_events(
      left, right, ctx.events, [&](std::size_t a, std::size_t b) { render(left, right, a, b); },
      [&](const NoteEvent& e) { apply_event(e); });

  auto& taps = meters_.set();
  for (std::size_t i = 0; i < frames; ++i) taps.taps[0].write(left[i]);
  // Releasing voices still count as sounding; the loudest level is the bare envelope, before
  // velocity and gain.
  float sounding = 0.0f, loudest = 0.0f;
  for (const auto& v : voices_)
    if (v.stage != EnvStage::Idle) {
      sounding += 1.0f;
      loudest = std::max(loudest, v.level);
    }
  taps.set_value(0, sounding);
  taps.set_value(1, loudest);
}

void BasicSynth::reset() {
  // Phase and filter state can stay, because note_on clears them before a voice sounds again.
  for (auto& v : voices_) {
    v.stage = EnvStage::Idle;
    v.level = 0.0f;
  }
}

}  // namespace hm
