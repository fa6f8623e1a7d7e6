/*
 * Starts, releases, fades and renders the voices of a fixed pool. start_voice picks layers,
 * samples and a slot and stores them in the voice as indices; render_voice looks these up again on
 * each call and adds the sound to the caller's buffers. release_voice and fade_voice only set
 * rates, which render_voice then applies sample by sample. The level that render_voice leaves
 * behind helps start_voice decide which voice gives way when slots run short.
 */
#include "engine/dsp/sampled/voice.h"

#include <algorithm>
#include <cmath>

#include "engine/util/numerics.h"

namespace hm::sampled {

namespace {

// Layers are sorted by their low velocity; the first holding the velocity, else the last when the
// velocity lies above the first's low bound, else the first.
std::size_t main_layer(const LoadedZone& zone, int v) {
  for (std::size_t i = 0; i < zone.layers.size(); ++i)
    if (zone.layers[i].vel_low <= v && v <= zone.layers[i].vel_high) return i;
  // Reached when no layer holds the velocity: with layers 10..60 and 80..127, velocity 5 gives the
  // first and 70 the last. There has to be at least one layer, which start_voice checks
  // beforehand.
  return v >= zone.layers.front().vel_low ? zone.layers.size() - 1 : 0;
}

std::uint16_t next_round_robin(VoicePool& pool, const LoadedLayer& layer) {
  const std::size_t n = layer.samples.size();
  if (n < 2) return 0;
  // Layers whose indices agree modulo kCounters share a counter, which may therefore hold a value
  // from a longer layer; the remainder brings it back into this one. With three samples the order
  // is 0, 1, 2, 0.
  std::uint16_t& counter = pool.rr_counters[layer.index % VoicePool::kCounters];
  const auto sample = static_cast<std::uint16_t>(counter % n);
  counter = sample + 1u == n ? 0 : static_cast<std::uint16_t>(sample + 1u);
  return sample;
}

// The voice to give up first: released before held, then quieter, then lower in the pool.
bool gives_way_before(const Voice& a, std::size_t ia, const Voice& b, std::size_t ib) {
  if (a.released != b.released) return a.released;
  if (a.level != b.level) return a.level < b.level;
  return ia < ib;
}

void stop(Voice& v) {
  v.active = false;
  v.level = 0;
}

}  // namespace

void fade_voice(const VoicePool& pool, Voice& voice, double seconds) {
  // The gain lost per sample: 0.005 s at 48000 Hz is 240 samples, so 1/240 each. `seconds` has to
  // be above zero.
  const auto r = static_cast<float>(1.0 / (seconds * static_cast<double>(pool.sample_rate)));
  // Only a faster fade replaces a running one, so repeated calls cannot prolong it.
  if (voice.fade_rate <= 0 || voice.fade_rate < r) voice.fade_rate = r;
}

void release_voice(const VoicePool& pool, Voice& voice, double release_ms) {
  // A second release does not change the rate of the first, and kinds that are not sustained
  // ignore a release and play on to their end.
  if (voice.released || !is_sustained(voice.kind)) return;
  voice.released = true;
  // The factor applied to the envelope per sample. Over release_ms the factors multiply to
  // exp(-6.9077554), about 0.001; at 48000 Hz and 100 ms that takes 4800 samples. The floor of 1
  // ms keeps the divisor above zero.
  voice.release_mult = static_cast<float>(
      std::exp(-6.9077554 / (static_cast<double>(pool.sample_rate) * std::max(release_ms, 1.0) / 1000.0)));
}

VoiceStart start_voice(VoicePool& pool, const LoadedInstrument& instrument, const NoteRequest& request) {
  if (request.articulation >= instrument.articulations.size()) return {};
  const LoadedArticulation& art = instrument.articulations[request.articulation];
  if (request.zone >= art.zones.size()) return {};
  const LoadedZone& zone = art.zones[request.zone];
  if (zone.layers.empty()) return {};

  const float t = std::clamp(request.velocity, 1.0f, 127.0f);
  // The rounded velocity selects the layer, while the unrounded one drives the blend, so
  // fractional velocities still move the gains.
  const int v = round_to<int>(t);
  const std::size_t a = main_layer(zone, v);
  std::size_t b = a;
  float gain_a = 1, gain_b = 0;
  std::uint8_t layer_count = 1;
  const float hi = zone.layers[a].vel_high, lo = zone.layers[a].vel_low;
  // The blend is 12 velocities wide and centred on the border at hi + 0.5. With hi = 64 and t =
  // 60, x = (60 - 58.5) / 12 = 0.125, so gain_b is about 0.35 and gain_a about 0.94. The squares
  // of the gains add up to 1.
  if (a + 1 < zone.layers.size() && t > hi + 0.5f - 6.0f) {
    const float x = std::clamp((t - (hi + 0.5f - 6.0f)) / 12.0f, 0.0f, 1.0f);
    b = a + 1;
    gain_b = std::sqrt(x);
    gain_a = std::sqrt(1.0f - x);
    layer_count = 2;
  } else if (a > 0 && t < lo - 0.5f + 6.0f) {
    // The same blend seen from the upper layer: at the border x is 0.5 from either side, so the
    // gains do not jump when the main layer changes. The upper neighbour is tried first, so a
    // narrow layer blends with one neighbour at most.
    const float x = std::clamp(((lo - 0.5f + 6.0f) - t) / 12.0f, 0.0f, 1.0f);
    b = a - 1;
    gain_b = std::sqrt(x);
    gain_a = std::sqrt(1.0f - x);
    layer_count = 2;
  }
  const std::uint16_t sample_a = next_round_robin(pool, zone.layers[a]);
  const std::uint16_t sample_b = layer_count == 2 ? next_round_robin(pool, zone.layers[b]) : 0;
  const LoadedSample& main = zone.layers[a].samples[sample_a];
  // Frames of the recording per output sample: note 72 over root 60 with no cents gives 2, times
  // the sample's own ratio. The second layer is read at the same positions, so the main sample
  // sets the pitch for both.
  const double step = std::exp2((static_cast<double>(request.note) - zone.root + request.cents / 100.0) / 12.0) *
                      main.pitch_ratio;

  std::size_t chosen = VoicePool::kVoices;
  for (std::size_t i = 0; i < VoicePool::kVoices; ++i)
    if (!pool.voices[i].active) {
      chosen = i;
      break;
    }
  const bool was_free = chosen < VoicePool::kVoices;
  if (!was_free) {
    chosen = 0;
    for (std::size_t i = 1; i < VoicePool::kVoices; ++i)
      if (gives_way_before(pool.voices[i], i, pool.voices[chosen], chosen)) chosen = i;
  }
  // Comes after the early returns, so a refused request uses up no serial.
  pool.started += 1;

  std::size_t free = 0;
  // The chosen slot still counts as free here if it was free before.
  for (std::size_t i = 0; i < VoicePool::kVoices; ++i) free += pool.voices[i].active ? 0 : 1;
  if (free < 4) {
    std::size_t pick = VoicePool::kVoices;
    for (std::size_t i = 0; i < VoicePool::kVoices; ++i) {
      const Voice& c = pool.voices[i];
      // The chosen slot is about to be overwritten, and a voice already fading will free its slot
      // anyway, so neither is picked. Fading one more voice now makes room before the pool is
      // full.
      if (i == chosen || !c.active || c.fade_rate != 0) continue;
      if (pick == VoicePool::kVoices || gives_way_before(c, i, pool.voices[pick], pick)) pick = i;
    }
    if (pick < VoicePool::kVoices) {
      fade_voice(pool, pool.voices[pick], 0.005);
      pool.voices[pick].held = false;
    }
  }

  const double rate = pool.sample_rate;
  const double offset = std::max(request.offset_ms, 0.0f) * rate / 1000.0;
  const double attack = std::max(request.attack_ms, 0.0f) * rate / 1000.0;
  Voice& voice = pool.voices[chosen];
  voice = Voice{};
  voice.gain_a = gain_a;
  voice.gain_b = gain_b;
  // The offset may skip at most half of the frames after the start: with 48000 frames from 0, an
  // offset of 30000 is cut to 24000.
  voice.pos = main.start + std::min(offset, (main.length - main.start) / 2.0);
  voice.step = step;
  voice.target_step = step;
  voice.glide = 1;
  voice.serial = pool.started;
  voice.layer_a = static_cast<std::uint16_t>(a);
  voice.layer_b = static_cast<std::uint16_t>(b);
  voice.sample_a = sample_a;
  voice.sample_b = sample_b;
  voice.gain = request.gain;
  // An attack shorter than one sample starts at full level; a longer one rises evenly, by 1/480
  // per sample for 10 ms at 48000 Hz.
  if (attack >= 1.0) {
    voice.env = 0;
    voice.attack_step = static_cast<float>(1.0 / attack);
  } else {
    voice.env = 1;
    voice.attack_step = 0;
  }
  voice.release_mult = 1;
  voice.fade_gain = 1;
  voice.fade_rate = 0;
  voice.delay = request.delay;
  voice.level = 0;
  voice.articulation = static_cast<std::uint16_t>(request.articulation);
  voice.zone = static_cast<std::uint16_t>(request.zone);
  voice.layer_count = layer_count;
  voice.note = request.note;
  voice.key = request.key;
  voice.string = request.string;
  voice.kind = art.kind;
  voice.active = true;
  voice.old = false;
  voice.held = true;
  voice.released = false;
  return {true, chosen};
}

void render_voice(VoicePool& pool, std::size_t index, const LoadedInstrument& instrument, float out0, float out1,
                  float* left, float* right, std::size_t frames) {
  Voice& v = pool.voices[index];
  if (!v.active) return;
  const LoadedZone* zone = nullptr;
  if (v.articulation < instrument.articulations.size()) {
    const auto& zones = instrument.articulations[v.articulation].zones;
    if (v.zone < zones.size()) zone = &zones[v.zone];
  }
  // The stored indices may not fit the instrument passed in; such a voice is stopped before
  // anything is read through them. A second layer that does not fit is merely left out below.
  if (!zone || v.layer_count == 0 || v.layer_a >= zone->layers.size() ||
      v.sample_a >= zone->layers[v.layer_a].samples.size()) {
    stop(v);
    return;
  }
  const LoadedSample& main = zone->layers[v.layer_a].samples[v.sample_a];
  const LoadedSample* cross = nullptr;
  if (v.layer_count == 2 && v.layer_b < zone->layers.size() && v.sample_b < zone->layers[v.layer_b].samples.size())
    cross = &zone->layers[v.layer_b].samples[v.sample_b];

  // The reads of this span: up to two layers, each up to two recorded outputs.
  struct Read {
    const PcmBuffer* buffer;
    float gain;
  };
  std::array<Read, 4> reads{};
  std::size_t read_count = 0;
  const auto add_reads = [&](const LoadedSample& s, float layer_gain) {
    const float outs[2] = {out0, out1};
    for (std::size_t o = 0; o < 2; ++o) {
      if (!s.buffers[o]) continue;
      const float g = layer_gain * s.gain * outs[o];
      // Silent or absent outputs cost no reads, yet the voice's position and envelope still
      // advance.
      if (g == 0.0f) continue;
      reads[read_count++] = {s.buffers[o].get(), g};
    }
  };
  add_reads(main, v.gain_a);
  if (cross) add_reads(*cross, v.gain_b);

  const bool looping = is_sustained(v.kind) && main.looped;
  const double l0 = main.loop_start, l1 = main.loop_end;
  const double len = l1 - l0;
  // The crossfade takes a quarter of the loop, at most 512 frames: 250 for a loop of 1000, 512 for
  // one of 48000.
  const double xf = std::min(len / 4.0, 512.0);
  const double xf_from = l1 - xf;
  const double end = main.length - 1.0;
  // A voice can start past its loop's end (an offset beyond it): bring it into the loop, so
  // that the crossfade below always weighs within 0..1.
  if (looping && v.pos >= l1) v.pos = l0 + std::fmod(v.pos - l0, len);

  std::size_t i = 0;
  if (v.delay > 0) {
    // A delay can span several calls: 700 samples with 256 frames per call silence two whole calls
    // and the first 188 frames of the third.
    const auto skip = static_cast<std::uint32_t>(std::min<std::size_t>(v.delay, frames));
    v.delay -= skip;
    i = skip;
  }
  // The voice's state in locals for the loop: the outputs are floats too, so the compiler would
  // otherwise store and reload every field around each write.
  double pos = v.pos, step = v.step, glide = v.glide;
  const double target = v.target_step;
  float env = v.env, attack_step = v.attack_step, fade_gain = v.fade_gain;
  const float release_mult = v.release_mult, fade_rate = v.fade_rate, gain = v.gain;
  const bool released = v.released;
  float peak = 0.0f;
  bool stopped = false;
  while (i < frames) {
    // Steady stretches (no fade-in, fade-out or glide, before the loop's crossfade or the end)
    // take a lean loop; everything else the general one below, one sample at a time.
    if (attack_step == 0.0f && fade_rate == 0.0f && glide == 1.0 && step > 0.0) {
      const double limit = looping ? xf_from : end;
      const double room = (limit - pos) / step;
      // Rounding down keeps the positions read below the limit: from 10 to 20 in steps of 3, n is
      // 3 and covers 10, 13 and 16; 19 is left to the general loop.
      std::size_t n = room > 0.0 ? static_cast<std::size_t>(std::min(room, static_cast<double>(frames - i))) : 0;
      if (looping) n = std::min<std::size_t>(n, static_cast<std::size_t>(std::max((l1 - pos) / step, 0.0)));
      const float out = gain * fade_gain;
      // In runs: the positions first, then each buffer read over the whole run at once.
      constexpr std::size_t kRun = 64;
      double positions[kRun];
      float sum_l[kRun], sum_r[kRun], read_l[kRun], read_r[kRun];
      for (std::size_t k = 0; k < n && !stopped;) {
        const std::size_t m = std::min(kRun, n - k);
        for (std::size_t j = 0; j < m; ++j) {
          positions[j] = pos;
          pos += step;
          sum_l[j] = sum_r[j] = 0.0f;
        }
        for (std::size_t r = 0; r < read_count; ++r) {
          reads[r].buffer->read_cubic_block_pair(positions, m, read_l, read_r);
          const float g = reads[r].gain;
          for (std::size_t j = 0; j < m; ++j) {
            sum_l[j] += read_l[j] * g;
            sum_r[j] += read_r[j] * g;
          }
        }
        for (std::size_t j = 0; j < m; ++j) {
          if (released) env *= release_mult;
          const float l = sum_l[j] * (out * env);
          left[i + j] += l;
          right[i + j] += sum_r[j] * (out * env);
          peak = nan_max(peak, std::fabs(l));
          if (released && env < 0.0001f) {
            // `pos` has already moved past the whole run, so it is set back to just after the last
            // sample written.
            pos = positions[j] + step;
            i += j + 1;
            stopped = true;
            break;
          }
        }
        if (stopped) break;
        i += m;
        k += m;
      }
      if (stopped || i >= frames) break;
    }
    // Tested before reading, so a voice that does not loop never reads at or past its last frame.
    if (!looping && pos >= end) {
      stopped = true;
      break;
    }
    float sum_l = 0.0f, sum_r = 0.0f;
    if (looping && pos > xf_from) {
      // Fades from the loop's tail to the frames one loop length earlier, so the jump back at l1
      // lands on what is already sounding. For a loop of 1000..3000, xf is 500 and xf_from 2500;
      // at 2750, c is 0.5 and frames 2750 and 750 are mixed equally.
      const auto c = static_cast<float>(std::clamp((pos - xf_from) / xf, 0.0, 1.0));
      for (std::size_t r = 0; r < read_count; ++r) {
        float al, ar, bl, br;
        reads[r].buffer->read_cubic_pair(pos, al, ar);
        reads[r].buffer->read_cubic_pair(pos - len, bl, br);
        sum_l += (al * (1.0f - c) + bl * c) * reads[r].gain;
        sum_r += (ar * (1.0f - c) + br * c) * reads[r].gain;
      }
    } else {
      for (std::size_t r = 0; r < read_count; ++r) {
        float al, ar;
        reads[r].buffer->read_cubic_pair(pos, al, ar);
        sum_l += al * reads[r].gain;
        sum_r += ar * reads[r].gain;
      }
    }
    if (attack_step > 0.0f) {
      env += attack_step;
      if (env >= 1.0f) {
        env = 1.0f;
        // A step of exactly zero lets the lean loop take over.
        attack_step = 0.0f;
      }
    }
    if (released) env *= release_mult;
    if (fade_rate > 0.0f) {
      // Lowered before the output is written, so the sample at which the gain reaches zero is not
      // added.
      fade_gain -= fade_rate;
      if (fade_gain <= 0.0f) {
        stopped = true;
        break;
      }
    }
    const float out = gain * env * fade_gain;
    const float l = sum_l * out;
    left[i] += l;
    right[i] += sum_r * out;
    pos += step;
    // Subtracting the length, rather than jumping to l0, keeps the fractional position.
    if (looping && pos >= l1) pos -= len;
    if (glide != 1.0) {
      step *= glide;
      // The direction of the glide decides which side counts as arrived. Setting the target and a
      // glide of exactly 1 removes rounding error and allows the lean loop again.
      if ((glide > 1.0 && step >= target) || (glide < 1.0 && step <= target)) {
        step = target;
        glide = 1.0;
      }
    }
    peak = nan_max(peak, std::fabs(l));
    if (released && env < 0.0001f) {
      stopped = true;
      break;
    }
    ++i;
  }
  // Only what the loop changes is written back; the rates and the glide target stay as they were.
  v.pos = pos;
  v.step = step;
  v.glide = glide;
  v.env = env;
  v.attack_step = attack_step;
  v.fade_gain = fade_gain;
  if (stopped) {
    stop(v);
    return;
  }
  // Smooths the level over calls: a steady peak of 1 takes it from 0 to 0.3, then 0.51, so one
  // quiet span does not at once make a voice the first to give way.
  v.level = v.level * 0.7f + peak * 0.3f;
}

}  // namespace hm::sampled
