#include "engine/dsp/orvo/rack/delay_unit.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/orvo/rack/line_read.h"
#include "engine/dsp/orvo/rack/tempo_sync.h"
#include "engine/dsp/orvo/rack/units.h"
#include "engine/dsp/builtin/dynamics.h"
#include "engine/dsp/filters/biquad_lanes.h"
#include "engine/util/lanes.h"
#include "engine/util/line_runs.h"
#include "engine/util/numerics.h"

namespace hm {

namespace {

// Samples the delay works through at a time.
constexpr std::size_t kChunk = 64;

// read_long_line of both lines for m write positions in a row from w, all d behind: the
// position's fraction is the same for each and the taps follow one another, so the reads run
// as one stretch.
void read_steady(const float* line_l, const float* line_r, std::size_t mask, std::size_t w, float d, std::size_t m,
                 float* out_l, float* out_r) {
  const double p = static_cast<double>(mask + 1 + w) - static_cast<double>(d);
  const std::size_t k = saturating_cast<std::size_t>(p);
  const float frac = static_cast<float>(p - static_cast<double>(k));
  const std::size_t at = k & mask;
  if (at + m <= mask) {
    const float *a = line_l + at, *b = line_r + at;
    for (std::size_t j = 0; j < m; ++j) out_l[j] = a[j] + (a[j + 1] - a[j]) * frac;
    for (std::size_t j = 0; j < m; ++j) out_r[j] = b[j] + (b[j + 1] - b[j]) * frac;
    return;
  }
  for (std::size_t j = 0; j < m; ++j) {
    const std::size_t i0 = (k + j) & mask, i1 = (k + j + 1) & mask;
    out_l[j] = line_l[i0] + (line_l[i1] - line_l[i0]) * frac;
    out_r[j] = line_r[i0] + (line_r[i1] - line_r[i0]) * frac;
  }
}

// The repeats' high-pass and low-pass of both channels in the four lanes of one BiquadLanes.
// The high-passes (lanes 0 and 1) take sample j while the low-passes (lanes 2 and 3) take what
// the high-passes gave for sample j - 1, so one step runs all four sections; a run's first step
// moves only the high-passes and a last one only the low-passes.
class RepeatFilters {
 public:
  // High-pass left, high-pass right, low-pass left, low-pass right.
  explicit RepeatFilters(const std::array<Biquad, 4>& f) : lanes_(BiquadLanes::load(f[0], f[1], f[2], f[3])) {}

  void store(std::array<Biquad, 4>& f) const { lanes_.store(f[0], f[1], f[2], f[3]); }

  // m (at least 1) samples of each channel through both sections: out = feedback x low-passed
  // high-passed in + 1e-20.
  void run(const float* in_l, const float* in_r, std::size_t m, float feedback, float* out_l, float* out_r) {
    Lanes4 y = step_keeping<false>(Lanes4{in_l[0], in_r[0], 0.0f, 0.0f});
    for (std::size_t j = 1; j < m; ++j) {
      y = lanes_.process(__builtin_shufflevector(Lanes4{in_l[j], in_r[j]}, y, 0, 1, 4, 5));
      const Lanes4 f = feedback * y + 1e-20f;
      out_l[j - 1] = f[2];
      out_r[j - 1] = f[3];
    }
    y = step_keeping<true>(__builtin_shufflevector(Lanes4{}, y, 0, 1, 4, 5));
    const Lanes4 f = feedback * y + 1e-20f;
    out_l[m - 1] = f[2];
    out_r[m - 1] = f[3];
  }

 private:
  // A step that leaves the high-passes' memories (kHigh) or the low-passes' as they were.
  template <bool kHigh>
  Lanes4 step_keeping(Lanes4 v) {
    const Lanes4 k1 = lanes_.z1, k2 = lanes_.z2;
    const Lanes4 out = lanes_.process(v);
    if constexpr (kHigh) {
      lanes_.z1 = __builtin_shufflevector(k1, lanes_.z1, 0, 1, 6, 7);
      lanes_.z2 = __builtin_shufflevector(k2, lanes_.z2, 0, 1, 6, 7);
    } else {
      lanes_.z1 = __builtin_shufflevector(lanes_.z1, k1, 0, 1, 6, 7);
      lanes_.z2 = __builtin_shufflevector(lanes_.z2, k2, 0, 1, 6, 7);
    }
    return out;
  }

  BiquadLanes lanes_;
};

}  // namespace

void DelayUnit::prepare(float sample_rate) {
  rate_ = sample_rate;
  glide_ = 1.0f - std::exp(-1.0f / (0.03f * rate_));
  attack_ = std::exp(-1.0f / (0.005f * rate_));
  release_ = std::exp(-1.0f / (0.25f * rate_));
  const std::size_t len = rack_delay_length(4.1, sample_rate);
  for (auto& line : lines_) std::vector<float>(len, 0.0f).swap(line);
  constexpr std::array<double, 4> at48k = {347.0, 389.0, 113.0, 131.0};
  for (std::size_t i = 0; i < diffusion_.size(); ++i) {
    const auto n = saturating_cast<std::size_t>(at48k[i] * sample_rate / 48000.0);
    std::vector<float>(n, 0.0f).swap(diffusion_[i]);
  }
  diffusion_at_.fill(0);
  for (Biquad& f : filters_) f = Biquad{};
  write_ = 0;
  low_cut_ = high_cut_ = 0.0f;
  delay_ = duck_ = 0.0f;
  silent_ = true;
}

void DelayUnit::reset() {
  if (!silent_) {
    for (auto& line : lines_) std::fill(line.begin(), line.end(), 0.0f);
    for (auto& d : diffusion_) std::fill(d.begin(), d.end(), 0.0f);
    silent_ = true;
  }
  for (Biquad& f : filters_) f.clear();
  delay_ = duck_ = 0.0f;
}

void DelayUnit::process(std::span<const float> values, std::span<float> left, std::span<float> right,
                        const FxUnitContext& ctx) {
  if (lines_[0].empty()) return;
  const float time_ms = values[0], feedback = values[2], low_cut = values[4], high_cut = values[5];
  const float mix = values[6], diffusion = values[7], duck = values[8];
  const bool ping_pong = values[3] > 0.5f;
  const std::size_t sync = saturating_cast<std::size_t>(values[1]);
  const double seconds = sync >= 1 ? kRackCycleBeats[std::min(sync, std::size_t{15}) - 1] * 60.0 / rack_tempo(ctx.ctx.tempo)
                                   : time_ms * 0.001;
  const std::size_t len = lines_[0].size();
  const float target = std::min(static_cast<float>(len - 4), nan_max(1.0f, static_cast<float>(seconds * rate_)));
  if (delay_ == 0.0f) delay_ = target;  // fresh: start on the time instead of gliding to it
  const float glide = glide_;
  if (low_cut != low_cut_ || high_cut != high_cut_) {
    low_cut_ = low_cut;
    high_cut_ = high_cut;
    const BiquadCoeffs hp = biquad_design(BiquadKind::HighPass, rate_, low_cut, 0.707f, 0.0f);
    const BiquadCoeffs lp = biquad_design(BiquadKind::LowPass, rate_, high_cut, 0.707f, 0.0f);
    filters_[0].coeffs = filters_[1].coeffs = hp;
    filters_[2].coeffs = filters_[3].coeffs = lp;
  }
  const bool diffuse = diffusion > 0.0f && !diffusion_[0].empty() && !diffusion_[1].empty() &&
                       !diffusion_[2].empty() && !diffusion_[3].empty();
  float* stage_line[4];
  std::size_t stage_size[4], stage_at[4];
  for (std::size_t i = 0; i < 4; ++i) {
    stage_line[i] = diffusion_[i].data();
    stage_size[i] = diffusion_[i].size();
    stage_at[i] = diffusion_at_[i];
  }
  // One diffusion stage: an all-pass whose output is blended with its input by `diffusion`.
  const auto stage = [&](std::size_t i, float in) {
    float& s = stage_line[i][stage_at[i]];
    const float v = s - 0.6f * in;
    s = 0.6f * v + in;
    return in + (v - in) * diffusion;
  };
  const float rise = 1.0f - attack_, fall = 1.0f - release_;
  const std::size_t mask = len - 1;
  float* line_l = lines_[0].data();
  float* line_r = lines_[1].data();
  RepeatFilters repeats(filters_);
  std::size_t w = write_;
  float follower = duck_;
  const std::size_t n = std::min(left.size(), right.size());
  if (n > 0) silent_ = false;
  for (std::size_t at = 0; at < n; at += kChunk) {
    const std::size_t m = std::min(kChunk, n - at);
    float* xl = left.data() + at;
    float* xr = right.data() + at;
    // The delay of each sample; a glide come to rest (its step no longer moves it) holds it.
    const bool steady = delay_ + (target - delay_) * glide == delay_;
    float d[kChunk];
    float shortest = delay_;
    if (!steady) {
      for (std::size_t j = 0; j < m; ++j) {
        delay_ += (target - delay_) * glide;
        d[j] = delay_;
        shortest = std::min(shortest, delay_);
      }
    }
    // The lines go in runs shorter than the delay, so every tap a run reads was written before
    // the run began: its reads come first, then its repeats are filtered and written.
    const std::size_t run = std::clamp(static_cast<std::size_t>(shortest), std::size_t{2}, kChunk + 1) - 1;
    float rl[kChunk], rr[kChunk];
    for (std::size_t s = 0; s < m; s += run) {
      const std::size_t e = std::min(m, s + run);
      if (steady) {
        read_steady(line_l, line_r, mask, w, delay_, e - s, rl + s, rr + s);
      } else {
        for (std::size_t j = s; j < e; ++j) {
          const std::size_t wj = (w + (j - s)) & mask;
          rl[j] = read_long_line(line_l, mask, wj, d[j]);
          rr[j] = read_long_line(line_r, mask, wj, d[j]);
        }
      }
      // The repeats filtered, then diffused, then written, a straight run of the line at a time.
      float fl[kChunk], fr[kChunk];
      repeats.run(rl + s, rr + s, e - s, feedback, fl + s, fr + s);
      if (diffuse) {
        for (std::size_t j = s; j < e; ++j) {
          fl[j] = stage(2, stage(0, fl[j]));
          fr[j] = stage(3, stage(1, fr[j]));
          for (std::size_t i = 0; i < 4; ++i) {
            if (++stage_at[i] == stage_size[i]) stage_at[i] = 0;
          }
        }
      }
      w = each_run(len, w, e - s, [&](std::size_t to, std::size_t k0, std::size_t count) {
        const float *l = xl + s + k0, *r = xr + s + k0, *a = fl + s + k0, *b = fr + s + k0;
        if (ping_pong) {  // the input enters the left line in mono and the repeats cross sides
          for (std::size_t i = 0; i < count; ++i) line_l[to + i] = b[i] + (l[i] + r[i]) * 0.5f;
          for (std::size_t i = 0; i < count; ++i) line_r[to + i] = a[i];
        } else {
          for (std::size_t i = 0; i < count; ++i) line_l[to + i] = a[i] + l[i];
          for (std::size_t i = 0; i < count; ++i) line_r[to + i] = b[i] + r[i];
        }
      });
    }
    // The ducker follows the louder input channel; its level turns the repeats down.
    float peak[kChunk], level[kChunk];
    for (std::size_t j = 0; j < m; ++j) peak[j] = linked_peak(xl[j], xr[j]);
    for (std::size_t j = 0; j < m; ++j) {
      follower += (follower < peak[j] ? rise : fall) * (peak[j] - follower);
      level[j] = follower;
    }
    // The output, four samples to a vector and the rest one at a time: the echo at its level
    // (the ducking depth held to 1 as std::min(6 x level, 1) holds it) over the dry input.
    const auto echo_gain = [&](auto lv) {
      using V = decltype(lv);
      const V depth = 6.0f * lv;
      return (1.0f - (1.0f < depth ? V{} + 1.0f : depth) * duck) * mix;
    };
    std::size_t j = 0;
    for (; j + 4 <= m; j += 4) {
      Lanes4 lv, el, er, il, ir;
      load_lanes(lv, level + j);
      load_lanes(el, rl + j);
      load_lanes(er, rr + j);
      load_lanes(il, xl + j);
      load_lanes(ir, xr + j);
      const Lanes4 wet = echo_gain(lv);
      store_lanes(xl + j, Lanes4(el * wet + il * (1.0f - mix)));
      store_lanes(xr + j, Lanes4(er * wet + ir * (1.0f - mix)));
    }
    for (; j < m; ++j) {
      const float wet = echo_gain(level[j]), il = xl[j], ir = xr[j];
      xl[j] = rl[j] * wet + il * (1.0f - mix);
      xr[j] = rr[j] * wet + ir * (1.0f - mix);
    }
  }
  // The next block reads the lines just past where this one read and writes them just past
  // where this one wrote, memory the caches nearest the processor have long let go: ask for it
  // now, while the rest of the block is made.
  const std::size_t next_read = (w + len - static_cast<std::size_t>(delay_) - 1) & mask;
  for (const float* line : {line_l, line_r}) {
    __builtin_prefetch(line + next_read);
    __builtin_prefetch(line + ((next_read + 16) & mask));
    __builtin_prefetch(line + w, 1);
    __builtin_prefetch(line + ((w + 16) & mask), 1);
  }
  repeats.store(filters_);
  for (std::size_t i = 0; i < 4; ++i) diffusion_at_[i] = stage_at[i];
  write_ = w;
  duck_ = follower;
}

}  // namespace hm
