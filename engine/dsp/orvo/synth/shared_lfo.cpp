/*
 * Advances the LFOs that all voices share, one control block at a time, and copies the settings of
 * every LFO out of the parameter values. The settings must be current before a step reads them:
 * retrigger_lfos refreshes them itself, step_shared_lfos relies on its caller. A step either adds
 * rate times time to the phase or derives the phase from the song position, then turns the phase
 * and a pair of random values into an output published in ctx.
 */
#include "engine/dsp/orvo/synth/shared_lfo.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/dsp/orvo/voice/lfo.h"
#include "engine/tempo/tempo_map.h"
#include "engine/util/numerics.h"

namespace hm {

namespace {

constexpr std::size_t kShape = 0, kRate = 1, kSync = 2, kRetrig = 3, kPoly = 4, kPhase = 5, kFade = 6,
                      kSmooth = 7, kSteps = 8, kFirstStep = 9;

std::size_t first_row(std::size_t n) { return kOrvoLfoFirstRow + n * kOrvoLfoRows; }

// The value called next becomes held and only next is drawn afresh, so neighbouring cycles share a
// value.
void next_cycle(LfoState& s) {
  s.held = s.next;
  s.generator = orvo_xorshift(s.generator);
  s.next = orvo_random_unit(s.generator);
}

// The index must be at least 1, since entry 0 is a zero length. At 120 BPM index 3 (4 beats) gives
// 120 / 60 / 4 = 0.5 Hz.
float tempo_rate(float tempo, std::size_t i) { return tempo / 60.0f / kLfoCycleBeats[i]; }

}  // namespace

void refresh_lfo_settings(OrvoVoiceContext& ctx) {
  for (std::size_t n = 0; n < kOrvoLfoCount; ++n) {
    const std::size_t r0 = first_row(n);
    LfoSettings& s = ctx.lfo_settings[n];
    s.shape = saturating_cast<std::uint64_t>(ctx.values[r0 + kShape]);
    s.steps = saturating_cast<std::uint64_t>(ctx.values[r0 + kSteps]);
    const auto sync = saturating_cast<std::uint64_t>(ctx.values[r0 + kSync]);
    s.rate = sync != 0 ? tempo_rate(ctx.tempo, std::min<std::uint64_t>(sync, 15)) : ctx.smoothed[r0 + kRate];
    s.phase = ctx.values[r0 + kPhase];
    s.fade = ctx.values[r0 + kFade];
    s.smooth = ctx.values[r0 + kSmooth];
  }
}

void retrigger_lfos(OrvoVoiceContext& ctx, LfoStates& lfos, std::uint32_t& note_generator) {
  refresh_lfo_settings(ctx);
  for (std::size_t n = 0; n < kOrvoLfoCount; ++n) {
    if (!(ctx.values[first_row(n) + kRetrig] > 0.5f)) continue;
    note_generator = orvo_xorshift(note_generator);
    // An xorshift never leaves zero, so the lowest bit is set to keep the seed non-zero.
    const std::uint32_t a = orvo_xorshift(note_generator | 1u);
    const std::uint32_t b = orvo_xorshift(a);
    LfoState& s = lfos[n];
    s.phase = orvo_lfo_start_phase(ctx.lfo_settings[n].phase);
    s.fade_clock = 0.0f;
    s.held = orvo_random_unit(a);
    s.next = orvo_random_unit(b);
    s.generator = b;
  }
}

void step_shared_lfos(OrvoVoiceContext& ctx, LfoStates& lfos, const OrvoSourceValues& live, const LfoClock& clock) {
  const float block_ms = static_cast<float>(clock.block_ms);
  for (std::size_t n = 0; n < kOrvoLfoCount; ++n) {
    const std::size_t r0 = first_row(n);
    if (!ctx.lfo_needed[n] || ctx.values[r0 + kPoly] > 0.5f) continue;
    LfoState& s = lfos[n];
    const LfoSettings& set = ctx.lfo_settings[n];
    const auto sync = saturating_cast<std::uint64_t>(ctx.values[r0 + kSync]);
    std::size_t i = static_cast<std::size_t>(std::min<std::uint64_t>(sync, 15));
    float rate = set.rate;
    float m = 0.0f;
    for (const VoiceModRow& row : ctx.voice_rows.view())
      if (row.dst == r0 + kRate) m += orvo_mod_contribution(row, live);
    if (m != 0.0f) {
      if (sync == 0) {
        rate = ctx.resolve(r0 + kRate, m);
      } else {
        // A modulation of 0.1 moves one table entry: m = 0.2 at index 7 gives 9, from 1 beat to
        // 0.75. The lower bound of 1 keeps the zero length out of the division.
        const auto shifted = round_to<std::int64_t>(10.0f * m) + static_cast<std::int64_t>(i);
        i = static_cast<std::size_t>(std::clamp<std::int64_t>(shifted, 1, 15));
        rate = tempo_rate(ctx.tempo, i);
      }
    }
    if (sync != 0 && !(ctx.values[r0 + kRetrig] > 0.5f) && clock.playing) {
      const double t = static_cast<double>(clock.song_position) / static_cast<double>(ctx.sample_rate);
      const double beats = clock.tempo_map ? clock.tempo_map->seconds_to_beats(t)
                                           : t * static_cast<double>(ctx.tempo) / 60.0;
      const double c = beats / static_cast<double>(kLfoCycleBeats[i]);
      double phi = std::fmod((c - std::trunc(c)) + static_cast<double>(set.phase), 1.0);
      if (phi < 0.0) phi += 1.0;
      float p = static_cast<float>(phi);
      // A fall of more than half a cycle counts as a wrap, so 0.95 to 0.05 draws a new value and
      // 0.5 to 0.4 does not.
      if (s.phase - 0.5f > p) next_cycle(s);
      // Narrowing to float can round a phase just below 1 up to 1, which would break phase < 1.
      if (p >= 1.0f || p != p) {
        p = 0.0f;
        next_cycle(s);
      }
      s.phase = p;
    } else {
      s.phase += rate * block_ms * 0.001f;
      if (s.phase >= 1.0f) {
        // floor brings the phase below 1 even when a block spans several cycles.
        s.phase -= std::floor(s.phase);
        next_cycle(s);
      }
      s.fade_clock += block_ms;
    }
    const float fade = set.fade > 0.5f ? std::min(s.fade_clock / set.fade, 1.0f) : 1.0f;
    const std::span<const float> steps(ctx.values.data() + r0 + kFirstStep, kOrvoLfoStepValues);
    s.output = orvo_lfo_value(s.held, s.next, set, s.phase, steps) * fade;
    ctx.lfo_outputs[n] = s.output;
  }
}

}  // namespace hm
