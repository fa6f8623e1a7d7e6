/*
 * Turns note events into voice requests by shaping the velocity, choosing the recorded zone of
 * lowest cost and starting voices, with recorded release and noise sounds beside them. The generic
 * profile looks for a zone before it touches sounding voices, so a note without one changes
 * nothing. Random values come from the generator state in the context, so the number and order of
 * draws decide what later notes get.
 */
#include "engine/dsp/sampled/profile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/util/numerics.h"

namespace hm::sampled {

// The state must never be 0, because the shifts would then give 0 forever. Keeping the top 24 bits
// lets a float hold the value exactly, so the result can't round up to 1.
float next_random(std::uint32_t& rng) {
  std::uint32_t x = rng;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  rng = x;
  return static_cast<float>(x >> 8) * 0x1p-24f;
}

ShapedVelocity shape_velocity(PlayContext& ctx, std::uint8_t velocity, bool timing) {
  const float c = std::max(ctx.settings.vel_curve, -1.0f);
  // The exponent is 2^-c: at -1 it is 2 and velocity 64 becomes about 32, at 1 it is 0.5 and 64
  // becomes about 90.
  const float e = c > 1.0f ? 0.5f : std::exp2(-c);
  float v = std::pow(static_cast<float>(velocity) / 127.0f, e) * 127.0f;
  const float h = ctx.settings.humanize;
  if (h > 0.0f) v += (2.0f * next_random(ctx.rng) - 1.0f) * 10.0f * h;
  ShapedVelocity out;
  out.velocity = std::clamp(v, 1.0f, 127.0f);
  out.gain = out.velocity / 127.0f * 0.45f + 0.55f;
  if (timing && h > 0.0f) {
    out.delay = saturating_cast<std::uint32_t>(
        static_cast<double>(next_random(ctx.rng)) * 0.006 * h * ctx.voices.sample_rate);
    out.cents = (2.0f * next_random(ctx.rng) - 1.0f) * 3.0f * h;
  }
  return out;
}

std::optional<std::size_t> find_zone(const LoadedInstrument& instrument, std::size_t articulation, std::uint8_t note,
                                     std::optional<std::uint8_t> string, std::optional<std::uint8_t> from) {
  if (articulation >= instrument.articulations.size()) return std::nullopt;
  const auto& zones = instrument.articulations[articulation].zones;
  std::optional<std::size_t> best;
  long best_cost = 0;
  for (std::size_t i = 0; i < zones.size(); ++i) {
    const LoadedZone& z = zones[i];
    const bool in_range = z.low <= note && note <= z.high;
    const long d = std::labs(static_cast<long>(z.root) - note);
    if (!in_range && d > 12) continue;
    // Note 60 on root 57 costs 3 inside the zone's range and 1033 outside it, so even with the 300
    // for a wrong string the zone in range wins. Zones with string 255 or from 0xFFFF take no such
    // penalty, and on a tie the earlier zone stays.
    long cost = in_range ? d : 11 * d + 1000;
    if (string && z.string != 255 && z.string != *string) cost += 300;
    if (from && z.from != 0xFFFF) cost += 4 * std::labs(static_cast<long>(z.from) - *from);
    if (!best || cost < best_cost) {
      best = i;
      best_cost = cost;
    }
  }
  return best;
}

std::size_t play_extra_sounds(PlayContext& ctx, ExtraSound sort, std::uint8_t event, std::uint8_t note,
                              std::optional<std::uint8_t> string, float velocity, float level) {
  // The negated comparison also turns away a NaN level.
  if (!(level > 0.0005f)) return 0;
  const LoadedInstrument& inst = ctx.instrument;
  if (ctx.articulation >= inst.articulations.size()) return 0;
  const auto& list = sort == ExtraSound::release ? inst.release_for[ctx.articulation] : inst.noise_for[ctx.articulation];
  std::size_t started = 0;
  for (const std::size_t j : list) {
    const LoadedArticulation& art = inst.articulations[j];
    if (sort == ExtraSound::noise && art.on != event) continue;
    if (art.zones.empty()) continue;
    std::size_t best = 0;
    long best_cost = 0;
    for (std::size_t i = 0; i < art.zones.size(); ++i) {
      const LoadedZone& z = art.zones[i];
      long cost = std::labs(static_cast<long>(z.root) - note);
      if (string && z.string != 255 && z.string != *string) cost += 200;
      if (i == 0 || cost < best_cost) {
        best = i;
        best_cost = cost;
      }
    }
    const LoadedZone& z = art.zones[best];
    NoteRequest r;
    r.articulation = j;
    r.zone = best;
    r.velocity = velocity;
    r.gain = level;
    // Unlike find_zone, this search has no distance limit, so a far zone can win; it is then asked
    // for its own root instead of the note.
    r.note = z.low <= note && note <= z.high ? note : z.root;
    r.key = 255;
    r.string = string.value_or(255);
    if (start_voice(ctx.voices, inst, r).started) ++started;
  }
  return started;
}

void GenericProfile::note_on(PlayContext& ctx, std::uint8_t, std::uint8_t note, std::uint8_t velocity) {
  const auto zone = find_zone(ctx.instrument, ctx.articulation, note, std::nullopt, std::nullopt);
  if (!zone) return;
  for (Voice& v : ctx.voices.voices)
    if (v.active && !v.old && v.key == note) {
      fade_voice(ctx.voices, v, 0.025);
      // Without this, the coming note-off would also release the fading voice and could take its
      // release sound from it.
      v.held = false;
    }
  const ShapedVelocity s = shape_velocity(ctx, velocity, true);
  NoteRequest r;
  r.articulation = ctx.articulation;
  r.zone = *zone;
  r.velocity = s.velocity;
  r.gain = s.gain;
  r.delay = s.delay;
  r.cents = s.cents;
  r.note = note;
  r.key = note;
  start_voice(ctx.voices, ctx.instrument, r);
}

void GenericProfile::note_off(PlayContext& ctx, std::uint8_t, std::uint8_t note) {
  bool release_sound = true;
  for (Voice& v : ctx.voices.voices) {
    if (!v.active || v.old || !v.held || v.key != note) continue;
    v.held = false;
    // Voices of other kinds lose only their held mark and ring on.
    if (!is_sustained(v.kind)) continue;
    release_voice(ctx.voices, v, ctx.settings.release_ms);
    if (!release_sound) continue;
    release_sound = false;
    const std::size_t own = ctx.articulation;
    // The voice may have started under another articulation than the present one.
    // play_extra_sounds reads the articulation from the context, so the voice's own is put there
    // for the call, if it has release sounds, and the present one is restored afterwards.
    if (v.articulation < ctx.instrument.release_for.size() && !ctx.instrument.release_for[v.articulation].empty())
      ctx.articulation = v.articulation;
    play_extra_sounds(ctx, ExtraSound::release, kOnRelease, v.note, std::nullopt, 64.0f, ctx.settings.release_noise);
    ctx.articulation = own;
  }
}

}  // namespace hm::sampled
