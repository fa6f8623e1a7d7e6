#pragma once
// The player's voice pool: 64 sample voices, each playing one zone of a loaded instrument. A
// playing profile starts a voice with a NoteRequest (layer and crossfade partner by velocity,
// round robin, pitch, start point, a free or stolen slot); the device renders the voices, each
// reading its sample's PcmBuffers at a fractional position, looping, fading, releasing to
// -60 dB over the release time and gliding.
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/dsp/sampled/loaded_instrument.h"

namespace hm::sampled {

struct Voice {
  float gain_a = 0, gain_b = 0;  // main layer, crossfade layer
  double pos = 0;                // frames of the sample
  double step = 1;               // frames per output sample
  double target_step = 1;        // where a glide ends
  double glide = 1;              // step multiplier per sample while gliding; 1: none
  std::uint64_t serial = 0;
  std::uint16_t layer_a = 0, layer_b = 0;
  std::uint16_t sample_a = 0, sample_b = 0;
  float gain = 0;
  float env = 0;
  float attack_step = 0;
  float release_mult = 1;
  float fade_gain = 1;
  float fade_rate = 0;
  std::uint32_t delay = 0;
  float level = 0;
  std::uint16_t articulation = 0;
  std::uint16_t zone = 0;
  std::uint8_t layer_count = 0;  // 2: crossfading two layers
  std::uint8_t note = 0;
  std::uint8_t key = 255;        // 255: held by no key (release and noise sounds)
  std::uint8_t string = 255;
  std::uint8_t kind = kSustain;
  bool active = false;
  bool old = false;              // plays from the device's previous instrument
  bool held = false;
  bool released = false;
};

struct NoteRequest {
  std::size_t articulation = 0;
  std::size_t zone = 0;
  float velocity = 100;  // 1..127 after the velocity curve
  float gain = 1;
  float offset_ms = 0;
  float attack_ms = 0;
  std::uint32_t delay = 0;
  float cents = 0;
  std::uint8_t note = 60;
  std::uint8_t key = 255;
  std::uint8_t string = 255;
};

struct VoicePool {
  static constexpr std::size_t kVoices = 64;
  static constexpr std::size_t kCounters = 4096;
  std::array<Voice, kVoices> voices{};
  std::array<std::uint16_t, kCounters> rr_counters{};
  std::uint64_t started = 0;
  float sample_rate = 48000.0f;
};

struct VoiceStart {
  bool started = false;
  std::size_t index = 0;
};

// Sustain and legato loop, release and take part in legato; one-shot, release and noise sounds
// play to their end.
constexpr bool is_sustained(std::uint8_t kind) { return (kind & 0b101u) == 0; }

// [audio-thread, no alloc] nothing starts for a missing articulation or zone, or a zone without
// layers.
VoiceStart start_voice(VoicePool& pool, const LoadedInstrument& instrument, const NoteRequest& request);
// [audio-thread, no alloc] adds the voice's next `frames` samples into both outputs; `out0` and
// `out1` weigh the instrument's first and second recorded output.
void render_voice(VoicePool& pool, std::size_t index, const LoadedInstrument& instrument, float out0, float out1,
                  float* left, float* right, std::size_t frames);
// [audio-thread, no alloc] fades the voice out over `seconds` unless it already fades faster
void fade_voice(const VoicePool& pool, Voice& voice, double seconds);
// [audio-thread, no alloc] a sustained voice not yet released starts falling 60 dB over the time
void release_voice(const VoicePool& pool, Voice& voice, double release_ms);

}  // namespace hm::sampled
