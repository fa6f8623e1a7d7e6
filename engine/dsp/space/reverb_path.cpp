// The reverb's sample loop, one instance per path so that no per-sample branch asks which
// algorithm runs. Every state lives in locals through the loop and goes back at its end.
#include <algorithm>
#include <cmath>

#include "engine/dsp/space/reverb.h"
#include "engine/dsp/space/reverb_algos.h"
#include "engine/util/numerics.h"

namespace hm {

namespace {

// Lines, states and outputs keep no values this small: silence stays free of subnormals.
inline float flush20(float v) { return std::fabs(v) < 1e-20f ? 0.0f : v; }

// A read delay held to what a line holds; NaN reads the newest sample.
inline float clamp_delay(float d, float longest) { return nan_min(nan_max(d, 1.0f), longest); }

// Linear read `d` samples (1 <= d <= len - 2) behind the write index, with `end` = write index
// + len. The position end - d splits as (end - ceil(d)) + (ceil(d) - d): integer and fraction
// come out exact at any line length. The slot after the last is the guard copy of the first.
inline float read_back(const float* line, std::int32_t end, std::int32_t len, float d) {
  const std::int32_t back = -floor_to<std::int32_t>(-d);
  const float a = static_cast<float>(back) - d;
  std::int32_t i = end - back;
  i -= i >= len ? len : 0;
  return line[i] + (line[i + 1] - line[i]) * a;
}

// Classic: one side's eight combs in parallel on the mono feed, then four allpasses in series.
inline float classic_side(std::vector<Comb>& combs, std::vector<Allpass>& allpasses, float y, float feedback,
                          float damp) {
  float sum = 0.0f;
  for (Comb& c : combs) {
    const float out = c.buffer[c.index];
    c.filter_store = flush20(out * (1.0f - damp) + c.filter_store * damp);
    c.buffer[c.index] = flush20(y + c.filter_store * feedback);
    if (++c.index == c.buffer.size()) c.index = 0;
    sum += out;
  }
  for (Allpass& a : allpasses) {
    const float b = a.buffer[a.index];
    a.buffer[a.index] = flush20(sum + 0.5f * b);
    sum = b - sum;
    if (++a.index == a.buffer.size()) a.index = 0;
  }
  return sum;
}

}  // namespace

template <int kPath>
std::size_t Reverb::run(float* left, float* right, std::size_t frames, bool fade_stepped) {
  const ReverbAlgo& row = reverb_algo_row(active_);
  const bool same = requested_ == active_;
  const auto nf = static_cast<std::int32_t>(nf_), np = static_cast<std::int32_t>(np_);
  const std::size_t stride = nf_ + 1;
  float* const net = lines_.data();
  float* const pre_l = predelay_.data();
  float* const pre_r = pre_l + np_ + 1;
  const float net_longest = static_cast<float>(nf - 2), pre_longest = static_cast<float>(np - 2);
  const float ms = 0.001f * rate_;

  // Row values in samples at size 0.5.
  std::array<float, 4> diffuser{};
  for (std::size_t j = 0; j < 4; ++j) diffuser[j] = row.diffuser_ms[j] * ms;
  std::array<float, kLines> er_time{}, er_gain{}, allpass_time{};
  for (std::size_t j = 0; j < kLines; ++j) {
    er_time[j] = row.early[j].time_ms * ms;
    er_gain[j] = row.early[j].gain;
    allpass_time[j] = row.space_allpass_ms * (0.8f + 0.05f * static_cast<float>(j)) * ms;
  }
  const float diffusion = row.diffusion, out_gain = 0.5f * row.output_gain, er_level = row.early_level;
  const float glide = glide_, glide_length = 0.12f * glide_;
  const Block b = block_;
  const Network design = design_;
  const bool high_cut = high_cut_on_;

  auto sm = smooth_;
  Network use = use_;
  auto state = damp_state_;
  auto pc = phasor_cos_, ps = phasor_sin_;
  auto low_cut = low_cut_, high_cuts = high_cut_;
  DuckFollower duck = duck_;
  std::uint32_t counter = counter_;
  auto w = static_cast<std::int32_t>(write_), pw = static_cast<std::int32_t>(predelay_write_);
  float fade = fade_;

  std::size_t i = 0;
  for (; i < frames; ++i) {
    // The algorithm fade; a finished fade-out hands the switch to the caller.
    if (fade < 1.0f && !(fade_stepped && i == 0)) {
      if (same) {
        fade = std::min(fade + b.fade_step, 1.0f);
      } else if ((fade -= b.fade_step) <= 0.0f) {
        fade = 0.0f;
        break;
      }
    }
    const float predelay = sm[kPredelay].step();
    const float size = sm[kSize].step();
    for (std::size_t k = 0; k < kLines; ++k) {
      use.length[k] += (design.length[k] - use.length[k]) * glide_length;
      use.gain[k] += (design.gain[k] - use.gain[k]) * glide;
      use.damp[k] += (design.damp[k] - use.damp[k]) * glide;
    }
    const float depth = sm[kDepth].step(), early = sm[kEarly].step(), width = sm[kWidth].step();
    const float mix = sm[kMix].step(), duck_amount = sm[kDuck].step();
    const float s = clamp_to(size, 0.0f, 1.0f) + 0.5f;
    const float w1 = 0.5f + width / 2.0f, w2 = 0.5f - width / 2.0f;
    const float xl = left[i], xr = right[i];
    float wet_l, wet_r;

    if constexpr (kPath == kClassic) {
      std::int32_t j = pw + np - static_cast<std::int32_t>(b.classic_predelay);
      j -= j >= np ? np : 0;
      const float y = pre_l[j];
      pre_l[pw] = flush20((xl + xr) * 0.015f);
      if (pw == 0) pre_l[np] = pre_l[0];
      const float l = low_cut[0].process(
          classic_side(combs_[0], allpasses_[0], y, b.classic_feedback, b.classic_damp));
      const float r = low_cut[1].process(
          classic_side(combs_[1], allpasses_[1], y, b.classic_feedback, b.classic_damp));
      wet_l = 3.0f * (w1 * l + w2 * r);
      wet_r = 3.0f * (w1 * r + w2 * l);
    } else {
      pre_l[pw] = flush20(xl);
      pre_r[pw] = flush20(xr);
      if (pw == 0) {
        pre_l[np] = pre_l[0];
        pre_r[np] = pre_r[0];
      }
      const std::int32_t pre_end = pw + np;
      const float pd = clamp_delay(predelay, pre_longest);
      const float p_l = read_back(pre_l, pre_end, np, pd), p_r = read_back(pre_r, pre_end, np, pd);

      // Early reflections: even taps on the left, odd on the right, each with a softer,
      // slightly later echo on the other side.
      float e_l = 0.0f, e_r = 0.0f;
      if constexpr (kPath != kPlate) {
        for (std::size_t j = 0; j < kLines; j += 2) {
          const float t0 = predelay + er_time[j] * s, t1 = predelay + er_time[j + 1] * s;
          e_l += er_gain[j] * read_back(pre_l, pre_end, np, clamp_delay(t0, pre_longest));
          e_r += 0.6f * er_gain[j] * read_back(pre_r, pre_end, np, clamp_delay(1.07f * t0, pre_longest));
          e_r += er_gain[j + 1] * read_back(pre_r, pre_end, np, clamp_delay(t1, pre_longest));
          e_l += 0.6f * er_gain[j + 1] * read_back(pre_l, pre_end, np, clamp_delay(1.07f * t1, pre_longest));
        }
      }

      // Input diffusion: four allpasses per side, the right ones 7.1 % longer.
      const std::int32_t end = w + nf;
      float* const diffusers = net + 2 * kLines * stride;
      float d_l = p_l, d_r = p_r;
      for (std::size_t j = 0; j < 4; ++j) {
        float* const line_l = diffusers + j * stride;
        float* const line_r = diffusers + (4 + j) * stride;
        const float dj = diffuser[j] * s;
        const float v_l = read_back(line_l, end, nf, clamp_delay(dj, net_longest));
        const float v_r = read_back(line_r, end, nf, clamp_delay(1.071f * dj, net_longest));
        const float in_l = d_l + diffusion * v_l, in_r = d_r + diffusion * v_r;
        line_l[w] = flush20(in_l);
        line_r[w] = flush20(in_r);
        d_l = v_l - diffusion * in_l;
        d_r = v_r - diffusion * in_r;
      }

      // The eight lines: modulated reads, the space allpass, damping and loop gain.
      const float m = depth * b.excursion;
      std::array<float, kLines> u;
      for (std::size_t k = 0; k < kLines; ++k) {
        float v = read_back(net + k * stride, end, nf,
                            clamp_delay(use.length[k] + m * ps[k] * (1.0f + 0.25f * pc[k]), net_longest));
        if constexpr (kPath == kSpace) {
          float* const ap = net + (kLines + k) * stride;
          const float z =
              read_back(ap, end, nf, clamp_delay(allpass_time[k] * std::min(s, 1.0f) + 0.3f * m * pc[k], net_longest));
          const float in = v + 0.6f * z;
          ap[w] = flush20(in);
          v = z - 0.6f * in;
        }
        state[k] = flush20((1.0f - use.damp[k]) * v + use.damp[k] * state[k]);
        u[k] = use.gain[k] * state[k];
      }
      // Householder feedback: every line hears all others, energy kept.
      const float sum = 0.25f * (((u[0] + u[1]) + (u[2] + u[3])) + ((u[4] + u[5]) + (u[6] + u[7])));
      for (std::size_t k = 0; k < kLines; ++k)
        net[k * stride + static_cast<std::size_t>(w)] = flush20(u[k] - sum + ((k & 1) ? d_r : d_l));
      if (w == 0)
        for (std::size_t k = 0; k < 3 * kLines; ++k) net[k * stride + nf_] = net[k * stride];

      const float a = u[0] + u[1] - u[2] + u[3] - u[4] - u[5] + u[6] - u[7];
      const float c = u[0] - u[1] + u[2] + u[3] - u[4] + u[5] - u[6] - u[7];
      const float tail = std::min(2.0f * (1.0f - early), 1.0f);
      const float er = std::min(2.0f * early, 1.0f) * er_level;
      const float l = low_cut[0].process(out_gain * (tail * a + er * e_l));
      const float r = low_cut[1].process(out_gain * (tail * c + er * e_r));
      wet_l = w1 * l + w2 * r;
      wet_r = w1 * r + w2 * l;

      // Phasors turn by one complex multiplication; the odd ones 13 % faster, renormalised
      // every 256 samples.
      for (std::size_t k = 0; k < kLines; ++k) {
        const float sk = (k & 1) ? 1.13f * b.turn_sin : b.turn_sin;
        const float c0 = pc[k], s0 = ps[k];
        pc[k] = c0 * b.turn_cos - s0 * sk;
        ps[k] = s0 * b.turn_cos + c0 * sk;
      }
      if ((++counter & 255u) == 0)
        for (std::size_t k = 0; k < kLines; ++k) {
          const float len = nan_max(std::sqrt(pc[k] * pc[k] + ps[k] * ps[k]), 0.000001f);
          pc[k] /= len;
          ps[k] /= len;
        }
    }

    if (++pw == np) pw = 0;
    if (++w == nf) w = 0;
    if (high_cut) {
      wet_l = high_cuts[0].process(wet_l);
      wet_r = high_cuts[1].process(wet_r);
    }
    const float dry_peak = nan_max(std::fabs(xl), std::fabs(xr));
    const float gain = std::min(fade, 1.0f) * duck.gain(dry_peak, duck_amount);
    wet_l = flush20(wet_l * gain);
    wet_r = flush20(wet_r * gain);
    taps_.push(kInputTap, dry_peak);
    taps_.push(kWetTap, nan_max(std::fabs(wet_l), std::fabs(wet_r)));
    left[i] = xl * (1.0f - mix) + wet_l * mix;
    right[i] = xr * (1.0f - mix) + wet_r * mix;
  }

  smooth_ = sm;
  use_ = use;
  damp_state_ = state;
  phasor_cos_ = pc;
  phasor_sin_ = ps;
  low_cut_ = low_cut;
  high_cut_ = high_cuts;
  duck_ = duck;
  counter_ = counter;
  write_ = static_cast<std::uint32_t>(w);
  predelay_write_ = static_cast<std::uint32_t>(pw);
  fade_ = fade;
  return i;
}

std::size_t Reverb::run_active(float* left, float* right, std::size_t frames, bool fade_stepped) {
  switch (active_) {
    case 0: return run<kClassic>(left, right, frames, fade_stepped);
    case 1: return run<kPlate>(left, right, frames, fade_stepped);
    case 5: return run<kSpace>(left, right, frames, fade_stepped);
    default: return run<kReflections>(left, right, frames, fade_stepped);
  }
}

}  // namespace hm
