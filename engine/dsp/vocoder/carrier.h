#pragma once
// The vocoder's own carrier: eight voices of one, three or five band-limited oscillators whose
// notes follow the sung pitch onto the key, hold one chord, come from played notes, or form a
// triad of the key that contains the sung note. Decisions run per detector frame, levels,
// glides and frequencies per control tick of 16 samples, the oscillators per sample.
//
// The oscillators run voice-parallel: lane v of a vector belongs to voice v, so a sample costs
// the same however many voices sound.
#include <array>
#include <cstdint>

#include "engine/device/events.h"
#include "engine/dsp/vocoder/vocoder_settings.h"

namespace hm {

struct ChordNotes {
  std::array<int, 4> notes{};
  int count = 0;
};

// [any-thread, no alloc] the in-key note nearest to x within six semitones of round(x); the
// lower one at equal distance; round(x) itself when no note of the mask lies that near.
int nearest_key_note(float x, const ScaleMask& mask);
// [any-thread, no alloc] the chord of `type` on `note`: triads, sevenths and open chords are
// stacked from the key's own notes when the key has five to eight of them.
ChordNotes build_chord(int note, int type, const ScaleMask& mask);

struct CarrierVoice {
  float target_pitch = 48.0f;
  float pitch = 48.0f;  // sounding
  float level = 0.0f;
  float target_level = 0.0f;
  std::uint32_t stamp = 0;
  std::uint8_t midi_note = 255;  // 255: free
};

struct CarrierSample {
  float sample = 0.0f;
  float activity = 0.0f;
};

class CarrierSynth {
 public:
  static constexpr int kVoices = 8;
  static constexpr int kMaxOscillators = 5;

  // [main-thread] voices silent at their fixed start phases.
  CarrierSynth();
  // [audio-thread, no alloc]
  void prepare(float sample_rate) { rate_ = sample_rate; }
  // [audio-thread, no alloc] a played note (midi mode only; the owner filters).
  void note_event(const NoteEvent& ev);
  // [audio-thread, no alloc] the first step of every control tick.
  void control_tick(const VocoderSettings& s);
  // [audio-thread, no alloc] after every voiced detector frame; `detected` is a MIDI note.
  void pitch_frame(float detected, const VocoderSettings& s);
  // [audio-thread, no alloc]
  CarrierSample next_sample();
  // [audio-thread, no alloc] the next `frames` samples (at most kMaxRun) at once: what as many
  // next_sample calls give, to the bit. Voices change only at control ticks, so a run between
  // two ticks can be made in one go.
  void render(float* out, int frames);
  static constexpr int kMaxRun = 16;
  // [audio-thread, no alloc] silences every voice and forgets the note choice and the clocks;
  // phases, pitches, stamps and the normalisation stay.
  void reset();

  // [any-thread, no alloc] the voice with the smallest stamp; the lowest index on a tie.
  int oldest_voice() const;

  const CarrierVoice& voice(int v) const { return voices_[v]; }
  int oscillators() const { return oscillators_; }
  float phase(int v, int j) const { return phase_[j][v]; }
  float increment(int v, int j) const { return increment_[j][v]; }
  float activity() const { return activity_; }
  float normalisation() const { return normalisation_; }
  // Readouts: the lowest sounding pitch of the voices with a note (0 when none) and the bit
  // mask of their pitch classes, bit 0 = C.
  float lowest_pitch() const { return lowest_pitch_; }
  std::uint32_t pitch_classes() const { return pitch_classes_; }
  int held_note() const { return held_note_; }
  bool has_note() const { return has_note_; }
  float fine_offset() const { return fine_offset_; }
  std::uint64_t clock() const { return clock_; }

 private:
  using V8 = float __attribute__((vector_size(32)));

  // [audio-thread, no alloc] the chord of follow, chord and harmony to the voices.
  void give_chord(const VocoderSettings& s);
  // [audio-thread, no alloc] a new triad only when the sung note has left the one held.
  void harmony_rule(int snapped, double stable_ms, double since_ms, const VocoderSettings& s);
  double ms(std::uint64_t samples) const { return static_cast<double>(samples) * 1000.0 / rate_; }

  // The control tick's exponentials and what they were made from.
  struct TickCoefficients {
    int oscillators = 0;
    float spread = -1.0f;
    float glide_ms = -1.0f;
    bool midi = false;
    float rate = 0.0f;
    std::uint32_t generation = 0;
    std::array<float, kMaxOscillators> ratio{};
    float glide = 0.0f, rise = 0.0f, fall = 0.0f;
  };

  float rate_ = 48000.0f;
  TickCoefficients coeffs_;
  std::array<float, kVoices> made_pitch_{};  // the pitch each voice's increments were made for
  std::array<std::uint32_t, kVoices> made_generation_{};
  std::array<CarrierVoice, kVoices> voices_{};
  // Lane v of each vector belongs to voice v.
  std::array<V8, kMaxOscillators> phase_{};
  std::array<V8, kMaxOscillators> increment_{};
  std::array<V8, kMaxOscillators> inverse_{};  // 1 / increment
  V8 level_{};  // the voices' levels as of the last tick
  CarrierWave wave_ = CarrierWave::Super;
  int oscillators_ = 1;
  std::uint32_t stamp_counter_ = 0;
  int held_note_ = 48;
  bool has_note_ = false;
  float fine_offset_ = 0.0f;
  int last_snapped_ = 48;
  std::uint64_t clock_ = 0;
  std::uint64_t snapped_since_ = 0;
  std::uint64_t held_since_ = 0;
  float normalisation_ = 1.0f;
  float activity_ = 0.0f;
  float lowest_pitch_ = 0.0f;
  std::uint32_t pitch_classes_ = 0;
};

}  // namespace hm
