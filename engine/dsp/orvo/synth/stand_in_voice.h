/*
 * Adds one note as a sine to the buffers it is given, and keeps the state, stamp and level that
 * the engine reads from a voice. A held voice sounds at full level; otherwise render lowers the
 * level, and for a fading voice the fade gain too, and frees the voice once one of them has
 * reached zero.
 */
#pragma once
// A plain sine voice that keeps the engine playable until the wavetable voice lands.
#include <cmath>
#include <numbers>

#include "engine/dsp/orvo/voice/voice_context.h"

namespace hm {

struct StandInVoice {
  OrvoVoiceState state = OrvoVoiceState::free;
  std::uint8_t note = 0;
  std::uint64_t stamp = 0;
  float pitch = 60.0f;
  float fade_gain = 1.0f;
  OrvoSourceValues sources{};
  float level = 0.0f, velocity = 0.0f, gain = 0.0f, phase = 0.0f;

  void prepare(float) {}
  void start(const OrvoVoiceContext&, std::uint8_t n, std::uint8_t, float v, float, std::uint64_t s, std::uint32_t) {
    state = OrvoVoiceState::held;
    note = n;
    pitch = n;
    velocity = v;
    stamp = s;
    fade_gain = 1.0f;
    gain = level = phase = 0.0f;
  }
  // Level, gain and phase are kept, so the sine changes pitch without a break.
  void legato(const OrvoVoiceContext&, std::uint8_t n, float v, bool, std::uint64_t s) {
    note = n;
    pitch = n;
    velocity = v;
    stamp = s;
    state = OrvoVoiceState::held;
  }
  void release() { state = OrvoVoiceState::releasing; }
  void set_free() {
    state = OrvoVoiceState::free;
    level = gain = 0.0f;
  }
  float amp_level() const { return level; }
  void render(const OrvoVoiceContext& ctx, std::span<float> left, std::span<float> right) {
    const std::size_t n = std::min<std::size_t>(left.size(), kOrvoMaxControlBlock);
    if (n == 0 || state == OrvoVoiceState::free) return;
    const float ms = static_cast<float>(n) * 1000.0f / ctx.sample_rate;
    // Out of the held state the level falls in a straight line, from 1 to 0 in 50 ms.
    level = state == OrvoVoiceState::held ? 1.0f : std::max(level - ms / 50.0f, 0.0f);
    // 0.25 per ms ends a full fade after 4 ms.
    if (state == OrvoVoiceState::fading) fade_gain = std::max(fade_gain - 0.25f * ms, 0.0f);
    sources[orvo_source::env1] = level;
    sources[orvo_source::velocity] = velocity;
    const float target = velocity * level * fade_gain * 0.4f;
    const float inc = 440.0f * std::exp2((pitch - 69.0f) / 12.0f) / ctx.sample_rate;
    for (std::size_t i = 0; i < n; ++i) {
      // The gain ramps from the last block's value to the new target, so the level's jump to 1 at
      // a start is spread over a block.
      const float g = gain + (target - gain) * static_cast<float>(i + 1) / static_cast<float>(n);
      const float x = std::sin(2.0f * std::numbers::pi_v<float> * phase) * g;
      phase += inc;
      phase -= std::floor(phase);
      left[i] += x;
      right[i] += x;
    }
    gain = target;
    if (level == 0.0f || (state == OrvoVoiceState::fading && fade_gain == 0.0f)) set_free();
  }
};

}  // namespace hm
