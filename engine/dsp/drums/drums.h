#pragma once
// Drum Kit: twelve synthesized pads on the General MIDI drum notes, each a falling sine
// body, filtered noise, a six-square metallic cluster and a click, through a shared
// saturator. No state, no commands, no latency.
#include <array>
#include <cstdint>

#include "engine/device/device.h"
#include "engine/dsp/drums/drum_patches.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

struct DrumVoice {
  std::uint32_t counter = 0;  // samples since the strike
  float velocity_gain = 0.0f;
  float tone_phase = 0.0f;
  std::array<float, 6> metal_phase{};
  float noise_s1 = 0.0f, noise_s2 = 0.0f;
  float metal_s1 = 0.0f, metal_s2 = 0.0f;
  std::uint32_t rng = 0x12345678;  // every voice starts from the same seed
  float tone_env = 0.0f, noise_env = 0.0f, metal_env = 0.0f;
  float last_out = 0.0f;
  float tail_value = 0.0f;  // a cut-off sound fading out under the new hit
  std::uint32_t tail_count = 0;
  float choke = 1.0f;
  bool active = false;
};

class DrumKit final : public Device {
 public:
  // [main-thread] plays the Studio kit at once
  DrumKit();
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

  const DrumVoice& voice(std::size_t pad) const { return voices_[pad]; }
  const DrumPatch& patch(std::size_t pad) const { return patches_[pad]; }
  float pad_gain(std::size_t pad) const { return pad_gain_[pad]; }
  float tune() const { return tune_; }
  float gain() const { return gain_; }

 private:
  void strike(std::size_t pad, std::uint8_t velocity);
  void apply_event(const NoteEvent& e);
  void render(std::span<float> left, std::span<float> right, std::size_t a, std::size_t b);
  void render_pad(std::size_t pad, std::span<float> left, std::span<float> right, std::size_t a,
                  std::size_t b);

  TapWriter meters_;
  std::array<DrumPatch, kDrumPads> patches_{};
  std::array<DrumVoice, kDrumPads> voices_{};
  std::array<float, kDrumPads> pad_gain_{};
  float sample_rate_ = 48000.0f;
  float tune_ = 1.0f;  // frequency ratio
  float decay_ = 1.0f;
  float tone_ = 0.0f;
  float drive_ = 0.15f;
  float gain_ = 0.5f;
};

}  // namespace hm
