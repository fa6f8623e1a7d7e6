// The audio path of the Snib device: notes to voices, voices to the scratch buffers, then the
// filter, drive, crush, inner effects and the output stage.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/dsp/snib/snib.h"
#include "engine/dsp/tap/tap.h"
#include "engine/tempo/tempo_map.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

// Indexes into params_, in the row order of kSnibParams in snib_rows.cpp. The two lists must
// change together, or param() reads a neighbouring setting.
enum Row : std::size_t {
  kLevelDb, kKeymap, kSplit, kSlice, kPitchLock, kRoot, kTranspose, kPlay, kAttackMs, kReleaseMs,
  kGlideMs, kMono, kStutter, kReverse, kVelocity, kFilter, kCutoff, kResonance, kWobble, kWobbleRate,
  kDrive, kCrush, kSquash, kComp, kDelay, kDelaySync, kDelayFeedback, kReverb, kReverbSize, kWidth,
};

// Beats per wobble cycle, indexed by wobble_rate: 1/8 is half a beat, and a quarter triplet is 2/3
// of a beat, three to a half note.
constexpr double kWobbleBeats[6] = {4.0, 2.0, 1.0, 0.5, 0.25, 2.0 / 3.0};
constexpr double kOn = 0.001;
// A fade of 1 means no fade is running. A value just below 1 makes render ramp the voice out over
// about 4 ms and then free it, which avoids a click. Callers take the minimum with the current
// value, so a fade already under way isn't restarted.
constexpr float kFadeStart = 0.999f;

int nearest(double v) { return round_to<int>(v); }

}  // namespace

// [audio-thread, no alloc]
void SnibDevice::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  if (!sample_) {
    // The slot is polled only while there is no recording. The slices get the recording's rate
    // before sample_ is set, because sample_ is what lets render run and read them.
    if (SampleRef* taken = slot_->take()) {
      taken_.reset(taken);
      resolve_slices((*taken)->data.rate());
      sample_ = taken->get();
    }
  }
  tempo_ = std::isfinite(ctx.tempo) && ctx.tempo > 0.0 ? ctx.tempo : 120.0;
  taps_->set_value(0, sample_ ? 1.0f : 0.0f);
  taps_->set_value(1, static_cast<float>(selected_));

  const std::size_t frames = std::min(left.size(), right.size());
  const std::span<const NoteEvent> events = ctx.events;
  std::size_t next_event = 0;
  ProcessContext inner_ctx;
  inner_ctx.tempo = tempo_;
  inner_ctx.time_signature = ctx.time_signature;
  inner_ctx.tempo_map = ctx.tempo_map;
  inner_ctx.sample_rate = ctx.sample_rate;
  inner_ctx.playing = ctx.playing;

  for (std::size_t chunk = 0; chunk < frames; chunk += kChunk) {
    const std::size_t end = std::min(frames, chunk + kChunk);
    const std::size_t n = end - chunk;
    // The chunk is rendered in stretches that break at events, so a note starts on its own frame.
    // With 512 frames and one event at offset 100, render covers 0 to 99, the event is handled,
    // then 100 to 511 follow. Events are taken in list order, so they need to arrive sorted by
    // offset.
    for (std::size_t at = chunk; at < end;) {
      // Events past the block's end act at its last frame.
      while (next_event < events.size() &&
             std::min<std::size_t>(events[next_event].offset, frames - 1) <= at)
        handle_event(events[next_event++]);
      std::size_t until = end;
      if (next_event < events.size())
        until = std::clamp<std::size_t>(std::min<std::size_t>(events[next_event].offset, frames - 1), at + 1, end);
      std::fill(scratch_l_.begin() + (at - chunk), scratch_l_.begin() + (until - chunk), 0.0f);
      std::fill(scratch_r_.begin() + (at - chunk), scratch_r_.begin() + (until - chunk), 0.0f);
      if (sample_) render(at - chunk, until - chunk);
      at = until;
    }
    const std::uint64_t position = ctx.position + chunk;
    if (nearest(param(kFilter)) != 0) run_filter(n, position, ctx);
    run_drive_crush(n);
    inner_ctx.position = position;
    const double amounts[kInner] = {param(kSquash), param(kComp), param(kDelay), param(kReverb)};
    for (std::size_t i = 0; i < kInner; ++i)
      if (amounts[i] > kOn)
        inner_[i]->process(std::span(scratch_l_.data(), n), std::span(scratch_r_.data(), n), inner_ctx);
    run_output(left.data() + chunk, right.data() + chunk, n);
  }
  // Events of an empty block still count.
  for (; next_event < events.size(); ++next_event) handle_event(events[next_event]);

  std::size_t busy = 0;
  const SnibVoice* newest = nullptr;
  for (const SnibVoice& v : voices_) {
    if (v.state == VoiceState::free) continue;
    ++busy;
    if (!newest || v.sequence >= newest->sequence) newest = &v;
  }
  taps_->set_value(2, static_cast<float>(busy));
  taps_->set_value(3, std::max(taps_->value(3), block_peak_));
  block_peak_ = 0.0f;
  const float playhead = newest && sample_ && sample_->data.rate() > 0.0f
                             ? static_cast<float>(newest->position / sample_->data.rate())
                             : -1.0f;
  taps_->set_value(5, playhead);
}

// [audio-thread, no alloc]
void SnibDevice::handle_event(const NoteEvent& raw) {
  const NoteEvent e = seven_bit_data(raw);
  const std::uint8_t kind = e.status & 0xF0;
  if (kind == 0x90 && e.data2 > 0) {
    note_on(e.data1, e.data2);
  } else if (kind == 0x80 || kind == 0x90) {
    note_off(e.data1);
  } else if (kind == 0xB0 && (e.data1 == 120 || e.data1 == 123)) {
    for (SnibVoice& v : voices_) {
      if (v.state == VoiceState::free) continue;
      // Controller 120, all sound off, fades the voices out in about 4 ms. Controller 123, all
      // notes off, sends them through the normal release, one-shots included.
      if (e.data1 == 120) {
        v.fade = std::min(v.fade, kFadeStart);
      } else {
        v.state = VoiceState::released;
        v.held = false;
      }
    }
    held_count_ = 0;
  }
}

// [audio-thread, no alloc]
void SnibDevice::note_on(std::uint8_t key, std::uint8_t velocity) {
  const std::optional<KeyTarget> target = map_key(key);
  if (!target) return;
  if (nearest(param(kKeymap)) == 0 && target->kind == KeyTarget::pad) selected_ = target->slice;
  const SliceEntry& slice = slices_[target->slice];
  const double dynamic = param(kVelocity);
  // Velocity follows a 1.5 power curve blended with full level. At velocity 100 and the default
  // 0.6, (100/127)^1.5 is 0.70, and 0.70 x 0.6 + 0.4 gives 0.82, which then scales the slice's own
  // gain.
  const float gain = static_cast<float>(
      (std::pow(velocity / 127.0, 1.5) * dynamic + (1.0 - dynamic)) * slice.gain);
  // Recording frames advanced per output frame: the pitch ratio times the ratio of sample rates.
  // An octave up on a 44.1 kHz recording at 48 kHz gives 2 x 0.91875 = 1.8375.
  const double target_rate = std::exp2(target->offset / 12.0) * sample_->data.rate() / rate_;
  const double period = stutter_period();
  ++note_counter_;
  // The two reverse switches cancel out: a slice reversed on its own plays forwards when the
  // reverse parameter is on. Backward playback starts on the slice's last frame, end - 1.
  const bool back = (param(kReverse) > 0.5) != slice.rev;
  const double restart = back ? slice.end - 1.0 : slice.start;
  const bool glide = param(kGlideMs) > 0.5;

  if (param(kMono) > 0.5) {
    if (held_count_ < kVoices) held_keys_[held_count_++] = key;
    // Legato: the playing voice takes over the new key, rate and gain while its envelope carries
    // on. The position moves only for a different slice or a pad, so melody keys on the same cut
    // continue it. A fading voice is passed over, since it is about to be freed. With no voice to
    // reuse, control falls through to normal allocation.
    for (SnibVoice& v : voices_) {
      if (v.state != VoiceState::playing || v.fade < 1.0f) continue;
      v.key = key;
      v.target_rate = target_rate;
      if (!glide) v.rate = target_rate;
      v.held = true;
      v.kind = target->kind;
      v.gain = gain;
      v.sequence = note_counter_;
      if (target->slice != v.slice || target->kind == KeyTarget::pad) {
        v.slice = target->slice;
        v.position = restart;
        v.stutter_countdown = period;
      }
      taps_->set_value(4, static_cast<float>(target->slice));
      return;
    }
  } else {
    for (SnibVoice& v : voices_)
      if (v.state != VoiceState::free && v.key == key) v.fade = std::min(v.fade, kFadeStart);
  }

  SnibVoice* voice = nullptr;
  for (SnibVoice& v : voices_)
    if (v.state == VoiceState::free) {
      voice = &v;
      break;
    }
  if (!voice) {
    // With no voice free, one is taken over: the oldest released voice if there is one, otherwise
    // the oldest playing. A lower sequence means an older note.
    for (SnibVoice& v : voices_) {
      if (!voice) {
        voice = &v;
        continue;
      }
      const bool v_released = v.state == VoiceState::released;
      const bool best_released = voice->state == VoiceState::released;
      if (v_released != best_released) {
        if (v_released) voice = &v;
      } else if (v.sequence < voice->sequence) {
        voice = &v;
      }
    }
  }

  // For a given width, pan depends on the key alone, so a key keeps its place; even keys go left,
  // odd ones right. Key 36 at width 0.3: 36 % 7 is 1, giving (0.117 + 0.3) x 0.3 = 0.125, so p is
  // -0.125 and the gains are about 1.09 left and 0.90 right. The sqrt2 factor below makes a
  // centred voice 1 on both sides.
  float p = static_cast<float>((((key % 7) / 6.0) * 0.7 + 0.3) * param(kWidth));
  if (key % 2 == 0) p = -p;
  p = std::clamp(p, -1.0f, 1.0f);
  const float angle = (p + 1.0f) * std::numbers::pi_v<float> / 4.0f;

  double start_rate = target_rate;
  if (glide) {
    // The glide starts from the rate of the newest sounding voice. It is read before the chosen
    // voice is overwritten, because a voice being taken over can itself be the newest.
    const SnibVoice* newest = nullptr;
    for (const SnibVoice& v : voices_)
      if (v.state != VoiceState::free && (!newest || v.sequence >= newest->sequence)) newest = &v;
    if (newest) start_rate = newest->rate;
  }

  SnibVoice& v = *voice;
  v.slice = target->slice;
  v.position = restart;
  v.rate = start_rate;
  v.target_rate = target_rate;
  v.pan[0] = std::cos(angle) * std::numbers::sqrt2_v<float>;
  v.pan[1] = std::sin(angle) * std::numbers::sqrt2_v<float>;
  v.sequence = note_counter_;
  v.stutter_countdown = period;
  v.envelope = 0.0f;
  v.gain = gain;
  v.fade = 1.0f;
  v.key = key;
  v.state = VoiceState::playing;
  v.held = true;
  v.kind = target->kind;
  taps_->set_value(4, static_cast<float>(target->slice));
}

// [audio-thread, no alloc]
void SnibDevice::note_off(std::uint8_t key) {
  if (param(kMono) > 0.5 && held_count_ > 0) {
    for (std::size_t i = 0; i < held_count_; ++i)
      if (held_keys_[i] == key) {
        std::copy(held_keys_.begin() + i + 1, held_keys_.begin() + held_count_, held_keys_.begin() + i);
        --held_count_;
        break;
      }
    // If the released key was the sounding one, the voice returns to the last key still held: hold
    // 60, press 64, let go of 64, and it plays 60 again with position and envelope carried on. If
    // another key was sounding, no voice matches and the note-off only shortens the list.
    if (held_count_ > 0) {
      const std::uint8_t remaining = held_keys_[held_count_ - 1];
      if (const std::optional<KeyTarget> target = map_key(remaining)) {
        for (SnibVoice& v : voices_) {
          if (v.state != VoiceState::playing || v.key != key) continue;
          v.key = remaining;
          v.target_rate = std::exp2(target->offset / 12.0) * sample_->data.rate() / rate_;
          if (param(kGlideMs) <= 0.5) v.rate = v.target_rate;
          v.slice = target->slice;
          return;
        }
      }
    }
  }
  const bool oneshot = nearest(param(kPlay)) == 1;
  for (SnibVoice& v : voices_) {
    if (v.state != VoiceState::playing || v.key != key) continue;
    v.held = false;
    if (!oneshot) v.state = VoiceState::released;
  }
}

// [audio-thread, no alloc] voices into the scratch buffers, frames [from, to) of the chunk
void SnibDevice::render(std::size_t from, std::size_t to) {
  const double rate = rate_;
  const float attack_step = static_cast<float>(1.0 / std::max(param(kAttackMs) * 0.001 * rate, 1.0));
  // After release_ms the envelope has fallen by e^-6.9, about 0.001 or -60 dB. The voice is freed
  // below 0.0001, which from full level takes about 1.33 release times, or 80 ms at the default
  // 60.
  const float release_factor = static_cast<float>(std::exp(-6.9 / std::max(param(kReleaseMs) * 0.001 * rate, 1.0)));
  const float fade_step = static_cast<float>(1.0 / (0.004 * rate));
  const double glide_ms = param(kGlideMs);
  const bool glide = glide_ms > 0.5;
  // The time constant is a quarter of glide_ms, so after the full time e^-4, about 2 %, of the
  // rate difference is left.
  const double glide_factor = glide ? std::exp(-1.0 / (glide_ms * 0.001 * rate * 0.25)) : 0.0;
  const double period = stutter_period();
  const bool loop = nearest(param(kPlay)) == 2;
  const bool reverse = param(kReverse) > 0.5;
  const double ramp = 0.004 * rate, per_ramp = 1.0 / ramp;
  const double per_edge_in = 1.0 / (0.0015 * rate), per_edge_out = 1.0 / (0.004 * rate);
  const PcmBuffer& pcm = sample_->data;
  const bool two = pcm.channels() > 1;
  float* out_l = scratch_l_.data();
  float* out_r = scratch_r_.data();
  constexpr std::size_t kReadRun = 256;
  double at[kReadRun];
  float read_l[kReadRun], read_r[kReadRun];

  for (SnibVoice& v : voices_) {
    if (v.state == VoiceState::free) continue;
    const SliceEntry& s = slices_[std::min(v.slice, slice_count_ - 1)];
    const bool back = reverse != s.rev;
    const double restart = back ? s.end - 1.0 : s.start;
    const float pan_l = v.pan[0], pan_r = v.pan[1];
    const double s_start = s.start, s_end = s.end;
    // The voice's state in locals: the output stores are floats and would otherwise force
    // every float field to be read again after each one.
    double position = v.position, vrate = v.rate, countdown = v.stutter_countdown;
    const double target = v.target_rate;
    float envelope = v.envelope, fade = v.fade;
    const float gain = v.gain;
    const bool playing = v.state == VoiceState::playing, held = v.held;
    bool ended = false;
    double per_rate = 1.0 / vrate;  // changes only while gliding
    float loudest = 0.0f;
    const double edge_out_samples = 0.004 * rate;
    const bool steady_kind = playing && !(period > 0.0 && held);
    for (std::size_t i = from; i < to; ++i) {
      // The steady middle of a cut (attack done, no fade, stutter or glide, both edges far):
      // every gain is 1 but the voice's, so the run needs no per-sample bookkeeping.
      if (steady_kind && envelope >= 1.0f && fade >= 1.0f && vrate == target) {
        const double ahead = (back ? position - s_start : s_end - position) * per_rate;
        const double behind = (back ? (s_end - 1.0) - position : position - s_start) * per_rate;
        // The run stops short of the end ramp: 10000 output frames ahead at 48 kHz, minus 192 for
        // the 4 ms ramp, minus 1, leaves 9807. The rest of the cut goes through the per-sample
        // path, which applies the ramp.
        const double room = std::floor(ahead - edge_out_samples) - 1.0;
        if (behind * per_edge_in >= 1.0 && room >= 1.0) {
          const std::size_t run = std::min(to - i, static_cast<std::size_t>(room));
          const double step = back ? -vrate : vrate;
          const float gl = gain * pan_l, gr = gain * pan_r;
          float peak = 0.0f;
          // The positions of a stretch first, its frames read at once, then mixed.
          for (std::size_t done = 0; done < run;) {
            const std::size_t m = std::min(kReadRun, run - done);
            for (std::size_t k = 0; k < m; ++k, position += step) at[k] = position;
            pcm.read_cubic_block_pair(at, m, read_l, read_r);
            for (std::size_t k = 0; k < m; ++k) {
              out_l[i + k] += gl * read_l[k];
              out_r[i + k] += gr * read_r[k];
            }
            for (std::size_t k = 0; k < m; ++k) peak = std::max(peak, std::max(std::abs(read_l[k]), std::abs(read_r[k])));
            i += m;
            done += m;
          }
          loudest = std::max(loudest, gain * peak);
          if (i == to) break;
        }
      }
      if (playing) {
        envelope = std::min(envelope + attack_step, 1.0f);
      } else {
        envelope *= release_factor;
        if (envelope < 0.0001f) {
          ended = true;
          break;
        }
      }
      if (fade < 1.0f) {
        fade -= fade_step;
        if (fade <= 0.0f) {
          ended = true;
          break;
        }
      }
      const double remaining = (back ? position - s_start : s_end - position) * per_rate;
      if (remaining <= 0.0) {
        if (loop && held) {
          // Looping spends this frame on the jump and adds nothing to the output. The end ramp has
          // already brought the level down and the next frame begins the 1.5 ms ramp up from zero,
          // so the seam doesn't click.
          position = restart;
          continue;
        }
        ended = true;
        break;
      }
      const double from_restart = back ? (s_end - 1.0) - position : position - s_start;
      double edge = std::clamp(std::min(from_restart * per_rate * per_edge_in, remaining * per_edge_out), 0.0, 1.0);
      if (period > 0.0 && held) {
        countdown -= 1.0;
        // Each repeat fades over the last 4 ms of its period. Once countdown reaches zero edge is
        // zero too, so the jump back to restart falls on a silent frame.
        if (countdown < ramp) edge *= std::max(countdown, 0.0) * per_ramp;
        if (countdown <= 0.0) {
          countdown += period;
          position = restart;
        }
      }
      const float g = std::min(fade, 1.0f) * envelope * static_cast<float>(edge) * gain;
      float l, r;
      if (two) pcm.read_cubic_pair(position, l, r);
      else l = r = pcm.read_cubic(0, position);
      out_l[i] += g * l * pan_l;
      out_r[i] += g * r * pan_r;
      position += back ? -vrate : vrate;
      if (glide) {
        vrate = target + (vrate - target) * glide_factor;
        per_rate = 1.0 / vrate;
      } else if (vrate != target) {
        vrate = target;
        per_rate = 1.0 / vrate;
      }
      loudest = std::max(loudest, g * std::max(std::abs(l), std::abs(r)));
    }
    v.position = position;
    v.rate = vrate;
    v.stutter_countdown = countdown;
    v.envelope = envelope;
    v.fade = fade;
    if (ended) v.state = VoiceState::free;
    if (v.slice < 40) {
      const std::size_t tap = 8 + v.slice;
      if (loudest > taps_->value(tap)) taps_->set_value(tap, loudest);
    }
  }
}

// [audio-thread, no alloc]
void SnibDevice::run_filter(std::size_t n, std::uint64_t position, const ProcessContext& ctx) {
  const double cycle = kWobbleBeats[std::clamp(nearest(param(kWobbleRate)), 0, 5)];
  const double rate = rate_;
  // While the transport runs, the phase comes from the song position, so the wobble falls the same
  // way at the same place in the song. When stopped, it carries on from where it was.
  if (ctx.playing) {
    const double seconds = static_cast<double>(position) / rate;
    const double beats = ctx.tempo_map ? ctx.tempo_map->seconds_to_beats(seconds) : seconds * tempo_ / 60.0;
    const double phase = beats / cycle;
    wobble_phase_ = std::isfinite(phase) ? phase - std::floor(phase) : 0.0;
  }
  const double step = tempo_ / 60.0 / rate / cycle;
  const double wobble = param(kWobble);
  const double cutoff = param(kCutoff);
  const float k = static_cast<float>(2.0 - 1.9 * param(kResonance));
  const int mode = nearest(param(kFilter));
  const double top = 0.45 * rate;
  float* ch[2] = {scratch_l_.data(), scratch_r_.data()};
  for (std::size_t i = 0; i < n; ++i) {
    const double lfo = wobble > 0.0 ? 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * wobble_phase_) : 0.0;
    wobble_phase_ += step;
    wobble_phase_ -= std::floor(wobble_phase_);
    // At wobble 1 the swing is 2.5 octaves either side of the cutoff: 1000 Hz moves between about
    // 177 and 5657 Hz. The clamp below keeps the result under half the sample rate, where tan has
    // its pole.
    const double octaves = (lfo - 0.5) * 5.0 * wobble;
    const double fc = std::clamp(cutoff * std::exp2(octaves), 30.0, top);
    const float g = static_cast<float>(std::tan(std::numbers::pi * fc / rate));
    // A state-variable filter in trapezoidal form. Its states s1_ and s2_ persist between chunks,
    // so the output is continuous across their boundaries. k is the damping, falling from 2 to 0.1
    // as resonance rises, and the low, high and band outputs all come from the same two states.
    const float a1 = 1.0f / (1.0f + g * (g + k)), a2 = g * a1, a3 = g * a2;
    for (int c = 0; c < 2; ++c) {
      const float x = ch[c][i];
      const float d = x - s2_[c];
      const float band = a1 * s1_[c] + a2 * d;
      const float low = s2_[c] + a2 * s1_[c] + a3 * d;
      s1_[c] = 2.0f * band - s1_[c];
      s2_[c] = 2.0f * low - s2_[c];
      ch[c][i] = mode == 1 ? low : mode == 2 ? x - k * band - low : k * band;
    }
  }
}

// [audio-thread, no alloc]
void SnibDevice::run_drive_crush(std::size_t n) {
  // The stages switch on the parameter's own value: 0.001 as a float is already above 0.001.
  if (param(kDrive) > kOn) {
    const float drive = static_cast<float>(param(kDrive));
    const float pre = 1.0f + 14.0f * drive;
    for (std::size_t i = 0; i < n; ++i) {
      scratch_l_[i] = std::tanh(scratch_l_[i] * pre) * drive_makeup_;
      scratch_r_[i] = std::tanh(scratch_r_[i] * pre) * drive_makeup_;
    }
  }
  if (param(kCrush) > kOn) {
    const float crush = static_cast<float>(param(kCrush));
    // Hold length in frames and quantiser steps per unit of level. Crush 0.3 gives 3.16 frames and
    // 2^11.4, about 2700 steps; crush 1 gives 25 frames and 8 steps.
    const float hold = 1.0f + 24.0f * crush * crush;
    const float q = std::exp2(15.0f - 12.0f * crush);
    for (std::size_t i = 0; i < n; ++i) {
      crush_counter_ += 1.0f;
      if (crush_counter_ >= hold) {
        crush_counter_ -= hold;
        crush_held_[0] = std::round(scratch_l_[i] * q) / q;
        crush_held_[1] = std::round(scratch_r_[i] * q) / q;
      }
      scratch_l_[i] = crush_held_[0];
      scratch_r_[i] = crush_held_[1];
    }
  }
}

// [audio-thread, no alloc]
void SnibDevice::run_output(float* left, float* right, std::size_t n) {
  auto limit = [](float y) {
    const float a = std::abs(y);
    // Linear up to 0.8, then a tanh that joins with the same slope and approaches 1: an input of
    // 1.0 gives 0.8 + 0.2 x tanh(1) = 0.952.
    return a > 0.8f ? std::copysign(0.8f + 0.2f * std::tanh((a - 0.8f) / 0.2f), y) : y;
  };
  float peak = block_peak_;
  for (std::size_t i = 0; i < n; ++i) {
    // Each frame covers 0.2 % of the remaining distance, a time constant near 500 frames, so a
    // level change glides instead of stepping.
    gain_smoothed_ += (gain_target_ - gain_smoothed_) * 0.002f;
    const float l = limit(scratch_l_[i] * gain_smoothed_);
    const float r = limit(scratch_r_[i] * gain_smoothed_);
    left[i] = l;
    right[i] = r;
    peak = nan_max(peak, std::max(std::abs(l), std::abs(r)));
  }
  block_peak_ = peak;
}

}  // namespace hm
