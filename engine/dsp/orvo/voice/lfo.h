#pragma once
// Orvo's LFO waveforms and the per-voice LFO. `orvo_lfo_value` is pure: the device's shared
// LFOs, the voices and the editor's LFO pictures all draw the same shapes from it.
#include <cstdint>
#include <span>

#include "engine/dsp/orvo/voice/voice_context.h"

namespace hm {

enum class OrvoLfoShape : std::uint64_t {
  sine = 0, triangle, saw_up, saw_down, square, sample_hold, smooth_random, steps
};

// [any-thread, no alloc] the waveform at phase p. `held` and `next` are the LFO's random pair
// (sample-and-hold holds `held`, smooth random glides from it to `next` over the cycle);
// `step_values` are the drawn points of the steps shape (16 as a rule).
float orvo_lfo_value(float held, float next, const LfoSettings& s, float p,
                     std::span<const float> step_values);

// Any LFO state that carries its random pair.
template <class State>
float orvo_lfo_value(const State& state, const LfoSettings& s, float p,
                     std::span<const float> step_values) {
  return orvo_lfo_value(state.held, state.next, s, p, step_values);
}

// A start phase wrapped into 0..1.
float orvo_lfo_start_phase(float phase);

struct OrvoVoiceLfo {
  float phase = 0.0f;
  float elapsed = 0.0f;  // ms since the last restart, for the fade-in
  float held = 0.0f;
  float next = 0.0f;
  std::uint32_t generator = 0;
  float value = 0.0f;

  // [audio-thread, no alloc] restarts at the start phase with a random pair drawn from x.
  void reset(std::uint32_t x, const LfoSettings& s);

  // [audio-thread, no alloc] advances by t_ms at `rate_hz`; returns and stores the faded value.
  float step(const LfoSettings& s, float rate_hz, float t_ms, std::span<const float> step_values);
};

}  // namespace hm
