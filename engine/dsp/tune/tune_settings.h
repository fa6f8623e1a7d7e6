#pragma once
// What the corrector's parts share: the settings apply_params writes, the MIDI notes held on
// the track, and a read-only view of the mono history ring.
#include <array>
#include <cstdint>

namespace hm {

struct TuneSettings {
  // One entry per pitch class C..B: 0 not a target, 1 target, 2 bypass (left as sung).
  std::array<std::uint8_t, 12> note_mask{1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1};
  float speed_ms = 20.0f;
  float humanize = 0.3f;
  float vibrato_keep = 1.0f;
  float vib_depth = 0.0f;  // cents
  float vib_rate_hz = 5.5f;
  float vib_delay_ms = 350.0f;
  float amount = 1.0f;
  float tolerance = 0.0f;  // semitones
  float shift_st = 0.0f;   // transpose plus fine
  float grid_st = 0.0f;    // reference and detune offset of the target grid
  float formant_ratio = 1.0f;
  float mix = 1.0f;
  float out_gain = 1.0f;
  float range_low = 24.0f;
  float range_high = 108.0f;
  bool formant_follow = false;
  bool midi_target = false;
  float sample_rate = 48000.0f;
};

// The notes held on the track, counted per pitch class; survives reset.
struct HeldNotes {
  std::array<bool, 128> held{};
  std::array<std::uint16_t, 12> class_count{};
  std::uint16_t total = 0;

  // [audio-thread, no alloc] a repeated note-on of a held note counts once.
  void note_on(std::uint8_t note) {
    note &= 0x7F;
    if (held[note]) return;
    held[note] = true;
    ++class_count[note % 12];
    ++total;
  }
  // [audio-thread, no alloc]
  void note_off(std::uint8_t note) {
    note &= 0x7F;
    if (!held[note]) return;
    held[note] = false;
    --class_count[note % 12];
    --total;
  }
  // [audio-thread, no alloc]
  void release_all() {
    held.fill(false);
    class_count.fill(0);
    total = 0;
  }
  // [any-thread] bit k set when a held note has pitch class k.
  std::uint16_t class_bits() const {
    std::uint16_t bits = 0;
    for (int k = 0; k < 12; ++k)
      if (class_count[k] != 0) bits |= static_cast<std::uint16_t>(1u << k);
    return bits;
  }
};

// A ring on the device's sample time line: slot j & mask holds sample j; `now` is the sample
// being processed (already written).
struct RingView {
  const float* data = nullptr;
  std::uint64_t mask = 0;
  std::uint64_t now = 0;
  float at(std::int64_t j) const { return data[static_cast<std::uint64_t>(j) & mask]; }
};

// smoothstep(x) = x^2 (3 - 2x): every crossfade, window and fade-in of the corrector.
inline float smoothstep(float x) { return x * x * (3.0f - 2.0f * x); }

}  // namespace hm
