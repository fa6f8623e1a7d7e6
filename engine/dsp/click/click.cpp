/*
 * Mixes a metronome into the buffers. While the transport plays, process asks next_click for the
 * first grid tick at or after the block's start, walks the samples, and on the tick's own sample
 * calls start, which fills one of two voices, then asks for the following tick. next_sample
 * renders both voices. A voice keeps the pitch, level and sound it was started with, so new
 * parameters shape only later clicks.
 */
#include "engine/dsp/click/click.h"

#include <algorithm>
#include <cmath>

#include "engine/util/numerics.h"

namespace hm {

namespace {

struct SoundRow {
  float accented_bar_hz, beat_hz, subdivision_hz;
  float seconds;
};
// Indexed by ClickSound, so the rows must keep the order of the enum; apply_params clamps the
// index to 0..3.
constexpr std::array<SoundRow, 4> kSounds{{
    {1600, 1000, 1250, 0.03f},  // Beep
    {2350, 1800, 1500, 0.06f},  // Wood
    {4200, 3200, 2600, 0.02f},  // Tick
    {760, 560, 480, 0.25f},     // Bell
}};
constexpr float kSubdivisionGain = 0.39810717f;  // -8 dB

// sin(2 pi frac(f t)), the phase reduced in double so long clicks stay in tune.
float sine(double f, double t) {
  const double ft = f * t;
  return std::sin(6.2831855f * static_cast<float>(ft - std::trunc(ft)));
}

std::uint64_t sample_at(double seconds, double sr) {
  // Rounds up to the first sample not before the time. The slack of 1e-6 sample keeps a product
  // such as 24000.0000001 at 24000 instead of 24001; negative times give 0.
  return saturating_cast<std::uint64_t>(std::max(std::ceil(seconds * sr - 1e-6), 0.0));
}

}  // namespace

ClickDevice::ClickDevice() : taps_(std::make_shared<TapSet>(std::vector<Tap>{})) {}

void ClickDevice::prepare(float sample_rate, std::size_t) { sample_rate_ = std::max(sample_rate, 1.0f); }

void ClickDevice::apply_params(const ParamMap& params) {
  sound_ = static_cast<ClickSound>(std::clamp(round_to<int>(param_or(params, "sound", 0)), 0, 3));
  accent_ = param_or(params, "accent", 1) >= 0.5;
  accent_db_ = static_cast<float>(std::clamp(param_or(params, "accent_db", 6), 0.0, 12.0));
  subdivision_ = static_cast<std::uint32_t>(std::clamp(round_to<int>(param_or(params, "subdivision", 1)), 1, 4));
  level_gain_ = static_cast<float>(db_to_gain(std::clamp(param_or(params, "level_db", -6), -36.0, 6.0)));
}

std::optional<GridTick> ClickDevice::next_click(std::uint64_t from, const ProcessContext& ctx) const {
  const double sr = sample_rate_;
  if (ctx.tempo_map) {
    double t = static_cast<double>(from) / sr;
    // Rounding can place a tick just before `from`; each further try then asks from one
    // microsecond past the tick just found. Four misses in a row give no click.
    for (int ask = 0; ask < 4; ++ask) {
      const auto [kind, seconds] = ctx.tempo_map->next_tick(t, subdivision_);
      const std::uint64_t pos = sample_at(seconds, sr);
      if (pos >= from) return GridTick{pos, kind};
      t = seconds + 1e-6;
    }
    return std::nullopt;
  }
  const double numerator = std::max<std::uint32_t>(ctx.time_signature.numerator, 1);
  const double denominator = std::max<std::uint32_t>(ctx.time_signature.denominator, 1);
  // Seconds per grid step: the tempo counts quarter notes, and 4 / denominator turns them into the
  // meter's beat. At 120 BPM in 6/8 with subdivision 1 this is 0.5 * 4 / 8 = 0.25 s, or 12000
  // samples at 48 kHz.
  const double step = 60.0 / std::max(ctx.tempo, 1.0) * 4.0 / denominator / subdivision_;
  const auto per_bar = static_cast<std::uint64_t>(numerator) * subdivision_;
  // Index of the first step at or after `from`. The 1e-7 keeps a `from` lying on a step from
  // moving to the next: with steps of 12000 samples, 12000 gives m = 1 and 12001 gives m = 2.
  auto m = saturating_cast<std::uint64_t>(std::max(std::ceil(static_cast<double>(from) / sr / step - 1e-7), 0.0));
  for (int candidate = 0; candidate < 4; ++candidate) {
    const std::uint64_t pos = sample_at(static_cast<double>(m) * step, sr);
    if (pos >= from) {
      // The bar test comes first because a bar start is also a multiple of the subdivision. In 4/4
      // with subdivision 2, per_bar is 8: m = 8 is a bar, 10 a beat, 11 a subdivision.
      const TickKind kind = m % per_bar == 0        ? TickKind::Bar
                            : m % subdivision_ == 0 ? TickKind::Beat
                                                    : TickKind::Subdivision;
      return GridTick{pos, kind};
    }
    m = saturating_cast<std::uint64_t>(std::ceil((static_cast<double>(m) * step + 1e-6) / step - 1e-7));
  }
  return std::nullopt;
}

void ClickDevice::start(const GridTick& tick) {
  // The voices take turns, so one click can ring on under the next; a third replaces the older one
  // even if it still sounds.
  ClickVoice& v = voices_[next_voice_];
  const SoundRow& row = kSounds[static_cast<std::size_t>(sound_)];
  const bool accented = tick.kind == TickKind::Bar && accent_;
  v.length = v.remaining = saturating_cast<std::uint32_t>(row.seconds * sample_rate_);
  v.count = 0;
  if (accented) {
    v.amplitude = level_gain_ * db_to_gain(accent_db_);
    v.frequency = row.accented_bar_hz;
  } else if (tick.kind == TickKind::Subdivision) {
    v.amplitude = level_gain_ * kSubdivisionGain;
    v.frequency = row.subdivision_hz;
  } else {
    // A bar start with the accent off also lands here and sounds like a plain beat.
    v.amplitude = level_gain_;
    v.frequency = row.beat_hz;
  }
  v.rng = 0x2545F491;
  v.sound = sound_;
  next_voice_ ^= 1;
  taps_->set_value(0, static_cast<float>(tick.kind));
  taps_->set_value(1, v.amplitude);
}

float ClickDevice::next_sample(ClickVoice& v) const {
  if (v.remaining == 0) return 0.0f;
  const float sr = sample_rate_;
  const float t = static_cast<float>(v.count) / sr;
  const double td = t;
  const float f = v.frequency;
  float value = 0.0f;
  switch (v.sound) {
    case ClickSound::Beep: {
      const float left = static_cast<float>(v.remaining) / static_cast<float>(v.length);
      value = sine(f, td) * left * left;  // ends without a step
      break;
    }
    case ClickSound::Wood:
      value = (sine(f, td) + 0.55f * sine(1.58f * f, td)) * std::exp(-t / 0.009f) * 0.8f;
      break;
    case ClickSound::Tick: {
      v.rng = v.rng * 1664525u + 1013904223u;
      const float burst =
          t < 0.0015f ? 0.6f * (static_cast<float>(v.rng >> 9) * 0x1.0p-23f * 2.0f - 1.0f) * (1.0f - t / 0.0015f)
                      : 0.0f;
      value = std::exp(-t / 0.0025f) * sine(f, td) + burst;
      break;
    }
    default:
      value = std::tanh((0.8f * sine(1.504f * f, td) + sine(f, td)) * 1.6f) * std::exp(-t / 0.055f) * 0.75f;
      break;
  }
  // Linear fade over the last 0.5 ms, 24 samples at 48 kHz, so a decay that has not reached zero
  // does not end in a step.
  const float fade = std::min(1.0f, static_cast<float>(v.remaining) / (sr * 0.0005f));
  ++v.count;
  --v.remaining;
  return value * v.amplitude * fade;
}

void ClickDevice::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  const std::size_t n = std::min(left.size(), right.size());
  // A stopped transport starts nothing; sounding clicks still ring out.
  std::optional<GridTick> next = ctx.playing ? next_click(ctx.position, ctx) : std::nullopt;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t here = ctx.position + i;
    // Starting before the voices are rendered puts the click's first sample exactly on the tick;
    // searching from here + 1 keeps the same tick from being found again.
    if (next && here == next->position) {
      start(*next);
      next = next_click(here + 1, ctx);
    }
    const float s = next_sample(voices_[0]) + next_sample(voices_[1]);
    left[i] += s;
    right[i] += s;
  }
}

void ClickDevice::reset() { voices_.fill(ClickVoice{}); }

}  // namespace hm
