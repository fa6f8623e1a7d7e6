/*
 * Processes one host block: tempo, tables and routing are brought up to date, then control_block
 * renders the audio and handle_event takes the MIDI events in between, and finally meters and load
 * are published. In the mono modes notes go to voice 0, with stack_ remembering the keys still
 * down; in mode 0 allocate_voice picks the voice. A key let go under the pedal can leave its voice
 * held, flagged in sustained_ until the pedal comes up.
 */
#pragma once
// The block loop of OrvoSynthT: MIDI to notes and controller values, the note stack of the
// mono modes, the sustain pedal and voice allocation. Included by the translation units that
// instantiate the synthesizer.
#include <algorithm>
#include <chrono>

#include "engine/device/event_walk.h"
#include "engine/dsp/orvo/synth/orvo_synth.h"
#include "engine/dsp/orvo/synth/routing.h"
#include "engine/util/denormal_guard.h"
#include "engine/util/numerics.h"

namespace hm {

namespace orvo_row {
inline constexpr std::size_t level_db = 0, voices = 1, mode = 2, glide_ms = 3, glide_legato = 4;
}  // namespace orvo_row

template <OrvoVoiceShape Voice>
void OrvoSynthT<Voice>::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  // Whoever drives it: dying voices and effect tails would crawl through subnormals.
  const DenormalGuard flushed;
  const auto started = std::chrono::steady_clock::now();
  ctx_.tempo = static_cast<float>(usable_tempo(ctx.tempo));
  tables_.retry();
  publish_tables();
  if (params_dirty_) {
    update_params();
    rack_.set_order(rack_order_from_values(ctx_.values), !idle_);
  }
  // Each rendered span starts its control blocks anew: a span of 20 samples at 48 kHz becomes a
  // block of 16 and one of 4.
  const std::size_t n = render_around_events(
      left, right, ctx.events,
      [&](std::size_t from, std::size_t to) {
        control_block(left.subspan(from, to - from), right.subspan(from, to - from), ctx, ctx.position + from);
      },
      [&](const NoteEvent& e) { handle_event(e); });
  write_readouts(left.first(n), right.first(n));
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double duration = static_cast<double>(std::max<std::size_t>(n, 1)) / ctx_.sample_rate;
  // Load is the time spent over the time the audio lasts, so 1 leaves no time to spare. Each call
  // moves the reading 5% of the way to the new figure.
  cpu_load_ += (static_cast<float>(elapsed / duration) - cpu_load_) * 0.05f;
  taps_.set().set_value(kOrvoReadoutLoad, cpu_load_);
}

template <OrvoVoiceShape Voice>
void OrvoSynthT<Voice>::write_readouts(std::span<const float> left, std::span<const float> right) {
  TapSet& set = taps_.set();
  if (!idle_ && !left.empty()) {
    // A fixed stack buffer filled piece by piece serves a host block of any length without
    // allocating.
    std::array<float, kOrvoMaxControlBlock> mono;
    for (std::size_t at = 0; at < left.size(); at += mono.size()) {
      const std::size_t k = std::min(mono.size(), left.size() - at);
      for (std::size_t i = 0; i < k; ++i) mono[i] = (left[at + i] + right[at + i]) * 0.5f;
      set.taps[0].write_block(mono.data(), k);
    }
    float peak_l = set.value(kOrvoReadoutPeakLeft), peak_r = set.value(kOrvoReadoutPeakRight);
    for (std::size_t i = 0; i < left.size(); ++i) {
      peak_l = nan_max(peak_l, std::fabs(left[i]));
      peak_r = nan_max(peak_r, std::fabs(right[i]));
    }
    set.set_value(kOrvoReadoutPeakLeft, peak_l);
    set.set_value(kOrvoReadoutPeakRight, peak_r);
  }
  // Fading voices are left out, since a newer note has already taken their place.
  std::size_t active = 0;
  for (const Voice& v : voices_)
    active += v.state == OrvoVoiceState::held || v.state == OrvoVoiceState::releasing;
  set.set_value(kOrvoReadoutVoices, static_cast<float>(active));
  for (std::size_t s = 0; s < live_.size(); ++s) set.set_value(kOrvoReadoutSources + s, live_[s]);
  set.set_value(kOrvoReadoutIdle, idle_ ? 1.0f : 0.0f);
}

// Bend and channel pressure on channel 0 act on the shared values, on other channels on that
// channel's own entry. Key pressure sets the shared aftertouch whatever the key or channel.
template <OrvoVoiceShape Voice>
void OrvoSynthT<Voice>::handle_event(const NoteEvent& e) {
  const std::uint8_t s = e.status;
  if (!is_channel_message(s)) return;
  const NoteEvent m = seven_bit_data(e);
  const std::uint8_t d1 = m.data1, d2 = m.data2, c = s & 0x0F;
  switch (s >> 4) {
    case 0x8:
      note_off(d1);
      break;
    case 0x9:
      // In MIDI a note-on with velocity 0 means note-off.
      if (d2 == 0)
        note_off(d1);
      else
        note_on(d1, d2 / 127.0f, c);
      break;
    case 0xA:
      aftertouch_ = d2 / 127.0f;
      break;
    case 0xB:
      control_change(c, d1, d2);
      break;
    case 0xD:
      if (c != 0)
        ctx_.channel_pressure[c] = d1 / 127.0f;
      else
        aftertouch_ = d1 / 127.0f;
      break;
    case 0xE: {
      // The centre 8192 gives 0; the ends give -1 and 8191 / 8192, just under 1.
      const float v = static_cast<float>(d2 * 128 + d1 - 8192) / 8192.0f;
      if (c != 0)
        ctx_.channel_bend[c] = v;
      else
        bend_ = v;
      break;
    }
    default:
      break;  // program change
  }
}

template <OrvoVoiceShape Voice>
void OrvoSynthT<Voice>::control_change(std::uint8_t channel, std::uint8_t controller, std::uint8_t value) {
  switch (controller) {
    case 1:
      wheel_ = value / 127.0f;
      break;
    case 64:
      if (value >= 64) {
        pedal_ = true;
        break;
      }
      // Only voices whose key has already gone up are released; keys still down keep sounding.
      if (pedal_) {
        for (Voice& v : voices_)
          if (v.state == OrvoVoiceState::held && sustained_[v.note & 0x7F]) v.release();
        sustained_.fill(false);
      }
      pedal_ = false;
      break;
    case 74:
      ctx_.channel_slide[channel] = value / 127.0f;
      break;
    case 120:
    case 123:
      release_all_held();
      pedal_ = false;
      sustained_.fill(false);
      stack_count_ = 0;
      held_keys_ = 0;
      break;
    default:
      break;
  }
}

template <OrvoVoiceShape Voice>
void OrvoSynthT<Voice>::release_all_held() {
  for (Voice& v : voices_)
    if (v.state == OrvoVoiceState::held) v.release();
}

// 0 is polyphonic, 1 is mono with every note retriggered, and anything else is mono with
// overlapping notes joined.
template <OrvoVoiceShape Voice>
std::uint64_t OrvoSynthT<Voice>::mode() const {
  return saturating_cast<std::uint64_t>(ctx_.values[orvo_row::mode]);
}

template <OrvoVoiceShape Voice>
void OrvoSynthT<Voice>::remove_from_stack(std::uint8_t note) {
  const auto end = std::remove_if(stack_.begin(), stack_.begin() + stack_count_,
                                  [note](const StackEntry& e) { return e.note == note; });
  stack_count_ = static_cast<std::size_t>(end - stack_.begin());
}

template <OrvoVoiceShape Voice>
void OrvoSynthT<Voice>::retrigger_lfos() {
  // The hm:: is needed because this member hides the free function of the same name.
  hm::retrigger_lfos(ctx_, lfos_, note_generator_);
}

// Stamps the note, then starts a voice or redirects the sounding one. held_keys_ is raised last,
// so the glide test sees only keys that were down before this one.
template <OrvoVoiceShape Voice>
void OrvoSynthT<Voice>::note_on(std::uint8_t note, float velocity, std::uint8_t channel) {
  if (channel != 0) ctx_.channel_pressure[channel] = 0.0f;
  idle_ = false;
  silence_counter_ = 0;
  ++note_counter_;
  const std::uint64_t m = mode();
  const bool glide_legato = ctx_.values[orvo_row::glide_legato] > 0.5f;
  // A glide time of 0.5 ms or less counts as off.
  const bool gliding = ctx_.smoothed[orvo_row::glide_ms] > 0.5f;
  note_generator_ = orvo_xorshift(note_generator_);
  const std::uint32_t seed = note_generator_;
  const float key = static_cast<float>(note);
  if (m != 0) {
    // A repeated key moves to the top instead of appearing twice, and a full stack drops its
    // oldest entry.
    remove_from_stack(note);
    if (stack_count_ == kOrvoNoteStack) {
      std::move(stack_.begin() + 1, stack_.end(), stack_.begin());
      --stack_count_;
    }
    stack_[stack_count_++] = {note, velocity};
    Voice& v0 = voices_[0];
    switch (static_cast<OrvoVoiceState>(v0.state)) {
      // With nothing sounding, a legato-only glide has no note to come from, so the voice starts
      // on the key itself.
      case OrvoVoiceState::free:
        retrigger_lfos();
        v0.start(ctx_, note, channel, velocity, gliding && !glide_legato ? last_note_ : key, note_counter_, seed);
        break;
      case OrvoVoiceState::held:
        if (m == 1) {
          retrigger_lfos();
          v0.legato(ctx_, note, velocity, true, note_counter_);
        } else {
          v0.legato(ctx_, note, velocity, false, note_counter_);
        }
        break;
      default:
        retrigger_lfos();
        v0.legato(ctx_, note, velocity, true, note_counter_);
        break;
    }
  } else {
    const float glide_from = gliding && (!glide_legato || held_keys_ > 0) ? last_note_ : key;
    retrigger_lfos();
    voices_[allocate_voice()].start(ctx_, note, channel, velocity, glide_from, note_counter_, seed);
  }
  // The key is down again, so lifting the pedal must not release it.
  sustained_[note] = false;
  last_note_ = key;
  ++held_keys_;
}

template <OrvoVoiceShape Voice>
void OrvoSynthT<Voice>::note_off(std::uint8_t note) {
  // Saturating keeps an unmatched note-off from wrapping the count below zero.
  held_keys_ = saturating_sub<std::uint64_t>(held_keys_, 1);
  const std::uint64_t m = mode();
  if (m != 0) {
    remove_from_stack(note);
    Voice& v0 = voices_[0];
    // Letting go of a key other than the sounding one only takes it off the stack.
    if (v0.note != note || v0.state != OrvoVoiceState::held) return;
    if (stack_count_ > 0) {
      // Falls back to the latest key still down: hold C, play E, let E go, and C sounds again.
      // This comes before the pedal is considered.
      const StackEntry top = stack_[stack_count_ - 1];
      ++note_counter_;
      v0.legato(ctx_, top.note, top.velocity, m == 1, note_counter_);
      last_note_ = static_cast<float>(top.note);
    } else if (pedal_) {
      sustained_[note] = true;
    } else {
      v0.release();
    }
    return;
  }
  if (pedal_) {
    sustained_[note] = true;
    return;
  }
  for (Voice& v : voices_)
    if (v.note == note && v.state == OrvoVoiceState::held) v.release();
}

// Makes room under the voice limit, then picks a slot. With a limit of 4 and four active voices,
// one is set to fading and the new note takes a free slot if there is one, so the stolen note can
// die away beside it.
template <OrvoVoiceShape Voice>
std::size_t OrvoSynthT<Voice>::allocate_voice() {
  std::uint64_t limit = std::min<std::uint64_t>(saturating_cast<std::uint64_t>(ctx_.values[orvo_row::voices]), 32);
  if (limit == 0) limit = 1;
  std::uint64_t active = 0;
  for (const Voice& v : voices_)
    active += v.state == OrvoVoiceState::held || v.state == OrvoVoiceState::releasing;
  if (active >= limit) {
    // The oldest releasing voice goes first; only when none is releasing, the oldest held one.
    std::optional<std::size_t> victim;
    for (OrvoVoiceState wanted : {OrvoVoiceState::releasing, OrvoVoiceState::held}) {
      for (std::size_t i = 0; i < voices_.size(); ++i)
        if (voices_[i].state == wanted && (!victim || voices_[i].stamp < voices_[*victim].stamp)) victim = i;
      if (victim) break;
    }
    if (victim) voices_[*victim].state = OrvoVoiceState::fading;
  }
  for (std::size_t i = 0; i < voices_.size(); ++i)
    if (voices_[i].state == OrvoVoiceState::free) return i;
  // With no slot free, the quietest fading voice is cut. A level of 0.8 at fade gain 0.25 counts
  // as 0.2 and goes before a level of 0.5 at full gain.
  const auto loudness = [](const Voice& v) { return v.amp_level() * v.fade_gain; };
  std::optional<std::size_t> quietest;
  for (std::size_t i = 0; i < voices_.size(); ++i)
    if (voices_[i].state == OrvoVoiceState::fading &&
        (!quietest || loudness(voices_[i]) < loudness(voices_[*quietest])))
      quietest = i;
  if (quietest) return *quietest;
  // Reached only when no voice is free or fading; the quietest one in any state then gives way.
  std::size_t best = 0;
  for (std::size_t i = 1; i < voices_.size(); ++i)
    if (loudness(voices_[i]) < loudness(voices_[best])) best = i;
  return best;
}

}  // namespace hm
