#pragma once
// Basic Synth: 16 voices of one oscillator, a linear-attack / exponential ADSR and a
// resonant low-pass each. No state, no commands, no latency.
#include <array>
#include <cstdint>

#include "engine/device/device.h"
#include "engine/dsp/filters/biquad.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

enum class EnvStage : std::uint8_t { Idle = 0, Attack, Decay, Sustain, Release };

struct SynthVoice {
  std::uint64_t serial = 0;  // note_serial when the voice started; the smallest is stolen first
  float velocity = 0.0f;
  float phase = 0.0f;
  float phase_inc = 0.0f;
  float level = 0.0f;
  Biquad filter;
  std::uint8_t note = 0;
  EnvStage stage = EnvStage::Idle;
};

class BasicSynth final : public Device {
 public:
  static constexpr std::size_t kVoices = 16;

  // [main-thread]
  BasicSynth();
  // [main-thread]
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [audio-thread, no alloc]
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return meters_.shared(); }

  const SynthVoice& voice(std::size_t i) const { return voices_[i]; }
  float attack_inc() const { return attack_inc_; }
  float decay_coef() const { return decay_coef_; }
  float release_coef() const { return release_coef_; }
  float sustain() const { return sustain_; }
  float cutoff() const { return cutoff_; }
  float resonance() const { return resonance_; }
  float gain() const { return gain_; }
  std::uint8_t wave() const { return wave_; }

 private:
  void note_on(std::uint8_t key, std::uint8_t velocity);
  void apply_event(const NoteEvent& e);
  void render(std::span<float> left, std::span<float> right, std::size_t a, std::size_t b);
  void render_voice(SynthVoice& v, std::span<float> left, std::span<float> right, std::size_t a,
                    std::size_t b);

  TapWriter meters_;
  std::array<SynthVoice, kVoices> voices_{};
  std::uint64_t note_serial_ = 0;
  float sample_rate_ = 48000.0f;
  float attack_inc_ = 0.0f;
  float decay_coef_ = 0.0f;
  float sustain_ = 0.7f;
  float release_coef_ = 0.0f;
  float cutoff_ = 6000.0f;
  float resonance_ = 0.8f;
  float gain_ = 0.25f;
  std::uint8_t wave_ = 0;  // 0 saw, 1 square, 2 sine, anything else triangle
};

}  // namespace hm
