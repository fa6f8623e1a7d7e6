#pragma once
// The wavetable oscillator of an Orvo voice: two neighbouring frames of a table at a
// band-limited level, morphed, stacked into up to 16 detuned unison copies spread across the
// stereo field, the phase bent by one of ten warp modes. It works per control block: level,
// frames, gains and increments are set once per block and ramp linearly inside it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/dsp/orvo/tables/wavetable.h"
#include "engine/dsp/orvo/voice/mix.h"
#include "engine/util/numerics.h"

namespace hm {

inline constexpr std::size_t kOrvoMaxUnison = 16;

enum class OrvoWarp : std::uint64_t {
  off = 0, sync, bend_plus, bend_minus, pwm, mirror, fm, ring, phase_dist, quantize
};

// Per-copy constants of the unison stack, kept from block to block while their inputs stay the
// same: the pans need a sine, a cosine and square roots per copy and the increments a division,
// yet detune, blend, width and pitch mostly sit still between blocks. Each group is a pure
// function of its key, so a kept value is exactly the one a fresh computation would give.
struct OrvoUnisonCache {
  std::size_t pan_unison = 0;  // 0: no pans kept yet
  float blend = 0.0f, width = 0.0f;
  std::array<float, kOrvoMaxUnison> gain_left{}, gain_right{};
  std::size_t inc_unison = 0;  // 0: no increments kept yet
  float detune = 0.0f, freq = 0.0f, rate = 0.0f;
  std::array<std::uint32_t, kOrvoMaxUnison> increments{};
  float level_q = -1.0f;  // the level for this ratio is 0, so the pair starts out true
  std::size_t level = 0;
  bool out_kept = false;  // output gains for out_level and out_pan
  float out_level = 0.0f, out_pan = 0.0f;
  std::array<float, 2> out_gains{};
};

struct OrvoOscState {
  std::array<std::uint32_t, kOrvoMaxUnison> phases{};
  std::array<std::uint32_t, kOrvoMaxUnison> increments{};
  std::uint32_t modulator_phase = 0;
  std::array<float, 2> gains{};
  float frame_position = 0.0f;
  std::uint8_t first_block = 1;
  OrvoUnisonCache cache;
};

// One block's settings of an oscillator, already resolved through the voice's modulation.
struct OrvoOscSettings {
  float freq = 440.0f;        // Hz
  float pos = 0.0f;           // 0..1 through the frames
  float level = 0.7f;
  float pan = 0.0f;
  std::size_t unison = 1;     // 1..16
  float detune = 0.0f;        // 1 spreads the stack over +/- one semitone
  float blend = 0.0f;
  float width = 0.0f;         // 0..2
  std::uint64_t warp = 0;     // OrvoWarp; above 9 reads plainly
  float warp_amt = 0.0f;
  std::uint64_t route = 0;    // OrvoRoute
  const float* mod = nullptr; // fm and ring: the modulator's n samples
  float mod_freq = 0.0f;      // fm: the modulator's frequency, for the level choice
};

// [any-thread, no alloc] the copy count of a raw unison value: truncated, 1..16.
inline std::size_t orvo_unison_count(double raw) {
  return std::clamp<std::size_t>(saturating_cast<std::size_t>(raw), 1, kOrvoMaxUnison);
}
// [any-thread, no alloc] copy i's place in the detune spread, -1..1 (0 for a single copy).
float orvo_unison_position(std::size_t unison, std::size_t i);
// [any-thread, no alloc] copy i's gain: the side copies at blend / sqrt(U), the one or two
// centre copies making up the rest of unit power.
float orvo_unison_gain(std::size_t unison, float blend, std::size_t i);
// [any-thread, no alloc] copy i's left and right gain at `width` (its unison gain included).
std::array<float, 2> orvo_unison_pan(std::size_t unison, float blend, float width, std::size_t i);

// [audio-thread, no alloc] adds n (at most 64) samples into the buses of the settings' route.
void orvo_osc_render(OrvoOscState& st, const Wavetable& table, const OrvoOscSettings& s,
                     float sample_rate, std::size_t n, OrvoMixBuses& buses);

// [audio-thread, no alloc] n samples of a plain read of a frame (no unison, warp or level) for
// the fm and ring warps, starting at `phase` and stepping by the increment of `freq`; returns
// the phase after the block.
std::uint32_t orvo_modulator_read(const Wavetable& table, std::size_t frame, float freq,
                                  float sample_rate, std::uint32_t phase, std::size_t n, float* out);

// [any-thread, no alloc] the frame an oscillator at position `pos` serves as a modulator: the
// nearest one.
std::size_t orvo_nearest_frame(const Wavetable& table, float pos);

}  // namespace hm
