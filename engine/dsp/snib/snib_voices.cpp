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

enum Row : std::size_t {
  kLevelDb, kKeymap, kSplit, kSlice, kPitchLock, kRoot, kTranspose, kPlay, kAttackMs, kReleaseMs,
  kGlideMs, kMono, kStutter, kReverse, kVelocity, kFilter, kCutoff, kResonance, kWobble, kWobbleRate,
  kDrive, kCrush, kSquash, kComp, kDelay, kDelaySync, kDelayFeedback, kReverb, kReverbSize, kWidth,
};

constexpr double kWobbleBeats[6] = {4.0, 2.0, 1.0, 0.5, 0.25, 2.0 / 3.0};
constexpr double kOn = 0.001;
constexpr float kFadeStart = 0.999f;

int nearest(double v) { return round_to<int>(v); }

}  // namespace

// [audio-thread, no alloc]
void SnibDevice::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  if (!sample_) {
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
void SnibDevice::handle_event(const NoteEvent& e) {
  const std::uint8_t kind = e.status & 0xF0;
  if (kind == 0x90 && e.data2 > 0) {
    note_on(e.data1 & 0x7F, e.data2);
  } else if (kind == 0x80 || kind == 0x90) {
    note_off(e.data1 & 0x7F);
  } else if (kind == 0xB0 && (e.data1 == 120 || e.data1 == 123)) {
    for (SnibVoice& v : voices_) {
      if (v.state == VoiceState::free) continue;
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
  const float gain = static_cast<float>(
      (std::pow(velocity / 127.0, 1.5) * dynamic + (1.0 - dynamic)) * slice.gain);
  const double target_rate = std::exp2(target->offset / 12.0) * sample_->data.rate() / rate_;
  const double period = stutter_period();
  ++note_counter_;
  const bool back = (param(kReverse) > 0.5) != slice.rev;
  const double restart = back ? slice.end - 1.0 : slice.start;
  const bool glide = param(kGlideMs) > 0.5;

  if (param(kMono) > 0.5) {
    if (held_count_ < kVoices) held_keys_[held_count_++] = key;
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

  float p = static_cast<float>((((key % 7) / 6.0) * 0.7 + 0.3) * param(kWidth));
  if (key % 2 == 0) p = -p;
  p = std::clamp(p, -1.0f, 1.0f);
  const float angle = (p + 1.0f) * std::numbers::pi_v<float> / 4.0f;

  double start_rate = target_rate;
  if (glide) {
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
  const float release_factor = static_cast<float>(std::exp(-6.9 / std::max(param(kReleaseMs) * 0.001 * rate, 1.0)));
  const float fade_step = static_cast<float>(1.0 / (0.004 * rate));
  const double glide_ms = param(kGlideMs);
  const bool glide = glide_ms > 0.5;
  const double glide_factor = glide ? std::exp(-1.0 / (glide_ms * 0.001 * rate * 0.25)) : 0.0;
  const double period = stutter_period();
  const bool loop = nearest(param(kPlay)) == 2;
  const bool reverse = param(kReverse) > 0.5;
  const double edge_in = 0.0015 * rate, edge_out = 0.004 * rate, ramp = 0.004 * rate;
  const PcmBuffer& pcm = sample_->data;
  const bool two = pcm.channels() > 1;
  float* out_l = scratch_l_.data();
  float* out_r = scratch_r_.data();

  for (SnibVoice& v : voices_) {
    if (v.state == VoiceState::free) continue;
    const SliceEntry& s = slices_[std::min(v.slice, slice_count_ - 1)];
    const bool back = reverse != s.rev;
    const double restart = back ? s.end - 1.0 : s.start;
    const float pan_l = v.pan[0], pan_r = v.pan[1];
    float loudest = 0.0f;
    for (std::size_t i = from; i < to; ++i) {
      if (v.state == VoiceState::playing) {
        v.envelope = std::min(v.envelope + attack_step, 1.0f);
      } else {
        v.envelope *= release_factor;
        if (v.envelope < 0.0001f) {
          v.state = VoiceState::free;
          break;
        }
      }
      if (v.fade < 1.0f) {
        v.fade -= fade_step;
        if (v.fade <= 0.0f) {
          v.state = VoiceState::free;
          break;
        }
      }
      const double remaining = (back ? v.position - s.start : s.end - v.position) / v.rate;
      if (remaining <= 0.0) {
        if (loop && v.held) {
          v.position = restart;
          continue;
        }
        v.state = VoiceState::free;
        break;
      }
      const double from_restart = back ? (s.end - 1.0) - v.position : v.position - s.start;
      double edge = std::clamp(std::min(from_restart / v.rate / edge_in, remaining / edge_out), 0.0, 1.0);
      if (period > 0.0 && v.held) {
        v.stutter_countdown -= 1.0;
        if (v.stutter_countdown < ramp) edge *= std::max(v.stutter_countdown, 0.0) / ramp;
        if (v.stutter_countdown <= 0.0) {
          v.stutter_countdown += period;
          v.position = restart;
        }
      }
      const float g = std::min(v.fade, 1.0f) * v.envelope * static_cast<float>(edge) * v.gain;
      const float l = pcm.read_cubic(0, v.position);
      const float r = two ? pcm.read_cubic(1, v.position) : l;
      out_l[i] += g * l * pan_l;
      out_r[i] += g * r * pan_r;
      v.position += back ? -v.rate : v.rate;
      v.rate = glide ? v.target_rate + (v.rate - v.target_rate) * glide_factor : v.target_rate;
      loudest = std::max(loudest, g * std::max(std::abs(l), std::abs(r)));
    }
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
    const double octaves = (lfo - 0.5) * 5.0 * wobble;
    const double fc = std::clamp(cutoff * std::exp2(octaves), 30.0, top);
    const float g = static_cast<float>(std::tan(std::numbers::pi * fc / rate));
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
  const float drive = static_cast<float>(param(kDrive));
  if (drive > kOn) {
    const float pre = 1.0f + 14.0f * drive;
    for (std::size_t i = 0; i < n; ++i) {
      scratch_l_[i] = std::tanh(scratch_l_[i] * pre) * drive_makeup_;
      scratch_r_[i] = std::tanh(scratch_r_[i] * pre) * drive_makeup_;
    }
  }
  const float crush = static_cast<float>(param(kCrush));
  if (crush > kOn) {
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
    return a > 0.8f ? std::copysign(0.8f + 0.2f * std::tanh((a - 0.8f) / 0.2f), y) : y;
  };
  float peak = block_peak_;
  for (std::size_t i = 0; i < n; ++i) {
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
