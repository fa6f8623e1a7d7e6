#pragma once
// A voice that tells the loop's tests what was asked of it: every start, note change and release
// is counted, every render's length logged, and while it sounds it adds a fixed value to both
// channels, so the output stage can be checked sample by sample. It also keeps the processor's
// floating-point mode of its last render.
#include <xmmintrin.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/device/events.h"
#include "engine/dsp/orvo/synth/orvo_synth.h"

namespace hm {

struct ProbeVoice {
  OrvoVoiceState state = OrvoVoiceState::free;
  std::uint8_t note = 0;
  std::uint64_t stamp = 0;
  float pitch = 60.0f;
  float fade_gain = 1.0f;
  OrvoSourceValues sources{};

  std::uint8_t channel = 0;
  float velocity = 0.0f;
  float glide_from = 0.0f;
  float level = 0.0f;
  std::uint32_t seed = 0;
  int starts = 0, changes = 0, restarts = 0, releases = 0;
  bool last_change_restarted = false;
  std::vector<std::size_t> renders;
  unsigned float_mode = 0;

  // What a sounding voice adds to each sample; a releasing voice is done after four renders.
  static inline float dc = 0.0f;

  void prepare(float) {}
  void start(const OrvoVoiceContext&, std::uint8_t n, std::uint8_t c, float v, float from, std::uint64_t s,
             std::uint32_t r) {
    state = OrvoVoiceState::held;
    note = n;
    channel = c;
    velocity = v;
    glide_from = from;
    pitch = n;
    stamp = s;
    seed = r;
    fade_gain = 1.0f;
    level = 1.0f;
    ++starts;
  }
  void legato(const OrvoVoiceContext&, std::uint8_t n, float v, bool retrigger, std::uint64_t s) {
    note = n;
    pitch = n;
    stamp = s;
    ++changes;
    last_change_restarted = retrigger || state != OrvoVoiceState::held;
    if (!last_change_restarted) return;
    ++restarts;
    velocity = v;
    state = OrvoVoiceState::held;
  }
  void release() {
    state = OrvoVoiceState::releasing;
    ++releases;
  }
  void set_free() {
    state = OrvoVoiceState::free;
    level = 0.0f;
  }
  float amp_level() const { return level; }
  void render(const OrvoVoiceContext& ctx, std::span<float> left, std::span<float> right) {
    const std::size_t n = std::min<std::size_t>(left.size(), kOrvoMaxControlBlock);
    if (n == 0 || state == OrvoVoiceState::free) return;
    renders.push_back(n);
    float_mode = _mm_getcsr();
    for (std::size_t i = 0; i < n; ++i) {
      left[i] += dc;
      right[i] += dc;
    }
    sources[orvo_source::velocity] = velocity;
    for (std::size_t i = 0; i < ctx.macros.size(); ++i) sources[orvo_source::macro1 + i] = ctx.macros[i];
    if (state == OrvoVoiceState::fading) {
      fade_gain = std::max(0.0f, fade_gain - 0.25f * static_cast<float>(n) * 1000.0f / ctx.sample_rate);
      if (fade_gain == 0.0f) set_free();
    } else if (state == OrvoVoiceState::releasing) {
      level = std::max(0.0f, level - 0.25f);
      if (level == 0.0f) set_free();
    }
  }
};

using ProbeSynth = OrvoSynthT<ProbeVoice>;

// [main-thread] prepared at 48 kHz with the defaults and the given edits applied.
std::unique_ptr<ProbeSynth> make_probe_synth(const ParamMap& edits = {}, float rate = 48000.0f);

inline NoteEvent on(std::uint32_t at, std::uint8_t key, std::uint8_t vel = 100, std::uint8_t ch = 0) {
  return {at, static_cast<std::uint8_t>(0x90 | ch), key, vel, 3};
}
inline NoteEvent off(std::uint32_t at, std::uint8_t key) { return {at, 0x80, key, 0, 3}; }
inline NoteEvent cc(std::uint32_t at, std::uint8_t controller, std::uint8_t value, std::uint8_t ch = 0) {
  return {at, static_cast<std::uint8_t>(0xB0 | ch), controller, value, 3};
}

// [audio-thread] one block of n frames with these events; returns the left channel.
std::vector<float> run_block(ProbeSynth& s, std::vector<NoteEvent> events, std::size_t n = 64,
                             std::vector<float>* right = nullptr, ProcessContext ctx = {});

}  // namespace hm
