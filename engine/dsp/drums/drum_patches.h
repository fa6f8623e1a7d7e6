#pragma once
// The Drum Kit's pads and the sound settings of each pad in each kit style.
#include <array>
#include <cstdint>
#include <string_view>

namespace hm {

struct DrumPad {
  std::string_view name;
  std::string_view display_name;
  std::uint8_t note;
  std::uint8_t group;  // 0 kick, 1 snare, 2 hats, 3 toms, 4 cymbals, 5 perc
};

inline constexpr std::size_t kDrumPads = 12;
extern const std::array<DrumPad, kDrumPads> drum_pads;

enum class NoiseMode : std::uint8_t { LowPass = 0, BandPass = 1, HighPass = 2 };

struct DrumPatch {
  float start_hz, end_hz;  // the body glides from the first to the second
  float pitch_time;        // s, time constant of the glide
  float tone_level, tone_decay;
  float noise_level, noise_decay, noise_cutoff, noise_q;
  float metal_level, metal_decay, metal_hz;
  float click_level;
  float pan;  // -1 left .. +1 right
  float level;
  NoiseMode noise_mode;
  std::uint8_t burst;  // 1: the noise opens with three clap bursts
};

// Pad index of a note-on key, or -1 for keys that play nothing.
// [any-thread, no alloc]
int drum_pad_for_key(std::uint8_t key);

// The pad's settings in kit style 0 Studio, 1 Deep, 2 Electro or 3 Dusty.
// [any-thread, no alloc]
DrumPatch drum_patch(std::size_t pad, int kit);

}  // namespace hm
