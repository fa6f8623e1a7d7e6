#include "engine/dsp/orvo/rack/shimmer_unit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "engine/dsp/orvo/rack/line_read.h"
#include "engine/dsp/orvo/rack/units.h"
#include "engine/util/numerics.h"
#include "engine/util/vector_clones.h"

namespace hm {
namespace {

// Line lengths at 48 kHz and size 1: mutually prime, so the echoes never line up.
constexpr std::array<float, 8> kLineSamples = {1553, 1867, 2203, 2591, 3019, 3413, 3877, 4363};
constexpr std::array<float, 4> kDiffuserSamples = {211, 317, 419, 547};
constexpr std::array<float, 4> kRatios = {2.0f, 1.5f, 4.0f, 0.5f};
constexpr float kShifterWindow = 0.09f;  // seconds a shifter head sweeps

// [audio-thread, no alloc] the 8-point Hadamard transform (Sylvester order), unscaled.
void hadamard8(std::array<float, 8>& v) {
  for (std::size_t h = 1; h < 8; h *= 2) {
    for (std::size_t i = 0; i < 8; i += 2 * h) {
      for (std::size_t j = i; j < i + h; ++j) {
        const float a = v[j], b = v[j + h];
        v[j] = a + b;
        v[j + h] = a - b;
      }
    }
  }
}

float fraction(float v) { return v - std::floor(v); }

// sin(a + k pi / 4) from sin a and cos a, so the eight line modulations cost one sin and cos.
constexpr float kHalfSqrt2 = std::numbers::sqrt2_v<float> / 2.0f;
constexpr std::array<float, 8> kModCos = {1, kHalfSqrt2, 0, -kHalfSqrt2, -1, -kHalfSqrt2, 0, kHalfSqrt2};
constexpr std::array<float, 8> kModSin = {0, kHalfSqrt2, 1, kHalfSqrt2, 0, -kHalfSqrt2, -1, -kHalfSqrt2};

}  // namespace

void ShimmerUnit::prepare(float sample_rate) {
  rate_ = sample_rate;
  const float s = sample_rate / 48000.0f;
  // Room for the longest line at size 1 with a tenth to spare for its modulation.
  const std::size_t line_len = std::bit_ceil(saturating_cast<std::size_t>(4400.0 * s * 1.1) + 8);
  for (auto& line : lines_) std::vector<float>(line_len, 0.0f).swap(line);
  for (std::size_t i = 0; i < diffusers_.size(); ++i) {
    std::vector<float>(saturating_cast<std::size_t>(kDiffuserSamples[i] * s), 0.0f).swap(diffusers_[i]);
  }
  std::vector<float>(rack_delay_length(0.26, sample_rate), 0.0f).swap(predelay_);
  std::vector<float>(rack_delay_length(0.25, sample_rate), 0.0f).swap(shifter_);
  for (Biquad& f : low_cut_) f = Biquad{};
  low_cut_hz_ = 0.0f;
  diffuser_at_.fill(0);
  shifter_at_ = counter_ = 0;
  shifter_phase_ = 0.0f;
  reset();
}

void ShimmerUnit::reset() {
  for (auto& line : lines_) std::fill(line.begin(), line.end(), 0.0f);
  for (auto& d : diffusers_) std::fill(d.begin(), d.end(), 0.0f);
  std::fill(predelay_.begin(), predelay_.end(), 0.0f);
  std::fill(shifter_.begin(), shifter_.end(), 0.0f);
  damping_.fill(0.0f);
  for (Biquad& f : low_cut_) f.clear();
  shifter_lp_ = mod_phase_ = freeze_ = level_ = 0.0f;
}

void ShimmerUnit::process(std::span<const float> values, std::span<float> left, std::span<float> right,
                          const FxUnitContext&) {
  if (predelay_.empty() || diffusers_[0].empty()) return;
  const float decay_s = values[0], size = values[1], damping = values[2], amount = values[3];
  const float mod = values[5], predelay_ms = values[7], low_cut = values[8], mix = values[9];
  const float sr = rate_;
  if (low_cut != low_cut_hz_) {
    low_cut_hz_ = low_cut;
    const BiquadCoeffs hp = biquad_design(BiquadKind::HighPass, sr, low_cut, 0.707f, 0.0f);
    for (Biquad& f : low_cut_) f.coeffs = hp;
  }
  const float s = sr / 48000.0f;
  const std::size_t line_mask = lines_[0].size() - 1;
  const float longest = static_cast<float>(line_mask + 1 - 2);
  std::array<float, 8> length, keep;
  float kept = 0.0f;
  for (std::size_t k = 0; k < 8; ++k) {
    length[k] = s * (0.35f + 0.65f * size) * kLineSamples[k];
    // Each line loses 60 dB in decay_s.
    keep[k] = std::pow(10.0f, -3.0f * length[k] / (nan_max(decay_s, 0.1f) * sr));
    kept += keep[k];
  }
  const float damp = clamp_to(damping, 0.0f, 1.0f) * 0.7f;
  const float feedback = (1.0f - kept / 8.0f) * amount * 1.2f;
  const std::size_t pre_mask = predelay_.size() - 1;
  predelay_samples_ = std::min(static_cast<float>(pre_mask + 1 - 2), nan_max(1.0f, predelay_ms * 0.001f * sr));
  const float ratio = kRatios[std::min(saturating_cast<std::size_t>(values[4]), std::size_t{3})];
  shifter_step_ = (1.0f - ratio) / (kShifterWindow * sr);
  const float mod_step = 0.6f / sr;
  const float depth = 14.0f * s * mod;
  const float freeze_step = (values[6] > 0.5f ? 1.0f : -1.0f) / (0.05f * sr);
  const std::size_t shift_mask = shifter_.size() - 1;
  const float window = kShifterWindow * sr;
  const std::array<float, 8>& cos_k = kModCos;
  const std::array<float, 8>& sin_k = kModSin;
  const float scale = 1.0f / std::sqrt(8.0f);
  const std::size_t n = std::min(left.size(), right.size());
  std::array<float, 8> damped = damping_;  // held locally over the block
  // The shifter's crossfade and the line modulation follow phases that depend on nothing the
  // loop computes: their sines for a stretch come first, where one need not wait for the last.
  constexpr std::size_t kStretch = ShimmerUnit::kStretch;
  // A stretch may go block by block, stage after stage, when no read of one of its samples
  // reaches a sample the stretch itself writes: every line read lies further back than the
  // stretch is long and not so far that it wraps onto the stretch's own writes, and likewise the
  // predelay, the shifter and the diffusers. The modulation swings a read by at most depth x
  // sqrt 2.
  float shortest = length[0], widest = length[0];
  for (float l : length) shortest = std::min(shortest, l), widest = std::max(widest, l);
  const float swing = std::fabs(depth) * 1.5f + 1.0f;
  std::size_t smallest_diffuser = diffusers_[0].size();
  for (const auto& d : diffusers_) smallest_diffuser = std::min(smallest_diffuser, d.size());
  auto in_blocks = [&](std::size_t m) {
    const float span = static_cast<float>(m) + 4.0f;
    return shortest - swing >= span && widest + swing + span <= longest && m <= smallest_diffuser &&
           predelay_samples_ + span <= static_cast<float>(pre_mask + 1) &&
           window + 2.0f + span <= static_cast<float>(shift_mask + 1);
  };
  float fade[kStretch], mod_sin[kStretch], mod_cos[kStretch], heads[kStretch];
  for (std::size_t j0 = 0; j0 < n; j0 += kStretch) {
    const std::size_t m = std::min(kStretch, n - j0);
    for (std::size_t t = 0; t < m; ++t) {
      shifter_phase_ = fraction(shifter_phase_ + shifter_step_);
      heads[t] = shifter_phase_;
      const float sw = std::sin(std::numbers::pi_v<float> * shifter_phase_);
      fade[t] = sw * sw;
      mod_phase_ = fraction(mod_phase_ + mod_step);
      mod_sin[t] = mod_cos[t] = 0.0f;
      if (mod > 0.0f) {
        const float a = 2.0f * std::numbers::pi_v<float> * mod_phase_;
        mod_sin[t] = std::sin(a) * depth;
        mod_cos[t] = std::cos(a) * depth;
      }
    }
    if (in_blocks(m)) {
      const Block b{length, keep, damp, feedback, scale, longest, window, freeze_step};
      run_block(b, fade, mod_sin, mod_cos, heads, damped, left.data() + j0, right.data() + j0, m, mix);
      continue;
    }
    for (std::size_t t = 0; t < m; ++t) {
      const std::size_t j = j0 + t;
      const float xl = left[j], xr = right[j];
      freeze_ = clamp_to(freeze_ + freeze_step, 0.0f, 1.0f);
      const float open = 1.0f - freeze_;
      const std::size_t w_pre = counter_ & pre_mask;
      predelay_[w_pre] = (xl + xr) * 0.5f;
      const float pre = read_long_line(predelay_.data(), pre_mask, w_pre, predelay_samples_);

      // Two crossfaded read heads half a sweep apart hide the jump where each head wraps.
      const float head0 = heads[t], head1 = fraction(head0 + 0.5f);
      const float w0 = fade[t];
      const float sh = read_long_line(shifter_.data(), shift_mask, shifter_at_, window * head0 + 2.0f) * w0 +
                       read_long_line(shifter_.data(), shift_mask, shifter_at_, window * head1 + 2.0f) * (1.0f - w0);
      shifter_lp_ += (sh - shifter_lp_) * 0.35f;

      const float v = clamp_to(0.5f * (pre * open + shifter_lp_ * feedback * open), -3.0f, 3.0f);
      float in = 2.0f * (v * v + 27.0f) * v / (9.0f * v * v + 27.0f);
      for (std::size_t i = 0; i < 4; ++i) {
        float& cell = diffusers_[i][diffuser_at_[i]];
        const float y = cell - 0.6f * in;
        cell = 0.6f * y + in;
        in = y;
        if (++diffuser_at_[i] == diffusers_[i].size()) diffuser_at_[i] = 0;
      }

      const float ms = mod_sin[t], mc = mod_cos[t];
      const std::size_t w = counter_ & line_mask;
      // The eight read positions first, lane by lane in vectors; then the reads. d lies within
      // 2..longest, so a position is a whole positive number of samples (far inside the 32-bit
      // range: the lines are a few ten thousand samples long) plus a fraction, and truncates as
      // it is.
      const double base = static_cast<double>(line_mask + 1 + w);
      std::array<std::int32_t, 8> at;
      std::array<float, 8> frac;
      for (std::size_t k = 0; k < 8; ++k) {
        const float d = std::min(longest, std::max(2.0f, length[k] + ms * cos_k[k] + mc * sin_k[k]));
        const double p = base - static_cast<double>(d);
        at[k] = static_cast<std::int32_t>(p);
        frac[k] = static_cast<float>(p - static_cast<double>(at[k]));
      }
      std::array<float, 8> y;
      for (std::size_t k = 0; k < 8; ++k) {
        const auto i = static_cast<std::size_t>(at[k]);
        const float* line = lines_[k].data();
        const float a = line[i & line_mask];
        const float rd = a + (line[(i + 1) & line_mask] - a) * frac[k];
        damped[k] = rd + (damped[k] - rd) * open * damp;
        y[k] = damped[k];
      }
      std::array<float, 8> h = y;
      hadamard8(h);
      for (std::size_t k = 0; k < 8; ++k) {
        // Frozen lines keep all their energy.
        lines_[k][w] = (keep[k] + (1.0f - keep[k]) * freeze_) * h[k] * scale + in + 1e-20f;
      }
      const float tap_l = y[0] + y[2] + y[4] + y[6];
      const float tap_r = y[1] + y[3] + y[5] + y[7];
      shifter_[shifter_at_] = (tap_l + tap_r) * 0.25f;
      shifter_at_ = (shifter_at_ + 1) & shift_mask;
      ++counter_;
      const float wet_l = 0.5f * low_cut_[0].process(tap_l);
      const float wet_r = 0.5f * low_cut_[1].process(tap_r);
      level_ += (nan_max(std::fabs(wet_l), std::fabs(wet_r)) - level_) * 0.001f;
      left[j] = xl * (1.0f - mix) + wet_l * mix;
      right[j] = xr * (1.0f - mix) + wet_r * mix;
    }
  }
  damping_ = damped;
}

// The stretch stage after stage, each over all its samples: the freeze ramp and the predelay,
// the line reads and their damping, the taps into the shifter, the shifter's heads and the tank
// input, the diffusers one after another, the mix of the lines back into them, and the output.
// Every sample gets the arithmetic of the sample loop above, in the same order, and each memory
// takes the same writes; no read looks at a place the stretch writes (process checks), so the
// results are the same to the bit.
HM_VECTOR_CLONES void ShimmerUnit::run_block(const Block& b, const float* fade, const float* mod_sin_in, const float* mod_cos_in,
                            const float* heads, std::array<float, 8>& damped, float* left, float* right,
                            std::size_t m, float mix) {
  const std::size_t line_mask = lines_[0].size() - 1, pre_mask = predelay_.size() - 1;
  const std::size_t shift_mask = shifter_.size() - 1;
  float freeze[kStretch], open[kStretch], pre[kStretch], in[kStretch], tap_l[kStretch], tap_r[kStretch];
  float y[kStretch][8];
  for (std::size_t t = 0; t < m; ++t) {
    freeze_ = clamp_to(freeze_ + b.freeze_step, 0.0f, 1.0f);
    freeze[t] = freeze_;
    open[t] = 1.0f - freeze_;
  }
  for (std::size_t t = 0; t < m; ++t) predelay_[(counter_ + t) & pre_mask] = (left[t] + right[t]) * 0.5f;
  for (std::size_t t = 0; t < m; ++t)
    pre[t] = read_long_line(predelay_.data(), pre_mask, (counter_ + t) & pre_mask, predelay_samples_);

  // The eight lines side by side in the lanes of one vector.
  using Lanes = float __attribute__((vector_size(32)));
  using Wide = double __attribute__((vector_size(64)));
  using Whole = std::int32_t __attribute__((vector_size(32)));
  Lanes length, mod_cos, mod_sin, held;
  std::memcpy(&length, b.length.data(), sizeof length);
  std::memcpy(&mod_cos, kModCos.data(), sizeof mod_cos);
  std::memcpy(&mod_sin, kModSin.data(), sizeof mod_sin);
  std::memcpy(&held, damped.data(), sizeof held);
  const float* lines[8];
  for (std::size_t k = 0; k < 8; ++k) lines[k] = lines_[k].data();
  for (std::size_t t = 0; t < m; ++t) {
    const Lanes offset = length + mod_sin_in[t] * mod_cos + mod_cos_in[t] * mod_sin;
    // std::max(2, offset), then std::min(longest, that), lane by lane.
    const Lanes d = 2.0f < offset ? offset : Lanes{} + 2.0f;
    const Lanes clamped = d < b.longest ? d : Lanes{} + b.longest;
    const double base = static_cast<double>(line_mask + 1 + ((counter_ + t) & line_mask));
    const Wide p = base - __builtin_convertvector(clamped, Wide);
    const Whole at = __builtin_convertvector(p, Whole);
    const Lanes frac = __builtin_convertvector(p - __builtin_convertvector(at, Wide), Lanes);
    Lanes a, next;
    for (std::size_t k = 0; k < 8; ++k) {
      const auto i = static_cast<std::size_t>(at[k]);
      a[k] = lines[k][i & line_mask];
      next[k] = lines[k][(i + 1) & line_mask];
    }
    const Lanes rd = a + (next - a) * frac;
    held = rd + (held - rd) * open[t] * b.damp;
    std::memcpy(y[t], &held, sizeof held);
  }
  std::memcpy(damped.data(), &held, sizeof held);
  for (std::size_t t = 0; t < m; ++t) {
    tap_l[t] = y[t][0] + y[t][2] + y[t][4] + y[t][6];
    tap_r[t] = y[t][1] + y[t][3] + y[t][5] + y[t][7];
    shifter_[(shifter_at_ + t) & shift_mask] = (tap_l[t] + tap_r[t]) * 0.25f;
  }
  for (std::size_t t = 0; t < m; ++t) {
    const std::size_t at = (shifter_at_ + t) & shift_mask;
    const float head0 = heads[t], head1 = fraction(head0 + 0.5f);
    const float w0 = fade[t];
    const float sh = read_long_line(shifter_.data(), shift_mask, at, b.window * head0 + 2.0f) * w0 +
                     read_long_line(shifter_.data(), shift_mask, at, b.window * head1 + 2.0f) * (1.0f - w0);
    shifter_lp_ += (sh - shifter_lp_) * 0.35f;
    const float v = clamp_to(0.5f * (pre[t] * open[t] + shifter_lp_ * b.feedback * open[t]), -3.0f, 3.0f);
    in[t] = 2.0f * (v * v + 27.0f) * v / (9.0f * v * v + 27.0f);
  }
  shifter_at_ = (shifter_at_ + m) & shift_mask;

  for (std::size_t i = 0; i < 4; ++i) {
    // Up to the end of the buffer, then on from its start: no cell comes twice in a stretch.
    float* cells = diffusers_[i].data();
    const std::size_t size = diffusers_[i].size();
    std::size_t t = 0;
    while (t < m) {
      const std::size_t at = diffuser_at_[i], run = std::min(m - t, size - at);
      float* __restrict c = cells + at;
      float* __restrict x = in + t;
      for (std::size_t u = 0; u < run; ++u) {
        const float yd = c[u] - 0.6f * x[u];
        c[u] = 0.6f * yd + x[u];
        x[u] = yd;
      }
      t += run;
      diffuser_at_[i] = at + run == size ? 0 : at + run;
    }
  }

  for (std::size_t t = 0; t < m; ++t) {
    std::array<float, 8> h;
    for (std::size_t k = 0; k < 8; ++k) h[k] = y[t][k];
    hadamard8(h);
    const std::size_t w = (counter_ + t) & line_mask;
    // Frozen lines keep all their energy.
    for (std::size_t k = 0; k < 8; ++k)
      lines_[k][w] = (b.keep[k] + (1.0f - b.keep[k]) * freeze[t]) * h[k] * b.scale + in[t] + 1e-20f;
  }
  counter_ += m;

  for (std::size_t t = 0; t < m; ++t) {
    const float wet_l = 0.5f * low_cut_[0].process(tap_l[t]);
    const float wet_r = 0.5f * low_cut_[1].process(tap_r[t]);
    level_ += (nan_max(std::fabs(wet_l), std::fabs(wet_r)) - level_) * 0.001f;
    left[t] = left[t] * (1.0f - mix) + wet_l * mix;
    right[t] = right[t] * (1.0f - mix) + wet_r * mix;
  }
}

}  // namespace hm
