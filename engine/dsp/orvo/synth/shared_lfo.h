#pragma once
// The LFOs one instance shares between all its voices, and the settings of all four LFOs as the
// voices read them. A shared LFO runs at control rate, free or locked to the song position, and
// restarts at a note when its retrigger switch is on.
#include <array>
#include <cstdint>

#include "engine/dsp/orvo/voice/voice_context.h"

namespace hm {

class TempoMap;

struct LfoState {
  float phase = 0.0f;       // 0 <= phase < 1
  float fade_clock = 0.0f;  // ms since the last retrigger
  float held = 0.0f;        // random value of the running cycle
  float next = 0.0f;        // random value of the next cycle
  std::uint32_t generator = 0x12345678u;
  float output = 0.0f;
};
using LfoStates = std::array<LfoState, kOrvoLfoCount>;

// Cycle length in beats by `lfoN_sync` index (0 is free running and never divided by).
inline constexpr std::array<float, 16> kLfoCycleBeats = {
    0.0f, 16.0f, 8.0f, 4.0f, 2.0f, 4.0f / 3.0f, 1.5f, 1.0f, 2.0f / 3.0f, 0.75f, 0.5f, 1.0f / 3.0f, 0.375f,
    0.25f, 1.0f / 6.0f, 0.125f};

// [audio-thread, no alloc] the four LfoSettings of ctx from its values, smoothed rates and tempo.
void refresh_lfo_settings(OrvoVoiceContext& ctx);

// [audio-thread, no alloc] refreshes the settings, then restarts every LFO whose retrigger
// switch is on, each from a fresh draw of the note generator.
void retrigger_lfos(OrvoVoiceContext& ctx, LfoStates& lfos, std::uint32_t& note_generator);

// Where in the song a control block starts, for the LFOs locked to it.
struct LfoClock {
  double block_ms = 0.0;
  std::uint64_t song_position = 0;  // samples, of the block's first sample
  bool playing = false;
  const TempoMap* tempo_map = nullptr;
};

// [audio-thread, no alloc] advances the needed shared LFOs by one control block and publishes
// their outputs in ctx. Rate modulation reads `live` as the previous block left it.
void step_shared_lfos(OrvoVoiceContext& ctx, LfoStates& lfos, const OrvoSourceValues& live, const LfoClock& clock);

}  // namespace hm
