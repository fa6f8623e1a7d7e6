#pragma once
// The scales the pitch devices correct towards and the detector ranges of the voice setting.
// The row index is the value of the `scale` and `voice` parameters; the tune panel and the
// vocoder read the same rows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace hm::tune {

struct ScaleDef {
  std::string_view id;
  std::string_view label;
  std::span<const std::uint8_t> semitones;  // above the key; empty for the note switches
};

struct VoiceRange {
  std::string_view id;
  std::string_view label;
  float low_hz;
  float high_hz;
  float lookahead_ms;
};

namespace scale_steps {
inline constexpr std::uint8_t kMajor[] = {0, 2, 4, 5, 7, 9, 11};
inline constexpr std::uint8_t kMinor[] = {0, 2, 3, 5, 7, 8, 10};
inline constexpr std::uint8_t kChromatic[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
inline constexpr std::uint8_t kDorian[] = {0, 2, 3, 5, 7, 9, 10};
inline constexpr std::uint8_t kPhrygian[] = {0, 1, 3, 5, 7, 8, 10};
inline constexpr std::uint8_t kLydian[] = {0, 2, 4, 6, 7, 9, 11};
inline constexpr std::uint8_t kMixolydian[] = {0, 2, 4, 5, 7, 9, 10};
inline constexpr std::uint8_t kLocrian[] = {0, 1, 3, 5, 6, 8, 10};
inline constexpr std::uint8_t kMajorPentatonic[] = {0, 2, 4, 7, 9};
inline constexpr std::uint8_t kMinorPentatonic[] = {0, 3, 5, 7, 10};
inline constexpr std::uint8_t kBlues[] = {0, 3, 5, 6, 7, 10};
inline constexpr std::uint8_t kHarmonicMinor[] = {0, 2, 3, 5, 7, 8, 11};
inline constexpr std::uint8_t kMelodicMinor[] = {0, 2, 3, 5, 7, 9, 11};
}  // namespace scale_steps

// Index 13 is the custom scale: the twelve note switches decide, so it has no semitones.
inline constexpr std::size_t kCustomScale = 13;

inline constexpr std::array<ScaleDef, 14> SCALES{{
    {"major", "Major", scale_steps::kMajor},
    {"minor", "Minor", scale_steps::kMinor},
    {"chromatic", "Chromatic", scale_steps::kChromatic},
    {"dorian", "Dorian", scale_steps::kDorian},
    {"phrygian", "Phrygian", scale_steps::kPhrygian},
    {"lydian", "Lydian", scale_steps::kLydian},
    {"mixolydian", "Mixolydian", scale_steps::kMixolydian},
    {"locrian", "Locrian", scale_steps::kLocrian},
    {"major_pentatonic", "Major pentatonic", scale_steps::kMajorPentatonic},
    {"minor_pentatonic", "Minor pentatonic", scale_steps::kMinorPentatonic},
    {"blues", "Blues", scale_steps::kBlues},
    {"harmonic_minor", "Harmonic minor", scale_steps::kHarmonicMinor},
    {"melodic_minor", "Melodic minor", scale_steps::kMelodicMinor},
    {"custom", "Custom", {}},
}};

inline constexpr std::array<VoiceRange, 4> VOICE_RANGES{{
    {"low", "Bass / Baritone", 60.0f, 440.0f, 20.0f},
    {"mid", "Alto / Tenor", 90.0f, 720.0f, 16.0f},
    {"high", "Soprano", 140.0f, 1200.0f, 10.0f},
    {"instrument", "Instrument", 60.0f, 1200.0f, 20.0f},
}};

// [any-thread, no alloc] the pitch classes of a scale on a key: bit k (C = 0) set when
// (key + a semitone of the row) mod 12 is k. The custom row, and rows past the table, give 0.
constexpr std::uint16_t scale_mask(std::size_t scale, unsigned key) {
  if (scale >= SCALES.size()) return 0;
  std::uint16_t mask = 0;
  for (std::uint8_t s : SCALES[scale].semitones) mask |= static_cast<std::uint16_t>(1u << ((key + s) % 12));
  return mask;
}

}  // namespace hm::tune
