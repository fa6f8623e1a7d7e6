#pragma once
// The parts of the Calmyr voice, each a plain record the device holds: band-limited
// oscillators, looping envelopes, LFOs, drift, glides, the half-band decimators and the delay
// that follows the voice. The render itself is a member of the device (calmyr_synth.h).
#include <array>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace hm {

// The rational saturator of the voice and its effects: odd, 1 at 3, flat beyond.
inline float soft_clip(float x) {
  if (std::fabs(x) > 4.97f) return x > 0.0f ? 1.0f : -1.0f;
  const float x2 = x * x;
  const float y = x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
  return y < -1.0f ? -1.0f : (y > 1.0f ? 1.0f : y);
}

// Above -3 dBFS the output eases into full scale instead of clipping.
inline float output_knee(float y) {
  const float m = std::fabs(y);
  if (m <= 0.708f) return y;
  const float k = 0.708f + 0.292f * soft_clip((m - 0.708f) / 0.292f);
  return y < 0.0f ? -k : k;
}

// 32-bit xorshift (13, 17, 5): one step of the state, and its word as a value uniform in -1..1.
inline std::uint32_t xorshift_step(std::uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}
inline float xorshift_unit(std::uint32_t x) {
  return static_cast<float>(static_cast<double>(x) * (1.0 / 4294967296.0) * 2.0 - 1.0);
}
inline float xorshift_value(std::uint32_t& x) { return xorshift_unit(xorshift_step(x)); }

struct WaveMix {
  float triangle = 0.0f, saw = 0.0f, pulse = 0.0f, width = 0.5f;
};

struct BlepOscillator {
  bool sync_pending = false;
  float sync_step = 0.0f;
  float sync_fraction = 0.0f;
  float phase = 0.0f;
};

// Four oversampled ticks side by side: the render works out one output sample's ticks together,
// lane by lane with the same arithmetic as one tick at a time.
using Lanes = float __attribute__((vector_size(16)));
using LaneMask = std::int32_t __attribute__((vector_size(16)));

using LaneWords = std::uint32_t __attribute__((vector_size(16)));
using LaneDoubles = double __attribute__((vector_size(32)));

inline Lanes splat(float v) { return Lanes{v, v, v, v}; }

// xorshift_unit in every lane. A word becomes its double exactly by way of the signed
// conversion of the word less 2^31 and adding 2^31 back, as there is no unsigned one.
inline Lanes xorshift_units(LaneWords x) {
  const LaneMask centred = reinterpret_cast<LaneMask>(x ^ 0x80000000u);
  const LaneDoubles d = __builtin_convertvector(centred, LaneDoubles) + 2147483648.0;
  return __builtin_convertvector(d * (1.0 / 4294967296.0) * 2.0 - 1.0, Lanes);
}

// The saturator in every lane.
inline Lanes soft_clip(Lanes x) {
  const Lanes x2 = x * x;
  Lanes y = x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
  y = y < -1.0f ? splat(-1.0f) : (y > 1.0f ? splat(1.0f) : y);
  const Lanes flat = x > 0.0f ? splat(1.0f) : splat(-1.0f);
  return ((x > 4.97f) | (x < -4.97f)) ? flat : y;
}

// x - floor(x) in every lane, for values below 2^31 in size (phases and their half-turns) and NaN.
inline Lanes wrap01(Lanes x) {
  const Lanes t = __builtin_convertvector(__builtin_convertvector(x, LaneMask), Lanes);
  return x - (t > x ? t - 1.0f : t);
}

inline Lanes magnitude(Lanes x) { return reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(x) & 0x7fffffff); }

inline bool any_lane(LaneMask m) {
#if defined(__SSE__)
  return _mm_movemask_ps(reinterpret_cast<__m128>(m)) != 0;
#else
  return (m[0] | m[1] | m[2] | m[3]) != 0;
#endif
}

// The polynomial step and ramp corrections at a discontinuity of a phase in 0..1. Most ticks
// lie clear of the discontinuity in every lane, where the correction is 0 without dividing.
inline Lanes blep(Lanes t, float dt) {
  const LaneMask before = t < dt, after = t > 1.0f - dt;
  if (!any_lane(before | after)) return Lanes{};
  const Lanes rise = 1.0f - t / dt;
  const Lanes fall = (t - 1.0f) / dt + 1.0f;
  return before ? -0.5f * rise * rise : (after ? 0.5f * fall * fall : Lanes{});
}
inline Lanes blamp(Lanes t, float dt) {
  const LaneMask before = t < dt, after = t > 1.0f - dt;
  if (!any_lane(before | after)) return Lanes{};
  const Lanes rise = 1.0f - t / dt;
  const Lanes fall = (t - 1.0f) / dt + 1.0f;
  return before ? rise * rise * rise / 6.0f : (after ? fall * fall * fall / 6.0f : Lanes{});
}

// [audio-thread, no alloc] the band-limited values at the phases `a` of four ticks with increment
// dt; `sync_fix` holds, per tick, the hard-sync step's correction to take off (0 without one).
// A weight of 0 leaves its term out.
inline Lanes blep_wave_lanes(Lanes a, float dt, const WaveMix& mix, Lanes sync_fix) {
  Lanes value{};
  if (mix.saw != 0.0f) value = mix.saw * (2.0f * a - 1.0f - 2.0f * blep(a, dt));
  if (mix.pulse > 0.0f) {
    const float m = std::min(dt, 0.49f);
    const float w = std::clamp(mix.width, m, 1.0f - m);
    value += mix.pulse * ((a < w ? splat(1.0f) : splat(-1.0f)) + 2.0f * blep(a, dt) -
                          2.0f * blep(wrap01(1.0f + a - w), dt) - (2.0f * w - 1.0f));
  }
  if (mix.triangle > 0.0f) {
    value += mix.triangle *
             (1.0f - 4.0f * magnitude(a - 0.5f) + 8.0f * dt * (blamp(a, dt) - blamp(wrap01(a + 0.5f), dt)));
  }
  return value - sync_fix;
}

// The correction a pending hard-sync step takes off the oscillator's next value.
inline float sync_fix(const BlepOscillator& osc) {
  if (!osc.sync_pending) return 0.0f;
  const float rest = std::max(1.0f - osc.sync_fraction, 0.0f);
  return 0.5f * osc.sync_step * rest * rest;
}

// [audio-thread, no alloc] the band-limited value at the oscillator's present phase.
inline float blep_wave_value(const BlepOscillator& osc, float dt, const WaveMix& mix) {
  return blep_wave_lanes(splat(osc.phase), dt, mix, splat(sync_fix(osc)))[0];
}

// [audio-thread, no alloc] the same waveform without band-limiting, at phase p; inline, as the
// render reads it every frame.
inline float naive_wave_value(float p, const WaveMix& mix) {
  return mix.saw * (2.0f * p - 1.0f) + mix.pulse * ((p < mix.width ? 1.0f : -1.0f) - (2.0f * mix.width - 1.0f)) +
         mix.triangle * (1.0f - 4.0f * std::fabs(p - 0.5f));
}

struct CalmyrEnvelope {
  enum Stage : std::uint8_t { idle = 0, attack = 1, decay = 2, sustain_stage = 3, release = 4 };
  float attack_ms = std::numeric_limits<float>::quiet_NaN();
  float decay_ms = std::numeric_limits<float>::quiet_NaN();
  float release_ms = std::numeric_limits<float>::quiet_NaN();
  float rate = std::numeric_limits<float>::quiet_NaN();
  float level = 0.0f;
  float attack_coef = 1.0f;
  float decay_coef = 0.0f;
  float release_coef = 0.0f;
  float sustain = 1.0f;
  std::uint8_t stage = idle;
  bool loop = false;

  // [audio-thread, no alloc] coefficients, recomputed only when a time or the rate changed.
  void set_times(float attack, float decay, float release, float oversampled_rate);
  // [audio-thread, no alloc] one oversampled tick; inline, as the render calls it twice a tick.
  void step() {
    switch (stage) {
      case attack:
        level += (1.3f - level) * attack_coef;
        if (level >= 1.0f) {
          level = 1.0f;
          stage = decay;
        }
        break;
      case decay:
        level = (level - sustain) * decay_coef + sustain;
        if (std::fabs(level - sustain) <= std::max(1.0f - sustain, 0.001f) * 0.01f) stage = loop ? attack : sustain_stage;
        break;
      case sustain_stage:
        level += (sustain - level) * 0.002f;
        break;
      case release:
        level *= release_coef;
        if (level < 1e-5f) {
          level = 0.0f;
          stage = idle;
        }
        break;
      default:
        break;
    }
  }
  // Whether step() leaves the envelope as it is, bit for bit, until something outside it moves
  // it: idle, or in sustain at the level its glide toward the sustain level has settled on.
  bool settled() const {
    if (stage == idle) return true;
    if (stage != sustain_stage) return false;
    const float next = level + (sustain - level) * 0.002f;
    return std::memcmp(&next, &level, sizeof next) == 0;
  }
  void trigger() { stage = attack; }
  void release_key() {
    if (stage != idle) stage = release;
  }
  bool active() const { return stage != idle; }
};

struct DriftSource {
  std::uint32_t state = 0;
  float target = 0.0f, stage1 = 0.0f, stage2 = 0.0f;
  std::uint32_t hold = 0;
};

struct CalmyrLfo {
  std::uint32_t state = 0;
  double phase = 0.0;
  float next_random = 0.0f, previous_random = 0.0f, output = 0.0f;
};

struct GlideState {
  float value = 0.0f, target = 0.0f, start = 0.0f;
  std::uint32_t remaining = 0, total = 0;
  float coef = 0.0f;
  bool exponential = false;

  void jump(float note) {
    value = target = note;
    remaining = 0;
  }
  // [audio-thread, no alloc] one output sample.
  void step() {
    if (value == target) return;
    if (exponential) {
      value = (value - target) * coef + target;
      if (std::fabs(value - target) <= 1e-4f) value = target;
    } else if (remaining < 2) {
      remaining = 0;
      value = target;
    } else {
      --remaining;
      value = target + static_cast<float>(remaining) / static_cast<float>(total) * (start - target);
    }
  }
};

class HalfbandDecimator {
 public:
  HalfbandDecimator();
  // [audio-thread, no alloc] two input samples, older first; one output sample.
  float process(float older, float newer) {
    push(older);
    push(newer);
    const float* h = history_.data() + write_index_;
    float acc = 0.5f * h[32];
    for (std::size_t d = 0; d < 16; ++d) acc += taps_[d] * (h[31 - 2 * d] + h[33 + 2 * d]);
    return acc;
  }
  // [audio-thread, no alloc] `pairs` calls of process on in[0] and in[1], in[2] and in[3] and so
  // on, their outputs written to out: the same sums, eight outputs worked out side by side.
  void process_block(const float* in, std::size_t pairs, float* out);
  void clear() {
    history_.fill(0.0f);
    write_index_ = 0;
  }
  const std::array<float, 16>& taps() const { return taps_; }

 private:
  void push(float v) {
    history_[write_index_] = v;
    history_[write_index_ + 65] = v;
    write_index_ = write_index_ == 64 ? 0 : write_index_ + 1;
  }
  std::array<float, 16> taps_{};
  std::array<float, 130> history_{};  // a ring of 65 stored twice: any 65 in a row are contiguous
  std::size_t write_index_ = 0;
};

// The stereo tape delay: two wobbling taps of one line with a filtered, saturated loop.
struct CalmyrDelay {
  std::vector<float> buffer;
  std::size_t write_index = 0;
  double wow_phase = 0.0;
  float rate = 48000.0f;
  float time = 0.0f;  // smoothed delay in samples; 0 until first set
  float lowpass = 0.0f;
  float highpass = 0.0f;

  // [main-thread] the 2.2 s line for the rate, zeroed; the wow keeps its phase.
  void prepare(float sample_rate);
  // [audio-thread, no alloc] zeroes the line and its filters in place.
  void clear();
};

}  // namespace hm
