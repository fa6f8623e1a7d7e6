#pragma once
// What every Orvo voice reads while it starts, changes or renders: the device's parameter values
// and knob positions, the shared modulation sources, the per-voice modulation rows, the LFO
// settings and the wavetables. The device writes it between control blocks; voices only read it.
//
// Also the vocabulary the voice and the device share: voice states, modulation source numbers,
// the row curve table and the xorshift generator behind every random value of the engine.
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/dsp/orvo/mod/param_table.h"

namespace hm {

struct Wavetable;

// The state byte of a voice.
enum class OrvoVoiceState : std::uint8_t {
  free = 0,       // silent, available
  held = 1,       // key down, or kept by the pedal
  releasing = 2,  // envelopes in their release stage
  fading = 3,     // stolen: fades itself out within a few milliseconds, then becomes free
};

inline constexpr std::size_t kOrvoVoiceCount = 40;
inline constexpr std::size_t kOrvoMaxControlBlock = 64;
inline constexpr std::size_t kOrvoLfoCount = 4;
inline constexpr std::size_t kOrvoLfoStepValues = 16;

// Modulation source numbers: the values stored in the `_src` and `_via` rows, and the index of a
// source in every source-value array. 0 names no source and stays 0.
namespace orvo_source {
enum : std::uint8_t {
  none = 0,
  env1, env2, env3, env4,
  lfo1, lfo2, lfo3, lfo4,
  velocity, keytrack, aftertouch, modwheel, pitchbend, random,
  macro1, macro2, macro3, macro4,
  chaos, follower, note_pressure, note_slide,
  count
};
}  // namespace orvo_source
using OrvoSourceValues = std::array<float, orvo_source::count>;

// Entries of the smoothed array beyond the 495 rows: the device's own smoothed controllers.
inline constexpr std::size_t kOrvoSmoothedBend = 495;
inline constexpr std::size_t kOrvoSmoothedWheel = 496;
inline constexpr std::size_t kOrvoSmoothedAftertouch = 497;
inline constexpr std::size_t kOrvoSmoothedChaos = 498;
inline constexpr std::size_t kOrvoSmoothedFollower = 499;
inline constexpr std::size_t kOrvoSmoothedCount = 500;

// How a knob position maps to a row's value: the knob curve of the parameter table, read from
// the other side. Kept as numbers so that a voice evaluates it without looking at unit texts.
enum class OrvoCurveKind : std::uint8_t { linear = 0, log = 1, cubic = 2 };

struct OrvoRowCurve {
  float min = 0.0f;
  float max = 1.0f;
  OrvoCurveKind kind = OrvoCurveKind::linear;

  // [any-thread, no alloc] the value at knob position u (expected within 0..1).
  float at(float u) const;
};

using OrvoRowCurves = std::array<OrvoRowCurve, kOrvoParamCount>;

// [any-thread, no alloc after the first call] one entry per parameter row, built once per process.
const OrvoRowCurves& orvo_row_curves();

// One active modulation row: amount (never 0; 1 sweeps the whole knob range), destination row,
// source 1..22 and an optional via source that scales the amount.
struct VoiceModRow {
  float amount = 0.0f;
  std::uint16_t dst = 0;
  std::uint8_t src = 0;
  std::uint8_t via = 0;
};

struct OrvoModRows {
  std::array<VoiceModRow, kOrvoModSlots> rows{};
  std::size_t count = 0;

  std::span<const VoiceModRow> view() const { return {rows.data(), count}; }
};

// [any-thread, no alloc] a row's contribution: amount x source, times the via source when set.
inline float orvo_mod_contribution(const VoiceModRow& row, const OrvoSourceValues& sources) {
  float c = row.amount * sources[row.src];
  if (row.via != 0) c *= sources[row.via];
  return c;
}

// The settings of one LFO as the device refreshes them every control block.
struct LfoSettings {
  std::uint64_t shape = 0;  // sine, triangle, saw_up, saw_down, square, sample_hold, smooth_random, steps
  std::uint64_t steps = 8;
  float rate = 2.0f;        // Hz; already the tempo rate when the LFO is synced
  float phase = 0.0f;       // start phase
  float fade = 0.0f;        // fade-in, ms
  float smooth = 0.0f;      // steps shape: 0 hard steps, 1 straight lines
};

// One step of the engine's 32-bit xorshift generator.
constexpr std::uint32_t orvo_xorshift(std::uint32_t x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

// A generator state as a value in -1..1 (exactly -1 for states below 256).
constexpr float orvo_random_unit(std::uint32_t x) {
  return static_cast<float>(x >> 8) * (1.0f / 8388608.0f) - 1.0f;
}

struct OrvoVoiceContext {
  OrvoModRows voice_rows;  // destinations 1..361, applied by every voice to its own offsets
  std::array<LfoSettings, kOrvoLfoCount> lfo_settings{};
  std::array<float, 16> channel_bend{};      // per MIDI channel, -1..1
  std::array<float, 16> channel_pressure{};  // per MIDI channel, 0..1
  std::array<float, 16> channel_slide{};     // controller 74 per MIDI channel, 0..1
  std::array<float, kOrvoLfoCount> lfo_outputs{};  // the shared LFOs' latest values
  std::array<float, 4> macros{};                   // smoothed macro1..macro4
  const OrvoRowCurves* curves = nullptr;
  // Oscillators 1..3 and the sub oscillator. Not owned: the device holds the tables.
  std::array<const Wavetable*, 4> wavetables{};
  float sample_rate = 48000.0f;
  float tempo = 120.0f;
  std::array<float, kOrvoParamCount> values{};     // raw values as last applied
  std::array<float, kOrvoParamCount> positions{};  // present knob positions, gliding to their targets
  std::array<float, kOrvoSmoothedCount> smoothed{};
  std::array<bool, 4> envelope_needed{true, false, false, false};
  std::array<bool, kOrvoLfoCount> lfo_needed{};
  std::array<bool, 4> warp_source_needed{};  // oscillator 1, 2, 3, sub as an fm or ring modulator

  // [main-thread] every row at its default, positions on the knob curve, nothing modulated.
  OrvoVoiceContext();

  // [audio-thread, no alloc] row r as a modulation offset in knob space moves it: its smoothed
  // value while the offset is exactly 0, else the curve at the offset position, clamped to the
  // knob's travel.
  float resolve(std::size_t row, float offset) const {
    if (offset == 0.0f) return smoothed[row];
    float u = positions[row] + offset;
    u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
    return (*curves)[row].at(u);
  }
};

// What the device asks of a voice. The voice is one sounding note; the device keeps 40 of them
// and calls nothing else.
template <class V>
concept OrvoVoiceShape = requires(V v, const V cv, const OrvoVoiceContext& ctx, std::span<float> buf) {
  // [main-thread] the rate of the voice's two filters; sizes their memories.
  { v.prepare(1.0f) };
  // [audio-thread, no alloc] note, channel, velocity 0..1, glide-from pitch, stamp, seed.
  { v.start(ctx, std::uint8_t{}, std::uint8_t{}, 0.0f, 0.0f, std::uint64_t{}, std::uint32_t{}) };
  // [audio-thread, no alloc] note, velocity, retrigger, stamp.
  { v.legato(ctx, std::uint8_t{}, 0.0f, true, std::uint64_t{}) };
  // [audio-thread, no alloc] the note-off.
  { v.release() };
  // [audio-thread, no alloc] adds min(len(left), 64) samples into both buffers.
  { v.render(ctx, buf, buf) };
  // [audio-thread, no alloc] free at once: envelopes idle, output gain 0.
  { v.set_free() };
  { cv.state } -> std::convertible_to<OrvoVoiceState>;
  { v.state = OrvoVoiceState::fading };  // the allocator steals by setting it
  { cv.note } -> std::convertible_to<std::uint8_t>;
  { cv.stamp } -> std::convertible_to<std::uint64_t>;
  { cv.pitch } -> std::convertible_to<float>;  // present pitch in semitones, after glide
  { cv.fade_gain } -> std::convertible_to<float>;
  { cv.amp_level() } -> std::convertible_to<float>;  // the amplitude envelope's level
  { cv.sources } -> std::convertible_to<OrvoSourceValues>;
};

}  // namespace hm
