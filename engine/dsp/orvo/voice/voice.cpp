/*
 * Runs one note from its start to the moment its voice is free again, adding its sound to the host
 * buffers in blocks of at most 64 samples. A block has three stages: modulation and sources fill
 * the buses, the filters work on them in place, and the amplitude stage mixes them out and decides
 * whether the voice has ended. A single voice goes through the stages in a row, while the pool
 * version runs each stage across the live voices so that their filters can be grouped. The stages
 * share the buses and the voice's state, so their order is fixed. Note events only change state,
 * which the next block picks up.
 */
#include "engine/dsp/orvo/voice/voice.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/dsp/orvo/voice/mix.h"
#include "engine/dsp/orvo/voice/voice_rows.h"
#include "engine/util/numerics.h"
#include "engine/util/vector_clones.h"

namespace hm {

namespace row = orvo_row;

namespace {

// Reads the row's plain value and not resolve, so this voice's modulation offsets do not reach a
// choice such as warp, route or noise type.
std::uint64_t raw_index(const OrvoVoiceContext& ctx, std::size_t r) {
  return saturating_cast<std::uint64_t>(ctx.values[r]);
}

// Equal temperament with note 69 at 440 Hz: 57 gives 220 Hz, and fractions are allowed for glide,
// bend and fine tuning.
float note_hz(float semitones) { return 440.0f * std::exp2((semitones - 69.0f) / 12.0f); }

// A start phase as a 32-bit phase: the fractional part of the cycle, saturated.
std::uint32_t start_phase(float cycles) {
  // Subtracting the floor also wraps negative phases: -0.25 becomes 0.75, or 0xC0000000. A tiny
  // negative value can round up to a full 1.0, which is where the saturation matters.
  const double frac = static_cast<double>(cycles) - std::floor(static_cast<double>(cycles));
  return saturating_cast<std::uint32_t>(frac * 0x1p32);
}

// The voice's output into the host block: out += (filter 1 x w1 + filter 2 x w2 + direct) x gain.
HM_VECTOR_CLONES void mix_out(float* __restrict out, const float* b1, float w1, const float* b2, float w2,
                              const float* direct, const float* gain, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) out[k] += (b1[k] * w1 + b2[k] * w2 + direct[k]) * gain[k];
}

// into += from, the serial routing's bus sum.
HM_VECTOR_CLONES void add_into(float* __restrict into, const float* from, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) into[k] += from[k];
}

}  // namespace

void OrvoVoice::prepare(float sample_rate) {
  filter1.prepare(sample_rate);
  filter2.prepare(sample_rate);
}

// Resets the voice completely, so it may be called on one that is still sounding. The draws from
// `seed` follow a fixed order, which makes the same seed and settings give the same random
// choices.
void OrvoVoice::start(const OrvoVoiceContext& ctx, std::uint8_t n, std::uint8_t ch, float vel, float glide_from,
                      std::uint64_t st, std::uint32_t seed) {
  state = OrvoVoiceState::held;
  note = n;
  channel = ch;
  velocity = vel;
  stamp = st;

  target_pitch = static_cast<float>(n);
  pitch = glide_from;
  const float glide_ms = ctx.smoothed[row::glide_ms];
  // Every glide takes the glide time, whatever the interval.
  glide_rate = glide_ms > 0.5f ? std::fabs(target_pitch - glide_from) / glide_ms : 0.0f;

  // x[0] stays unused: x[1] gives the note's random source, x[2] onwards seed the LFOs, and the
  // last value carries on as the voice's generator. The array must grow if there are ever more
  // than four LFOs.
  std::array<std::uint32_t, 6> x{};
  x[1] = orvo_xorshift(seed | 1u);
  for (std::size_t i = 2; i < x.size(); ++i) x[i] = orvo_xorshift(x[i - 1]);
  random = orvo_random_unit(x[1]);
  generator = x[5];

  for (OrvoEnvelope& e : envelopes) e.start();
  for (std::size_t k = 0; k < kOrvoLfoCount; ++k) restart_lfo(ctx, k, x[k + 2]);

  for (std::size_t o = 0; o < oscs.size(); ++o) {
    const std::size_t r = row::osc(o);
    const float phase = ctx.values[r + row::osc_off::phase];
    const float spread = ctx.values[r + row::osc_off::phase_rand];
    OrvoOscState& osc = oscs[o];
    // All 16 phases are drawn whatever the unison count, so later draws do not depend on it and
    // copies added during the note already have a phase.
    for (std::uint32_t& p : osc.phases) {
      generator = orvo_xorshift(generator);
      p = start_phase(phase + spread * (static_cast<float>(generator >> 8) * 0x1p-24f));
    }
    osc.modulator_phase = 0;
    osc.first_block = 1;
  }

  sub.phase = 0;
  generator = orvo_xorshift(generator);
  noise.seed(generator);
  filter1.reset();
  filter2.reset();

  // Clears just the rows on the touched list instead of the whole array. This relies on every
  // non-zero offset being listed, as does the shortcut in resolve.
  for (std::size_t i = 0; i < touched_count; ++i) offsets[touched[i]] = 0.0f;
  touched_count = 0;
  sources.fill(0.0f);
  // With the previous gain at 0, the first block ramps up from silence.
  output_gain = 0.0f;
  fade_gain = 1.0f;
  first_block = 1;
}

// Glides from the current pitch, which may itself be in the middle of a glide, and takes the full
// glide time again from there. The filters, oscillator phases and output gain carry on, so the
// sound does not break off.
void OrvoVoice::legato(const OrvoVoiceContext& ctx, std::uint8_t n, float vel, bool retrigger, std::uint64_t st) {
  note = n;
  stamp = st;
  target_pitch = static_cast<float>(n);
  const float glide_ms = ctx.smoothed[row::glide_ms];
  if (glide_ms > 0.5f)
    glide_rate = std::fabs(target_pitch - pitch) / glide_ms;
  else
    pitch = target_pitch;
  // A held voice keeps its old velocity here; one that is no longer held falls through and
  // restarts its envelopes even without `retrigger`.
  if (!retrigger && state == OrvoVoiceState::held) return;

  velocity = vel;
  state = OrvoVoiceState::held;
  for (OrvoEnvelope& e : envelopes) e.restart();
  for (std::size_t k = 0; k < kOrvoLfoCount; ++k) {
    if (!(ctx.values[row::lfo(k) + row::lfo_off::retrig] > 0.5f)) continue;
    // Draws a new value only for an LFO that retriggers; the others run on undisturbed.
    generator = orvo_xorshift(generator);
    restart_lfo(ctx, k, generator);
  }
}

void OrvoVoice::release() {
  state = OrvoVoiceState::releasing;
  for (OrvoEnvelope& e : envelopes) e.release();
}

// Putting the envelopes back to their defaults also stops amp_level from reporting the old note.
void OrvoVoice::set_free() {
  state = OrvoVoiceState::free;
  for (OrvoEnvelope& e : envelopes) e = OrvoEnvelope{};
  output_gain = 0.0f;
}

void OrvoVoice::render_sources(const OrvoVoiceContext& ctx, std::size_t n) {
  const float rate = ctx.sample_rate;
  // The block's length in milliseconds: 64 samples at 48 kHz are about 1.33.
  const float t = static_cast<float>(n) * 1000.0f / rate;
  const bool first = first_block != 0;

  // Must come before the first resolve below, so that pitches, levels and positions follow this
  // block's modulation.
  step_modulators(ctx, t);
  other_sources(ctx);
  modulation_pass(ctx);

  if (pitch != target_pitch) {
    const float distance = target_pitch - pitch;
    const float step = glide_rate * t;
    // At 0.12 semitones per ms a 1.33 ms block moves the pitch by 0.16. The last step lands
    // exactly on the target, which lets the inequality test above end the glide.
    pitch = glide_rate > 0.0f && step < std::fabs(distance) ? pitch + std::copysign(step, distance) : target_pitch;
  }

  // Frequencies of the three oscillators and the sub.
  const float bend = ctx.smoothed[kOrvoSmoothedBend] * ctx.values[row::bend_range];
  const std::size_t ch = channel & 0x0F;
  // Channel 0 gets no bend of its own; the mask keeps the index within 0..15.
  const float channel_bend = ch == 0 ? 0.0f : ctx.channel_bend[ch] * ctx.values[row::mpe_bend_range];
  const float base = pitch + resolve(ctx, row::pitch) + resolve(ctx, row::fine) * 0.01f + bend + channel_bend;
  std::array<float, 4> semis{};
  for (std::size_t o = 0; o < 3; ++o) {
    const std::size_t r = row::osc(o);
    semis[o] = ctx.values[r + row::osc_off::octave] * 12.0f + base + resolve(ctx, r + row::osc_off::semi) +
               resolve(ctx, r + row::osc_off::fine) * 0.01f;
  }
  semis[3] = ctx.values[row::sub_octave] * 12.0f + base;
  for (std::size_t o = 0; o < 4; ++o) {
    // The stored pitches start as NaN, which equals nothing, so the first block computes all four
    // frequencies.
    if (semis[o] == freq_pitch[o]) continue;
    freq_pitch[o] = semis[o];
    freq_hz[o] = note_hz(semis[o]);
  }
  const std::array<float, 4>& freq = freq_hz;

  // Modulator signals for the fm and ring warps, read before anything advances this block.
  // A signal nobody reads stays unwritten; one an fm or ring warp reads without its source being
  // marked is silence, written when that oscillator comes to it.
  float modulators[4][kOrvoMaxBlock];
  std::array<bool, 4> modulator_written{};
  const Wavetable* sub_table = ctx.wavetables[3];
  for (std::size_t m = 0; m < 4; ++m) {
    if (!ctx.warp_source_needed[m]) continue;
    if (m < 3) {
      if (const Wavetable* tab = ctx.wavetables[m]) {
        const std::size_t frame = orvo_nearest_frame(*tab, resolve(ctx, row::osc(m) + row::osc_off::pos));
        // The modulator read has a phase of its own, apart from the unison phases, so an
        // oscillator can modulate others even while it is switched off.
        oscs[m].modulator_phase = orvo_modulator_read(*tab, frame, freq[m], rate, oscs[m].modulator_phase, n, modulators[m]);
        modulator_written[m] = true;
      }
    } else if (sub_table) {
      // The returned phase is dropped on purpose: sub.phase moves further down, in orvo_sub_render
      // or orvo_sub_advance, and storing it here would advance the sub twice.
      orvo_modulator_read(*sub_table, orvo_sub_frame(ctx.values[row::sub_shape], *sub_table), freq[3], rate, sub.phase,
                          n, modulators[3]);
      modulator_written[3] = true;
    }
  }

  buses.clear(n);
  for (std::size_t o = 0; o < 3; ++o) {
    const std::size_t r = row::osc(o);
    const Wavetable* tab = ctx.wavetables[o];
    if (!(ctx.values[r + row::osc_off::on] >= 0.5f) || !tab) continue;
    namespace k = row::osc_off;
    OrvoOscSettings s;
    s.freq = freq[o];
    s.pos = resolve(ctx, r + k::pos);
    s.level = resolve(ctx, r + k::level);
    s.pan = resolve(ctx, r + k::pan);
    s.unison = orvo_unison_count(ctx.values[r + k::unison]);
    s.detune = resolve(ctx, r + k::detune);
    s.blend = resolve(ctx, r + k::blend);
    s.width = resolve(ctx, r + k::width);
    s.warp = raw_index(ctx, r + k::warp);
    s.warp_amt = resolve(ctx, r + k::warp_amt);
    s.route = raw_index(ctx, r + k::route);
    // Sources 0..2 are the oscillators and 3 the sub; larger values read the sub.
    const std::size_t src = std::min<std::uint64_t>(raw_index(ctx, r + k::warp_src), 3);
    const bool reads_mod = s.warp == std::uint64_t(OrvoWarp::fm) || s.warp == std::uint64_t(OrvoWarp::ring);
    if (reads_mod && !modulator_written[src]) {
      std::fill(modulators[src], modulators[src] + n, 0.0f);
      modulator_written[src] = true;
    }
    // Set for every warp, though the buffer may be unwritten when the warp is neither fm nor ring.
    // A new warp that reads `mod` must be added to `reads_mod` as well.
    s.mod = modulators[src];
    s.mod_freq = freq[src];
    orvo_osc_render(oscs[o], *tab, s, rate, n, buses);
  }

  if (ctx.values[row::sub_on] > 0.5f) {
    if (sub_table) {
      OrvoSubSettings s{freq[3], raw_index(ctx, row::sub_shape), resolve(ctx, row::sub_level),
                        resolve(ctx, row::sub_pan), raw_index(ctx, row::sub_route)};
      orvo_sub_render(sub, *sub_table, s, rate, first, n, buses);
    }
  } else if (ctx.warp_source_needed[3]) {
    orvo_sub_advance(sub, freq[3], rate, n);
  }

  if (ctx.values[row::noise_on] > 0.5f) {
    OrvoNoiseSettings s;
    s.type = raw_index(ctx, row::noise_type);
    s.level = resolve(ctx, row::noise_level);
    s.pan = resolve(ctx, row::noise_pan);
    s.width = ctx.values[row::noise_width];
    s.color = resolve(ctx, row::noise_color);
    // The digital clock follows the glided pitch, without bend or the pitch and fine rows.
    s.pitch = pitch;
    s.route = raw_index(ctx, row::noise_route);
    orvo_noise_render(noise, s, rate, first, n, buses);
  }
}

namespace {

bool filter_on(const OrvoVoiceContext& ctx, std::size_t n) {
  return ctx.values[row::filter(n) + row::filter_off::on] > 0.5f;
}
bool serial_routing(const OrvoVoiceContext& ctx) { return ctx.values[row::routing] < 0.5f; }

}  // namespace

// Filters and routing into the bus-1 lanes, which then hold the voice's output.
void OrvoVoice::filter_buses(const OrvoVoiceContext& ctx, std::size_t n) {
  auto lanes = [&](std::size_t bus, std::size_t c) { return std::span<float>(buses.lane[bus][c], n); };
  if (filter_on(ctx, 0)) filter1.process(filter_settings(ctx, 0), lanes(0, 0), lanes(0, 1));
  // Has to sit between the two filters: filter 2 must see bus 1 with bus 0 already added. With
  // filter 1 off, bus 0 is passed on unfiltered.
  if (serial_routing(ctx)) add_filter1_output(n);
  if (filter_on(ctx, 1)) filter2.process(filter_settings(ctx, 1), lanes(1, 0), lanes(1, 1));
}

// Serial: filter 1 feeds filter 2; below the middle, filter 1's own output is mixed back in.
void OrvoVoice::add_filter1_output(std::size_t n) {
  for (std::size_t c = 0; c < 2; ++c) add_into(buses.lane[1][c], buses.lane[0][c], n);
}

void OrvoVoice::render(const OrvoVoiceContext& ctx, std::span<float> left, std::span<float> right) {
  const std::size_t n = std::min({left.size(), right.size(), kOrvoMaxBlock});
  if (n == 0 || state == OrvoVoiceState::free) return;
  render_sources(ctx, n);
  filter_buses(ctx, n);
  finish(ctx, n, left.data(), right.data());
}

// Does the work of render stage by stage across the pool. An empty block renders nothing but still
// reports whether a voice is sounding.
bool OrvoVoice::render_voices(std::span<OrvoVoice> voices, const OrvoVoiceContext& ctx, std::span<float> left,
                              std::span<float> right) {
  const std::size_t n = std::min({left.size(), right.size(), kOrvoMaxBlock});
  std::array<OrvoVoice*, kOrvoVoiceCount> live;
  std::size_t count = 0;
  bool any = false;
  for (std::size_t i = 0; i < voices.size(); ++i) {
    OrvoVoice& v = voices[i];
    if (v.state == OrvoVoiceState::free) continue;
    any = true;
    if (n == 0) continue;
    // A pool larger than the batch renders its further voices one by one.
    if (count == live.size()) {
      v.render(ctx, left, right);
      continue;
    }
    v.render_sources(ctx, n);
    live[count++] = &v;
  }
  if (count == 0) return any;
  // Each filter of all the voices, a group at a time, their recursions side by side.
  const auto filter_all = [&](std::size_t which) {
    // The last group may be short: 10 voices in groups of 4 would run as 4, 4 and 2.
    for (std::size_t first = 0; first < count; first += kOrvoFilterGroup) {
      const std::size_t m = std::min(kOrvoFilterGroup, count - first);
      std::array<OrvoFilter*, kOrvoFilterGroup> filters;
      std::array<OrvoFilterSettings, kOrvoFilterGroup> settings;
      std::array<float*, kOrvoFilterGroup> l, r;
      for (std::size_t i = 0; i < m; ++i) {
        OrvoVoice& v = *live[first + i];
        filters[i] = which == 0 ? &v.filter1 : &v.filter2;
        settings[i] = v.filter_settings(ctx, which);
        l[i] = v.buses.lane[which][0];
        r[i] = v.buses.lane[which][1];
      }
      OrvoFilter::process_group(std::span(filters).first(m), std::span(settings).first(m), std::span(l).first(m),
                                std::span(r).first(m), n);
    }
  };
  // The switches and the routing come from the shared context, so one test holds for all voices.
  if (filter_on(ctx, 0)) filter_all(0);
  if (serial_routing(ctx))
    for (std::size_t i = 0; i < count; ++i) live[i]->add_filter1_output(n);
  if (filter_on(ctx, 1)) filter_all(1);
  // Comes last because it reads the filtered buses and may free the voice.
  for (std::size_t i = 0; i < count; ++i) live[i]->finish(ctx, n, left.data(), right.data());
  return true;
}

void OrvoVoice::finish(const OrvoVoiceContext& ctx, std::size_t n, float* left, float* right) {
  const float t = static_cast<float>(n) * 1000.0f / ctx.sample_rate;
  const bool filter2_on = filter_on(ctx, 1);
  const float b = resolve(ctx, row::filter_balance);
  float w1, w2;
  if (serial_routing(ctx)) {
    // Serial, balance 0.25 gives 0.5 of each filter, and from 0.5 up only filter 2 is heard. With
    // filter 2 off, bus 1 already contains bus 0, so weighting bus 0 as well would count it twice.
    w1 = filter2_on ? std::max(1.0f - 2.0f * b, 0.0f) : 0.0f;
    w2 = filter2_on ? std::min(2.0f * b, 1.0f) : 1.0f;
  } else {
    // Parallel, both filters are at full weight in the middle; at 0.25 filter 1 stays at 1 and
    // filter 2 drops to 0.5.
    w1 = std::min(2.0f * (1.0f - b), 1.0f);
    w2 = std::min(2.0f * b, 1.0f);
  }

  // Amplitude: velocity, envelope, fade of a stolen voice, ramped across the block.
  const float a = ctx.values[row::velocity_amp];
  // Blends a squared velocity curve with a constant 1: velocity 0.5 gives 0.25 at full amount,
  // 0.625 at half and 1 at none.
  const float vel_factor = a * velocity * velocity + (1.0f - a);
  // A stolen voice fades from 1 to 0 in about 4 ms.
  if (state == OrvoVoiceState::fading) fade_gain = std::max(fade_gain - 0.25f * t, 0.0f);
  const float g = vel_factor * envelopes[0].level * fade_gain * 0.4f;
  const float g0 = output_gain;
  // Ramping from the previous block's gain avoids a jump at the block boundary.
  const float step = (g - g0) / static_cast<float>(n);
  float* out[2] = {left, right};
  float gain[kOrvoMaxBlock];
  orvo_ramp(g0, step, n, gain);
  for (std::size_t c = 0; c < 2; ++c)
    mix_out(out[c], buses.lane[0][c], w1, buses.lane[1][c], w2, buses.lane[2][c], gain, n);
  output_gain = g;
  first_block = 0;

  const OrvoEnvelope& amp = envelopes[0];
  const std::size_t sustain_row = row::env(0) + row::env_off::sustain;
  const bool ended = amp.stage == std::uint8_t(OrvoEnvelopeStage::idle);
  // A zero gain alone is not enough to end the note: the sustain knob and its offset must both be
  // zero too, since otherwise the level could come back.
  const bool silent_sustain = g == 0.0f && amp.stage == std::uint8_t(OrvoEnvelopeStage::sustain) &&
                              ctx.smoothed[sustain_row] == 0.0f && offsets[sustain_row] == 0.0f;
  const bool faded = state == OrvoVoiceState::fading && fade_gain == 0.0f;
  // Runs after the mix, so the block that ramps down to zero is still heard.
  if (ended || silent_sustain || faded) set_free();
}

}  // namespace hm
