#pragma once
// The sweep oscillator of the phaser, flanger and tremolo, free-running in hertz or locked to
// the song in beats per cycle, and what else the three devices share: sweep shapes, the glide
// of their knobs, their state flush, peak meters and LFO readouts.
//
// The oscillator works per block: it hands out the phase of the block's first frame and the
// advance per frame; each device shapes the phase of frame i, start + i * increment, itself.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <span>

#include "engine/device/events.h"
#include "engine/dsp/filters/param_smoother.h"
#include "engine/dsp/tap/tap.h"
#include "engine/util/numerics.h"

namespace hm {

struct LfoBlock {
  double start_phase = 0.0;  // cycles, 0 <= start_phase < 1
  double increment = 0.0;    // cycles per frame
  float rate_hz = 0.0f;      // increment * sample rate
};

struct SyncedLfo {
  double phase = 0.0;              // at the end of the last block
  double beat = 0.0;               // running beat position while the transport is stopped
  double anchor_phase = 0.0;       // free mode: phase when the free rate in force took effect
  std::uint64_t anchor_count = 0;  // free mode: frames since then
  double last_increment = 0.0;     // free mode: increment of that rate; 0 after a synced block

  // The slowest tempo the sweep follows; slower host tempos count as this.
  static constexpr double kMinTempo = 20.0;

  // [audio-thread, no alloc] `sync_beats` > 0 locks the cycle to the song, otherwise it runs at
  // `rate_hz`. Advances the state past the block.
  LfoBlock block(const ProcessContext& ctx, float sample_rate, float rate_hz, float sync_beats,
                 std::size_t frames);
  // [audio-thread, no alloc]
  void clear() { *this = SyncedLfo{}; }
};

// [any-thread, no alloc] the fractional part in [0, 1); a NaN or infinite phase counts as 0 so
// that one bad block cannot leave the oscillator stuck.
inline double wrap_phase(double p) {
  const double f = p - std::floor(p);
  return (f >= 0.0 && f < 1.0) ? f : 0.0;
}
// [any-thread, no alloc]
inline float wrap_phase(float p) {
  const float f = p - std::floor(p);
  return (f >= 0.0f && f < 1.0f) ? f : 0.0f;
}

// Sweep shapes of a phase q in [0, 1), all in -1..+1.
// [any-thread, no alloc] -1 at q = 0, +1 at q = 0.5: a sweep starts at its lowest point.
inline float lfo_sine(float q) {
  return std::sin(2.0f * std::numbers::pi_v<float> * q - 0.5f * std::numbers::pi_v<float>);
}
// [any-thread, no alloc] -1 at q = 0, +1 at q = 0.5.
inline float lfo_triangle(float q) { return 1.0f - 4.0f * std::fabs(q - 0.5f); }

// [any-thread, no alloc] the sweep devices store recursive state this small as 0.
inline float flush_state(float v) { return std::fabs(v) < 1e-20f ? 0.0f : v; }

// [any-thread, no alloc] the share of the distance a smoother stepped every frame covers per
// step for the time constant `seconds`.
inline float glide_coef(float seconds, float sample_rate) {
  return 1.0f - std::exp(-1.0f / (seconds * sample_rate));
}

// The coefficient of every glide until the first prepare.
inline constexpr float kUnpreparedGlide = 0.002f;

// [main-thread]
inline void set_glide(std::span<ParamSmoother> smoothers, float coef) {
  for (ParamSmoother& s : smoothers) s.coef = coef;
}
// [audio-thread, no alloc]
inline void snap_all(std::span<ParamSmoother> smoothers) {
  for (ParamSmoother& s : smoothers) s.snap();
}

// Readouts every sweep device writes after each block, and its two meter taps.
inline constexpr std::size_t kLfoPhaseReadout = 0;  // LFO phase at the block's end, cycles
inline constexpr std::size_t kLfoRateReadout = 1;   // LFO rate, Hz

// [audio-thread, no alloc] one frame's input and output peaks into meter taps 0 and 1
inline void push_peaks(TapWriter& taps, float in_l, float in_r, float out_l, float out_r) {
  taps.push(0, nan_max(std::fabs(in_l), std::fabs(in_r)));
  taps.push(1, nan_max(std::fabs(out_l), std::fabs(out_r)));
}
// [audio-thread, no alloc]
inline void write_lfo_readouts(TapSet& set, const SyncedLfo& lfo, const LfoBlock& block) {
  set.set_value(kLfoPhaseReadout, static_cast<float>(lfo.phase));
  set.set_value(kLfoRateReadout, block.rate_hz);
}

}  // namespace hm
