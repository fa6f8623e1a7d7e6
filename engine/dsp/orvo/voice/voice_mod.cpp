// The voice's control-rate half: envelopes, LFOs, modulation sources, the per-voice share of
// the modulation matrix and the settings it resolves through it.
#include <algorithm>
#include <cmath>

#include "engine/dsp/orvo/voice/voice.h"
#include "engine/dsp/orvo/voice/voice_rows.h"
#include "engine/util/numerics.h"

namespace hm {

namespace row = orvo_row;

OrvoEnvelopeParams OrvoVoice::envelope_params(const OrvoVoiceContext& ctx, std::size_t n) const {
  const std::size_t r = row::env(n);
  namespace e = row::env_off;
  return OrvoEnvelopeParams{resolve(ctx, r + e::attack),
                            resolve(ctx, r + e::hold),
                            resolve(ctx, r + e::decay),
                            resolve(ctx, r + e::sustain),
                            resolve(ctx, r + e::release),
                            ctx.values[r + e::attack_curve],
                            ctx.values[r + e::decay_curve],
                            ctx.values[r + e::release_curve]};
}

OrvoFilterSettings OrvoVoice::filter_settings(const OrvoVoiceContext& ctx, std::size_t n) const {
  const std::size_t r = row::filter(n);
  namespace f = row::filter_off;
  OrvoFilterSettings s;
  s.kind = saturating_cast<std::uint64_t>(ctx.values[r + f::type]);
  s.cutoff = resolve(ctx, r + f::cutoff);
  const float keytrack = ctx.values[r + f::keytrack];
  if (keytrack != 0.0f) s.cutoff *= std::exp2(keytrack * (pitch - 60.0f) / 12.0f);
  s.resonance = resolve(ctx, r + f::res);
  s.drive = resolve(ctx, r + f::drive);
  s.morph = resolve(ctx, r + f::morph);
  s.mix = resolve(ctx, r + f::mix);
  return s;
}

void OrvoVoice::restart_lfo(const OrvoVoiceContext& ctx, std::size_t n, std::uint32_t x) {
  lfos[n].reset(x, ctx.lfo_settings[n]);
}

// Envelope and LFO rows see the offsets of the previous block: the modulation pass that
// refreshes them comes after, since these are its sources.
void OrvoVoice::step_modulators(const OrvoVoiceContext& ctx, float t_ms) {
  for (std::size_t n = 0; n < envelopes.size(); ++n) {
    if (n > 0 && !ctx.envelope_needed[n]) continue;
    sources[orvo_source::env1 + n] = envelopes[n].step(t_ms, envelope_params(ctx, n));
  }
  for (std::size_t n = 0; n < kOrvoLfoCount; ++n) {
    if (!ctx.lfo_needed[n]) continue;
    const std::size_t r = row::lfo(n);
    float& out = sources[orvo_source::lfo1 + n];
    if (!(ctx.values[r + row::lfo_off::poly] > 0.5f)) {
      out = ctx.lfo_outputs[n];
      continue;
    }
    const LfoSettings& s = ctx.lfo_settings[n];
    const std::size_t rate_row = r + row::lfo_off::rate;
    const bool free_running = ctx.values[r + row::lfo_off::sync] < 0.5f;
    const float rate = free_running && offsets[rate_row] != 0.0f ? resolve(ctx, rate_row) : s.rate;
    out = lfos[n].step(s, rate, t_ms, std::span<const float>(ctx.values.data() + r + row::lfo_off::s1, kOrvoLfoStepValues));
  }
}

void OrvoVoice::other_sources(const OrvoVoiceContext& ctx) {
  namespace src = orvo_source;
  const float aftertouch = ctx.smoothed[kOrvoSmoothedAftertouch];
  sources[src::velocity] = velocity;
  sources[src::keytrack] = std::clamp((pitch - 60.0f) / 60.0f, -1.0f, 1.0f);
  sources[src::aftertouch] = aftertouch;
  sources[src::modwheel] = ctx.smoothed[kOrvoSmoothedWheel];
  sources[src::pitchbend] = ctx.smoothed[kOrvoSmoothedBend];
  sources[src::random] = random;
  for (std::size_t m = 0; m < 4; ++m) sources[src::macro1 + m] = ctx.macros[m];
  sources[src::chaos] = ctx.smoothed[kOrvoSmoothedChaos];
  sources[src::follower] = ctx.smoothed[kOrvoSmoothedFollower];
  const std::size_t ch = channel & 0x0F;
  // Channel 0 carries no per-note expression: its notes follow the channel-wide aftertouch.
  sources[src::note_pressure] = ch == 0 ? aftertouch : ctx.channel_pressure[ch];
  sources[src::note_slide] = ctx.channel_slide[ch];
}

// Every row of the pass finds room in the touched list, so an offset is never set unrecorded:
// resolve reads a voice with an empty list as wholly unmodulated.
static_assert(std::tuple_size_v<decltype(OrvoVoice::touched)> >= std::tuple_size_v<decltype(OrvoModRows::rows)>);

void OrvoVoice::modulation_pass(const OrvoVoiceContext& ctx) {
  for (std::size_t i = 0; i < touched_count; ++i) offsets[touched[i]] = 0.0f;
  touched_count = 0;
  for (const VoiceModRow& m : ctx.voice_rows.view()) {
    float& off = offsets[m.dst];
    // Contributions that cancel leave an offset of exactly 0, which reads as unmodulated.
    if (off == 0.0f && touched_count < touched.size()) touched[touched_count++] = m.dst;
    off += orvo_mod_contribution(m, sources);
  }
}

}  // namespace hm
