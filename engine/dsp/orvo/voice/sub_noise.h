#pragma once
// The two extra sound sources of an Orvo voice: a sub oscillator reading the basic-shapes table
// an octave or more below the note, and a stereo noise source in four colours with a tone
// control and a width.
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/dsp/orvo/tables/wavetable.h"
#include "engine/dsp/orvo/voice/mix.h"

namespace hm {

enum class OrvoNoiseType : std::uint64_t { white = 0, pink, brown, digital };

struct OrvoSubState {
  std::uint32_t phase = 0;
  std::uint32_t increment = 0;  // of the previous block
  std::array<float, 2> gains{};
};

struct OrvoSubSettings {
  float freq = 130.0f;      // Hz
  std::uint64_t shape = 0;  // frame of the table: sine, triangle, saw, square
  float level = 0.6f;
  float pan = 0.0f;
  std::uint64_t route = 3;
};

struct OrvoNoiseState {
  std::array<std::uint32_t, 2> generator{1u, 1u};
  std::array<std::array<float, 3>, 2> pink{};
  std::array<float, 2> brown{};
  std::array<float, 2> held{};  // digital: the value of the running clock tick
  std::array<float, 2> tone{};  // the tone filter's memory
  float clock = 0.0f;           // digital clock phase, shared by both channels
  std::array<float, 2> gains{};

  // [audio-thread, no alloc] a note's start: the two generators seeded from one value, every
  // memory cleared.
  void seed(std::uint32_t v);
};

struct OrvoNoiseSettings {
  std::uint64_t type = 0;  // OrvoNoiseType; 3 and above digital
  float level = 0.3f;
  float pan = 0.0f;
  float width = 1.0f;      // 0 mono .. 1 two independent channels
  float color = 0.0f;      // -1 dark (low-pass) .. 1 thin (high-pass)
  float pitch = 60.0f;     // digital: the note the clock follows, 16 ticks per cycle
  std::uint64_t route = 0;
};

// [any-thread, no alloc] the frame a raw `sub_shape` reads: whole shapes only, the last being
// the square.
std::size_t orvo_sub_frame(double raw_shape, const Wavetable& table);

// [audio-thread, no alloc] adds n (at most 64) sub samples into the route's buses; `first` is
// the voice's first block after a start (no ramps).
void orvo_sub_render(OrvoSubState& st, const Wavetable& table, const OrvoSubSettings& s,
                     float sample_rate, bool first, std::size_t n, OrvoMixBuses& buses);

// [audio-thread, no alloc] a sub that is off but serves as a warp modulator keeps its cycle.
void orvo_sub_advance(OrvoSubState& st, float freq, float sample_rate, std::size_t n);

// [audio-thread, no alloc] adds n (at most 64) noise samples into the route's buses.
void orvo_noise_render(OrvoNoiseState& st, const OrvoNoiseSettings& s, float sample_rate, bool first,
                       std::size_t n, OrvoMixBuses& buses);

}  // namespace hm
