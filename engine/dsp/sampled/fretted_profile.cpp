/*
 * Decides which string plays each note, and whether the note is plucked or joined to the one still
 * sounding there. note_on picks a string with choose_string_fret, then starts a voice itself or
 * leaves that to legato_transition; note_off goes back to an earlier key still held on the string,
 * or releases it. Each StringState ties a string to a pool voice by index and serial and stacks
 * the keys covered by later ones, while hand_ keeps the last fret above 0 and steers the next
 * choice. Notes that fit no string sound with string number 255 and are tracked in the pool alone.
 */
#include "engine/dsp/sampled/fretted_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace hm::sampled {

namespace {

// The last fret counts as playable: an open note of 40 with 24 frets reaches 40 to 64.
bool fits(const LoadedInstrument& inst, std::size_t s, int note) {
  if (s >= inst.string_count) return false;
  const int open = inst.open_notes[s];
  return note >= open && note - open <= inst.frets;
}

// 0 means an open string or a note out of reach; callers test for f > 0, so neither moves the
// hand.
int fret_of(const LoadedInstrument& inst, std::size_t s, int note) {
  return fits(inst, s, note) ? note - inst.open_notes[s] : 0;
}

bool one_shot_articulation(const PlayContext& ctx) {
  const auto& arts = ctx.instrument.articulations;
  return ctx.articulation < arts.size() && !is_sustained(arts[ctx.articulation].kind);
}

NoteRequest request(std::size_t articulation, std::size_t zone, const ShapedVelocity& v, std::uint8_t note,
                    std::uint8_t string) {
  NoteRequest r;
  r.articulation = articulation;
  r.zone = zone;
  r.velocity = v.velocity;
  r.gain = v.gain;
  r.delay = v.delay;
  r.cents = v.cents;
  r.note = note;
  r.key = note;
  r.string = string;
  return r;
}

}  // namespace

void FrettedProfile::reset() {
  strings_.fill(StringState{});
  last_note_on_ = 0;
  hand_ = 3.0f;
}

// The pool may have given the slot to another note since, so the serial must match as well as the
// index. A voice whose fade has begun no longer counts as ringing.
bool FrettedProfile::ringing(const VoicePool& pool, std::size_t s) const {
  const StringState& st = strings_[s];
  if (st.voice >= VoicePool::kVoices) return false;
  const Voice& v = pool.voices[st.voice];
  return v.active && !v.old && v.serial == st.serial && v.fade_gain == 1.0f;
}

std::optional<std::size_t> FrettedProfile::choose_string_fret(const PlayContext& ctx, std::uint8_t channel,
                                                              std::uint8_t note, bool chord) const {
  const LoadedInstrument& inst = ctx.instrument;
  const std::size_t n_strings = inst.string_count;
  std::optional<std::size_t> forced;
  if (ctx.settings.chan_strings && channel < n_strings) {
    // Channels and the lock count from the last string down: with six strings, channel 0 or lock 1
    // means index 5. A usable channel takes precedence over the lock.
    forced = n_strings - 1 - channel;
  } else if (const std::size_t lock = ctx.settings.string_lock; lock >= 1 && lock <= n_strings) {
    forced = n_strings - lock;
  }
  // A forced string that cannot reach the note is dropped, and the search below covers all
  // strings.
  if (forced && fits(inst, *forced, note)) return forced;
  std::optional<std::size_t> best;
  double best_cost = 0;
  for (std::size_t s = 0; s < n_strings; ++s) {
    if (!fits(inst, s, note)) continue;
    const int f = note - inst.open_notes[s];
    // Low frets near the hand are cheap, and an open string costs a flat 1. With the hand at 3,
    // note 64 costs 1.0 on an open 64 string but 0.6 + 2 = 2.6 at fret 5 of a 59 string.
    double cost = 0.12 * f + (f == 0 ? 1.0 : std::fabs(f - hand_));
    if (ringing(ctx.voices, s)) {
      const StringState& st = strings_[s];
      // Within a chord a held string is all but ruled out, yet still usable when no other fits.
      // Outside a chord, a small legato step is drawn to its string by the -2, and other notes are
      // pushed away.
      if (!st.held) cost += 0.5;
      else if (chord) cost += 50;
      else if (std::abs(note - st.note) <= 5 && ctx.settings.legato && st.key != note) cost -= 2;
      else cost += 6;
    }
    if (!best || cost < best_cost) {
      best = s;
      best_cost = cost;
    }
  }
  return best;
}

// Leaves articulation and history alone: note_on sets the articulation after a pluck, and legato
// keeps the old one. A failed start still records the key as held, so its note-off finds the
// string.
void FrettedProfile::take_voice(StringState& st, const VoiceStart& started, const VoicePool& pool, std::uint8_t note,
                                std::uint8_t velocity) {
  st.voice = started.started ? static_cast<std::uint16_t>(started.index) : 0xFFFF;
  st.serial = started.started ? pool.voices[started.index].serial : 0;
  st.key = note;
  st.note = note;
  st.velocity = velocity;
  st.held = true;
}

void FrettedProfile::note_on(PlayContext& ctx, std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) {
  const LoadedInstrument& inst = ctx.instrument;
  const double rate = ctx.voices.sample_rate;
  bool chord = false;
  if (last_note_on_ != 0) {
    const std::uint64_t since = ctx.clock > last_note_on_ ? ctx.clock - last_note_on_ : 0;
    // Notes less than 30 ms apart form a chord, which is 1440 samples at 48 kHz; a clock that has
    // not advanced counts as 0 apart.
    chord = static_cast<double>(since) < 0.03 * rate;
  }
  // 0 stands for no note so far, so a note at clock 0 is stored as 1.
  last_note_on_ = ctx.clock == 0 ? 1 : ctx.clock;

  const std::optional<std::size_t> chosen = choose_string_fret(ctx, channel, note, chord);
  if (!chosen) {
    const auto zone = find_zone(inst, ctx.articulation, note, std::nullopt, std::nullopt);
    if (!zone) return;
    const ShapedVelocity v = shape_velocity(ctx, velocity, true);
    start_voice(ctx.voices, inst, request(ctx.articulation, *zone, v, note, 255));
    return;
  }
  const std::size_t s = *chosen;
  StringState& st = strings_[s];
  const bool is_ringing = ringing(ctx.voices, s);
  // Legato needs a held, ringing string, the same sustained articulation, another key at most 5
  // semitones away and no chord.
  const bool plucked = one_shot_articulation(ctx) || !ctx.settings.legato || !is_ringing || !st.held ||
                       st.key == note || st.articulation != ctx.articulation || chord ||
                       std::abs(note - st.note) > 5;
  if (!plucked) {
    // A full history gives up its oldest key to make room.
    if (st.count == st.history.size()) {
      std::move(st.history.begin() + 1, st.history.end(), st.history.begin());
      --st.count;
    }
    // Must come before the transition, which overwrites st.key; note_off returns to this entry.
    st.history[st.count++] = {st.key, st.velocity};
    legato_transition(ctx, s, note, velocity);
    return;
  }

  st.count = 0;
  if (is_ringing) {
    Voice& v = ctx.voices.voices[st.voice];
    fade_voice(ctx.voices, v, 0.008);
    v.held = false;
  }
  const auto zone = find_zone(inst, ctx.articulation, note, static_cast<std::uint8_t>(s), std::nullopt);
  if (!zone) {
    st = StringState{};
    return;
  }
  const int f = fret_of(inst, s, note);
  // Compared before hand_ moves below. Going from fret 3 to fret 9 gives 6 / 7 * 0.6, about 0.51
  // of the fret noise setting; 7 frets or more give the full 0.6.
  if (f > 0 && std::fabs(f - hand_) >= 3.0f) {
    const float level = std::min(std::fabs(f - hand_) / 7.0f, 1.0f) * ctx.settings.fret_noise * 0.6f;
    play_extra_sounds(ctx, ExtraSound::noise, kOnShift, note, static_cast<std::uint8_t>(s), 64.0f, level);
  }
  const ShapedVelocity v = shape_velocity(ctx, velocity, true);
  const VoiceStart started =
      start_voice(ctx.voices, inst, request(ctx.articulation, *zone, v, note, static_cast<std::uint8_t>(s)));
  take_voice(st, started, ctx.voices, note, velocity);
  st.articulation = static_cast<std::uint16_t>(ctx.articulation);
  if (f > 0) hand_ = static_cast<float>(f);
}

void FrettedProfile::legato_transition(PlayContext& ctx, std::size_t s, std::uint8_t note, std::uint8_t velocity) {
  const LoadedInstrument& inst = ctx.instrument;
  StringState& st = strings_[s];
  const int p = st.note;
  const int d = note - p;
  const bool slide = std::abs(d) >= 3;
  // Three semitones or more are a slide; a smaller step is a hammer-on going up and a pull-off
  // going down.
  const std::uint8_t wanted = slide ? kSlide : d >= 1 ? kHammer : kPull;
  const auto string = static_cast<std::uint8_t>(s);

  std::optional<std::pair<std::size_t, std::size_t>> candidate;
  int best_cost = 0;
  if (st.articulation < inst.legato_for.size()) {
    for (const std::size_t a : inst.legato_for[st.articulation]) {
      const auto zone = find_zone(inst, a, note, string, static_cast<std::uint8_t>(p));
      if (!zone) continue;
      const std::uint8_t via = inst.articulations[a].via;
      // An exact via wins, then an articulation that names none, then any other; on equal cost the
      // first found stays.
      const int cost = via == wanted ? 0 : via == kNoVia ? 1 : slide ? 2 : 3;
      if (!candidate || cost < best_cost) {
        candidate = std::pair{a, *zone};
        best_cost = cost;
      }
    }
  }
  if (const int f = fret_of(inst, s, note); f > 0) hand_ = static_cast<float>(f);
  const bool is_ringing = ringing(ctx.voices, s);
  const float slide_noise = ctx.settings.fret_noise * 0.5f;

  if (candidate) {
    if (is_ringing) {
      Voice& v = ctx.voices.voices[st.voice];
      fade_voice(ctx.voices, v, 0.010);
      v.held = false;
    }
    const ShapedVelocity v = shape_velocity(ctx, velocity, false);
    NoteRequest r = request(candidate->first, candidate->second, v, note, string);
    r.attack_ms = 2;
    const VoiceStart started = start_voice(ctx.voices, inst, r);
    if (slide) play_extra_sounds(ctx, ExtraSound::noise, kOnSlide, note, string, 64.0f, slide_noise);
    // st.articulation stays the plucked one, not the transition's, so the next legato step and the
    // release sound are looked up from the same base.
    take_voice(st, started, ctx.voices, note, velocity);
    return;
  }
  if (is_ringing && ctx.settings.slide_ms >= 1.0f) {
    Voice& v = ctx.voices.voices[st.voice];
    // No recorded transition: the ringing voice is bent instead. Two semitones up make r about
    // 1.122, and 50 ms at 48 kHz make m 2400 samples.
    const double r = std::exp2((static_cast<double>(note) - v.note) / 12.0);
    const double m = std::max<double>(ctx.settings.slide_ms, 1.0) / 1000.0 * ctx.voices.sample_rate;
    // Aimed from where a running glide would have ended, so that a glide over a glide still
    // lands on the note; the multiplier carries the present step there in m samples.
    v.target_step = v.target_step * r;
    v.glide = std::pow(v.target_step / v.step, 1.0 / m);
    v.note = note;
    v.key = note;
    if (slide) play_extra_sounds(ctx, ExtraSound::noise, kOnSlide, note, string, 64.0f, slide_noise);
    // The same voice plays on, so its index and serial stay as they are and take_voice is not
    // used.
    st.key = note;
    st.note = note;
    st.velocity = velocity;
    st.held = true;
    return;
  }
  if (is_ringing) {
    Voice& v = ctx.voices.voices[st.voice];
    fade_voice(ctx.voices, v, 0.010);
    v.held = false;
  }
  const auto zone = find_zone(inst, st.articulation, note, string, std::nullopt);
  if (!zone) return;
  const ShapedVelocity v = shape_velocity(ctx, velocity, false);
  // Last resort when nothing can glide: the string's own articulation starts anew, with lower
  // gain, an offset and a longer attack to soften the second pluck.
  NoteRequest r = request(st.articulation, *zone, v, note, string);
  r.gain = v.gain * 0.8f;
  r.offset_ms = 25;
  r.attack_ms = 8;
  const VoiceStart started = start_voice(ctx.voices, inst, r);
  take_voice(st, started, ctx.voices, note, velocity);
}

void FrettedProfile::note_off(PlayContext& ctx, std::uint8_t, std::uint8_t note) {
  const LoadedInstrument& inst = ctx.instrument;
  for (std::size_t s = 0; s < strings_.size(); ++s) {
    StringState& st = strings_[s];
    if (st.key == note && st.held) {
      if (st.count > 0 && ctx.settings.legato) {
        // With 60 held under 62, releasing 62 returns to 60 at the velocity 60 was played with. If
        // the string has gone silent, the whole history is dropped instead.
        const auto [k, v] = st.history[--st.count];
        if (ringing(ctx.voices, s) && fits(inst, s, k)) {
          legato_transition(ctx, s, k, v);
          return;
        }
      }
      st.count = 0;
      st.held = false;
      if (!ringing(ctx.voices, s)) return;
      Voice& voice = ctx.voices.voices[st.voice];
      voice.held = false;
      // One-shot voices are left to play out.
      if (!is_sustained(voice.kind)) return;
      release_voice(ctx.voices, voice, ctx.settings.release_ms);
      const std::size_t own = ctx.articulation;
      // The player may have switched articulation since the note began, so the context borrows the
      // string's one for the release sound and gets its own back after.
      ctx.articulation = st.articulation;
      play_extra_sounds(ctx, ExtraSound::release, kOnRelease, st.note, static_cast<std::uint8_t>(s),
                        static_cast<float>(st.velocity), ctx.settings.release_noise);
      ctx.articulation = own;
      return;
    }
    const auto end = st.history.begin() + st.count;
    const auto it = std::find_if(st.history.begin(), end, [&](const auto& e) { return e.first == note; });
    if (it != end) {
      // The key was covered by a later one: it leaves the history without a change in sound, so a
      // later note-off cannot return to it.
      std::move(it + 1, end, it);
      --st.count;
      return;
    }
  }
  // Reached when no string knows the key: releases every held voice that was started without a
  // string.
  for (Voice& v : ctx.voices.voices) {
    if (!v.active || v.old || !v.held || v.key != note || v.string != 255) continue;
    v.held = false;
    release_voice(ctx.voices, v, ctx.settings.release_ms);
  }
}

}  // namespace hm::sampled
