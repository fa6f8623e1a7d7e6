#pragma once
// One sounding note of the Orvo synthesizer: three wavetable oscillators, a sub oscillator and
// noise into three mix buses, two filters in series or in parallel, four envelopes, four
// per-voice LFOs, its share of the modulation matrix, glide and the amplitude stage. The device
// keeps a fixed pool and drives it through start, legato, release and render; a voice reads the
// device's parameters and shared sources through the voice context and never allocates.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "engine/dsp/orvo/filter/orvo_filter.h"
#include "engine/dsp/orvo/voice/envelope.h"
#include "engine/dsp/orvo/voice/lfo.h"
#include "engine/dsp/orvo/voice/oscillator.h"
#include "engine/dsp/orvo/voice/sub_noise.h"
#include "engine/dsp/orvo/voice/voice_context.h"

namespace hm {

struct OrvoVoice {
  OrvoFilter filter1, filter2;
  std::uint64_t stamp = 0;  // note counter at the last start or note change; the oldest is stolen first
  std::array<OrvoEnvelope, 4> envelopes{};  // envelope 1 shapes the amplitude
  std::array<OrvoVoiceLfo, kOrvoLfoCount> lfos{};
  OrvoSubState sub;
  OrvoNoiseState noise;
  std::array<std::uint16_t, kOrvoModSlots> touched{};  // rows whose offset this voice has set
  std::size_t touched_count = 0;
  std::array<OrvoOscState, 3> oscs{};
  float velocity = 0.0f;
  float pitch = 60.0f;  // semitones on the MIDI note scale, moved by glide
  float target_pitch = 60.0f;
  float glide_rate = 0.0f;  // semitones per ms; 0 jumps
  float random = 0.0f;      // the note's `random` source
  std::uint32_t generator = 0;
  std::array<float, kOrvoParamCount> offsets{};  // knob-space modulation per row; 0 = none
  OrvoSourceValues sources{};
  float output_gain = 0.0f;
  float fade_gain = 1.0f;
  std::uint8_t first_block = 1;
  OrvoVoiceState state = OrvoVoiceState::free;
  std::uint8_t note = 0;
  std::uint8_t channel = 0;
  // The last frequencies of the three oscillators and the sub with the pitches they came from:
  // a held pitch takes its frequency from here instead of a power of two every block.
  static constexpr float kNoPitch = std::numeric_limits<float>::quiet_NaN();
  std::array<float, 4> freq_pitch{kNoPitch, kNoPitch, kNoPitch, kNoPitch};
  std::array<float, 4> freq_hz{};
  OrvoMixBuses buses;  // the block's sources, then its filtered output

  // [main-thread] the rate of both filters; sizes their memories.
  void prepare(float sample_rate);

  // [audio-thread, no alloc] a new note from scratch, whatever the voice was doing. The pitch
  // starts at `glide_from` and glides to the note when glide is on; `seed` is a fresh random value.
  void start(const OrvoVoiceContext& ctx, std::uint8_t note, std::uint8_t channel, float velocity,
             float glide_from, std::uint64_t stamp, std::uint32_t seed);

  // [audio-thread, no alloc] moves a sounding voice to a new note. A held voice without
  // `retrigger` only slides; otherwise its envelopes restart from where they are.
  void legato(const OrvoVoiceContext& ctx, std::uint8_t note, float velocity, bool retrigger, std::uint64_t stamp);

  // [audio-thread, no alloc] the note-off: every running envelope releases from its level.
  void release();

  // [audio-thread, no alloc] adds min(len(left), 64) samples into both buffers (each at least
  // that long); nothing for a free voice.
  void render(const OrvoVoiceContext& ctx, std::span<float> left, std::span<float> right);

  // [audio-thread, no alloc] render for every voice of the pool that is not free, in pool order,
  // with the same output; the voices' filters run side by side. Returns whether any voice was
  // not free.
  static bool render_voices(std::span<OrvoVoice> voices, const OrvoVoiceContext& ctx, std::span<float> left,
                            std::span<float> right);

  // [audio-thread, no alloc] silent and available at once.
  void set_free();

  float amp_level() const { return envelopes[0].level; }

  // [audio-thread, no alloc] a row as this voice hears it: smoothed, or moved by its offset.
  float resolve(const OrvoVoiceContext& ctx, std::size_t row) const {
    // With no row touched, every offset is 0 and the row reads its smoothed value.
    return touched_count == 0 ? ctx.smoothed[row] : ctx.resolve(row, offsets[row]);
  }
  // [audio-thread, no alloc] envelope n's (0..3) times and levels through the voice's offsets.
  OrvoEnvelopeParams envelope_params(const OrvoVoiceContext& ctx, std::size_t n) const;
  // [audio-thread, no alloc] filter n's (0..1) settings, key tracking applied.
  OrvoFilterSettings filter_settings(const OrvoVoiceContext& ctx, std::size_t n) const;

 private:
  void step_modulators(const OrvoVoiceContext& ctx, float t_ms);
  void other_sources(const OrvoVoiceContext& ctx);
  void modulation_pass(const OrvoVoiceContext& ctx);
  void restart_lfo(const OrvoVoiceContext& ctx, std::size_t n, std::uint32_t x);
  // The three stages of a block of n (1..64) samples: modulation and sources into the buses,
  // the filters and their routing, the amplitude stage adding into left and right.
  void render_sources(const OrvoVoiceContext& ctx, std::size_t n);
  void filter_buses(const OrvoVoiceContext& ctx, std::size_t n);
  void add_filter1_output(std::size_t n);
  void finish(const OrvoVoiceContext& ctx, std::size_t n, float* left, float* right);
};

static_assert(OrvoVoiceShape<OrvoVoice>);

}  // namespace hm
