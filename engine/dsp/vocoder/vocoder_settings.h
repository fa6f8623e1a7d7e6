#pragma once
// The vocoder's parameters as its parts use them: already rounded and limited, narrowed to f32,
// plus the scale mask and key its note logic works in.
#include <array>
#include <cstdint>

namespace hm {

enum class CarrierNotes : std::uint8_t { Follow = 0, Chord = 1, Midi = 2, Harmony = 3 };
enum class CarrierWave : std::uint8_t { Saw = 0, Square = 1, Pulse = 2, Super = 3 };
enum class ChordType : std::uint8_t { Unison = 0, Octave = 1, Fifth = 2, Triad = 3, Seventh = 4, Open = 5 };

// One entry per pitch class, C = 0.
using ScaleMask = std::array<bool, 12>;

inline constexpr ScaleMask kCMajorMask{true, false, true, false, true, true,
                                       false, true, false, true, false, true};

struct VocoderSettings {
  bool sidechain_carrier = false;
  CarrierNotes notes = CarrierNotes::Harmony;
  int chord = 3;  // a ChordType; values past Open stack nothing
  int root = 48;
  int octave = 0;
  float snap = 1.0f;
  float glide_ms = 25.0f;
  bool follow_project = true;
  int key = 0;  // the key in force (the project's when followed)
  int scale = 0;
  ScaleMask mask = kCMajorMask;
  CarrierWave wave = CarrierWave::Super;
  float detune = 0.3f;
  float noise = 0.04f;
  int bands = 20;
  float low_hz = 90.0f;
  float high_hz = 9000.0f;
  float formant = 0.0f;
  float sharpness = 0.5f;
  float clarity = 0.6f;
  float consonants = 0.6f;
  float attack_ms = 3.0f;
  float release_ms = 60.0f;
  bool freeze = false;
  float gate_db = -60.0f;
  float tilt_db = 0.0f;
  float width = 0.35f;
  float mix = 1.0f;
  float output_gain = 1.0f;
};

}  // namespace hm
