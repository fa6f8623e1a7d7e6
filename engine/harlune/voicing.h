#pragma once
// Voicings: which chord tones sound, in which octave, moving as little as possible from the last
// chord. `voice_chord` works on fixed-size values only, so the audio thread calls it freely.
#include <array>
#include <cstdint>

#include "engine/harlune/theory.h"

namespace hm {

enum class VoicingStyle : std::uint8_t { close = 0, open, spread, drop2, drop3, shell, quartal };

struct VoicingSettings {
  std::uint8_t rootless = 0;
  std::uint8_t lead = 1;
  std::uint8_t style = 0;  // VoicingStyle
  std::uint8_t voices = 4;
  std::uint8_t range_lo = 52;
  std::uint8_t range_hi = 84;
  std::uint8_t register_note = 64;
  std::uint8_t bass = 1;  // 0 none, 1 an octave below, 2 two octaves below
  std::uint8_t top = 0;   // 0 any, 1 root, 3 third, 5 fifth, 7 seventh, 9 highest tension
  bool operator==(const VoicingSettings&) const = default;
};
static_assert(sizeof(VoicingSettings) == 9);

struct Voicing {
  std::array<std::uint8_t, 12> notes{};  // ascending and distinct in the first `count`
  std::uint8_t count = 0;
  std::uint8_t bass = 0;  // 0: no separate bass note
  bool operator==(const Voicing&) const = default;
};

// The notes of a voicing that sound: ascending, distinct, at most 12, the bass included.
struct VoicedNotes {
  std::array<std::uint8_t, 12> notes{};
  std::uint8_t count = 0;
};

// [any-thread, no alloc] `previous` with count 0 means no previous chord
Voicing voice_chord(const ChordTones& tones, const VoicingSettings& settings, const Voicing& previous);
// [any-thread, no alloc]
VoicedNotes voiced_notes(const Voicing& voicing);
// [any-thread, no alloc] one of the first `count` tones has that degree and accidental
bool has_tone(const ChordTones& tones, int degree, int accidental);

}  // namespace hm
