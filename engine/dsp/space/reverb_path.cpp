// The reverb's sample loop, one instance per path so that no per-sample branch asks which
// algorithm runs. Every state lives in locals through the loop and goes back at its end.
#include <algorithm>
#include <cmath>

#include "engine/dsp/filters/biquad_lanes.h"
#include "engine/dsp/space/lanes8.h"
#include "engine/dsp/space/reverb.h"
#include "engine/dsp/space/reverb_algos.h"
#include "engine/util/numerics.h"
#include "engine/util/vector_clones.h"

namespace hm {

namespace {

// Lines, states and outputs keep no values this small: silence stays free of subnormals.
// [audio-thread, no alloc]
inline float flush20(float v) { return std::fabs(v) < 1e-20f ? 0.0f : v; }

// Classic: one side's eight combs in parallel on the mono feed, then four allpasses in series.
// [audio-thread, no alloc]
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

// The active row's values in samples at size 0.5 (`ms` samples a millisecond), laid out for the
// lanes. Reflections read from the left line: the even taps, then the odd taps' echoes 7 %
// later; from the right line the odd taps, then the even taps' echoes.
struct RowLanes {
  lanes::F4 diffuser;
  lanes::F8 er_time_l, er_time_r, er_gain_l, er_gain_r, er_stretch, allpass_time;
};

// [audio-thread, no alloc]
inline RowLanes row_lanes(const ReverbAlgo& row, float ms) {
  RowLanes out;
  for (int j = 0; j < 4; ++j) out.diffuser[j] = row.diffuser_ms[static_cast<std::size_t>(j)] * ms;
  std::array<float, 8> time_l{}, time_r{}, gain_l{}, gain_r{}, stretch{}, allpass_ms{};
  for (std::size_t k = 0; k < 4; ++k) {
    const EarlyReflection& even = row.early[2 * k];
    const EarlyReflection& odd = row.early[2 * k + 1];
    time_l[k] = even.time_ms * ms, time_l[k + 4] = odd.time_ms * ms;
    gain_l[k] = even.gain, gain_l[k + 4] = 0.6f * odd.gain;
    time_r[k] = odd.time_ms * ms, time_r[k + 4] = even.time_ms * ms;
    gain_r[k] = odd.gain, gain_r[k + 4] = 0.6f * even.gain;
    stretch[k] = 1.0f, stretch[k + 4] = 1.07f;
  }
  for (std::size_t k = 0; k < 8; ++k)
    allpass_ms[k] = row.space_allpass_ms * (0.8f + 0.05f * static_cast<float>(k)) * ms;
  out.er_time_l = lanes::load(time_l), out.er_time_r = lanes::load(time_r), out.er_stretch = lanes::load(stretch);
  out.er_gain_l = lanes::load(gain_l), out.er_gain_r = lanes::load(gain_r);
  out.allpass_time = lanes::load(allpass_ms);
  return out;
}

}  // namespace

template <int kPath>
[[gnu::always_inline]] inline std::size_t Reverb::run(float* left, float* right, std::size_t frames, bool fade_stepped) {
  using lanes::F4;
  using lanes::F8;
  using lanes::I8;
  const ReverbAlgo& row = reverb_algo_row(active_);
  const bool same = requested_ == active_;
  const auto nf = static_cast<std::int32_t>(nf_), np = static_cast<std::int32_t>(np_);
  const auto stride = static_cast<std::int32_t>(nf_ + 1);
  float* const net = lines_.data();
  float* const pre_l = predelay_.data();
  float* const pre_r = pre_l + np_ + 1;
  const float net_longest = static_cast<float>(nf - 2), pre_longest = static_cast<float>(np - 2);

  const RowLanes rl = row_lanes(row, 0.001f * rate_);
  const lanes::I4 first_four{0, stride, 2 * stride, 3 * stride};
  const I8 line_at{first_four, first_four + 4 * stride}, allpass_at{first_four + 8 * stride, first_four + 12 * stride};
  std::array<std::int32_t, 8> line_start{}, allpass_start{};
  for (int k = 0; k < 8; ++k)
    line_start[static_cast<std::size_t>(k)] = k * stride, allpass_start[static_cast<std::size_t>(k)] = (8 + k) * stride;
  const lanes::I4 pre_at{0, np + 1, 0, np + 1};
  const lanes::I4 diffuser_l_at = lanes::I4{16, 17, 18, 19} * stride, diffuser_r_at = diffuser_l_at + 4 * stride;
  const F4 quicker{1.0f, 1.13f, 1.0f, 1.13f};
  const F8 turn_sin{quicker * block_.turn_sin, quicker * block_.turn_sin};
  const F8 sign_a{F4{1, 1, -1, 1}, F4{-1, -1, 1, -1}}, sign_b{F4{1, -1, 1, 1}, F4{-1, 1, -1, -1}};
  const float diffusion = row.diffusion, out_gain = 0.5f * row.output_gain, er_level = row.early_level;
  const float glide = glide_, glide_length = 0.12f * glide_;
  const Block b = block_;
  const F8 length_to = lanes::load(design_.length), gain_to = lanes::load(design_.gain);
  const F8 damp_to = lanes::load(design_.damp);
  const bool high_cut = high_cut_on_;

  // The seven parameter glides side by side (lane 7 idle), each stepped as ParamSmoother::step.
  std::array<float, 8> values{}, targets{}, coefs{};
  for (std::size_t k = 0; k < kSmoothers; ++k)
    values[k] = smooth_[k].value, targets[k] = smooth_[k].target, coefs[k] = smooth_[k].coef;
  F8 glided = lanes::load(values);
  const F8 glide_to = lanes::load(targets), glide_by = lanes::load(coefs);
  F8 length = lanes::load(use_.length), gain = lanes::load(use_.gain), damp = lanes::load(use_.damp);
  F8 state = lanes::load(damp_state_), pc = lanes::load(phasor_cos_), ps = lanes::load(phasor_sin_);
  BiquadLanes low_cut = BiquadLanes::load(low_cut_[0], low_cut_[1]);
  BiquadLanes high_cuts = BiquadLanes::load(high_cut_[0], high_cut_[1]);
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
    glided += (glide_to - glided) * glide_by;
    length += (length_to - length) * glide_length;
    gain += (gain_to - gain) * glide;
    damp += (damp_to - damp) * glide;
    const float predelay = glided[kPredelay], size = glided[kSize], depth = glided[kDepth];
    const float early = glided[kEarly], width = glided[kWidth], mix = glided[kMix], duck_amount = glided[kDuck];
    const float s = clamp_to(size, 0.0f, 1.0f) + 0.5f;
    const float w1 = 0.5f + width / 2.0f, w2 = 0.5f - width / 2.0f;
    const float xl = left[i], xr = right[i];
    StereoLanes wet;

    if constexpr (kPath == kClassic) {
      std::int32_t j = pw + np - static_cast<std::int32_t>(b.classic_predelay);
      j -= j >= np ? np : 0;
      const float y = pre_l[j];
      pre_l[pw] = flush20((xl + xr) * 0.015f);
      if (pw == 0) pre_l[np] = pre_l[0];
      const StereoLanes lr = low_cut.process(StereoLanes{
          classic_side(combs_[0], allpasses_[0], y, b.classic_feedback, b.classic_damp),
          classic_side(combs_[1], allpasses_[1], y, b.classic_feedback, b.classic_damp), 0.0f, 0.0f});
      wet = StereoLanes{3.0f * (w1 * lr[0] + w2 * lr[1]), 3.0f * (w1 * lr[1] + w2 * lr[0]), 0.0f, 0.0f};
    } else {
      pre_l[pw] = flush20(xl);
      pre_r[pw] = flush20(xr);
      if (pw == 0) {
        pre_l[np] = pre_l[0];
        pre_r[np] = pre_r[0];
      }
      const std::int32_t pre_end = pw + np;
      const F4 pd = lanes::clamp(F4{} + predelay, 1.0f, pre_longest);
      const F4 pre_lr = lanes::read(pre_l, pre_at, pre_end, np, pd);  // left, right, left, right

      // Early reflections: even taps on the left, odd on the right, each with a softer,
      // slightly later echo on the other side.
      float e_l = 0.0f, e_r = 0.0f;
      if constexpr (kPath != kPlate) {
        const F8 t_l = lanes::clamp((predelay + rl.er_time_l * s) * rl.er_stretch, 1.0f, pre_longest);
        const F8 t_r = lanes::clamp((predelay + rl.er_time_r * s) * rl.er_stretch, 1.0f, pre_longest);
        e_l = lanes::sum(rl.er_gain_l * lanes::read(pre_l, I8{}, pre_end, np, t_l));
        e_r = lanes::sum(rl.er_gain_r * lanes::read(pre_r, I8{}, pre_end, np, t_r));
      }

      // Input diffusion: four allpasses per side in series, the right ones 7.1 % longer. Each
      // stage reads its line before anything is written this frame, so all eight reads come
      // first, four lanes a side.
      const std::int32_t end = w + nf;
      const F4 delay_l = rl.diffuser * s;
      const F4 tap_l = lanes::read(net, diffuser_l_at, end, nf, lanes::clamp(delay_l, 1.0f, net_longest));
      const F4 tap_r = lanes::read(net, diffuser_r_at, end, nf, lanes::clamp(1.071f * delay_l, 1.0f, net_longest));
      float d_l = pre_lr[0], d_r = pre_lr[1];
      for (int j = 0; j < 4; ++j) {
        const float in_l = d_l + diffusion * tap_l[j], in_r = d_r + diffusion * tap_r[j];
        net[diffuser_l_at[j] + w] = flush20(in_l);
        net[diffuser_r_at[j] + w] = flush20(in_r);
        d_l = tap_l[j] - diffusion * in_l;
        d_r = tap_r[j] - diffusion * in_r;
      }
      const F4 diffused{d_l, d_r, d_l, d_r};

      // The eight lines: modulated reads, the space allpass, damping and loop gain.
      const float m = depth * b.excursion;
      F8 v = lanes::read(net, line_at, end, nf, lanes::clamp(length + m * ps * (1.0f + 0.25f * pc), 1.0f, net_longest));
      if constexpr (kPath == kSpace) {
        const F8 dz = lanes::clamp(rl.allpass_time * std::min(s, 1.0f) + 0.3f * m * pc, 1.0f, net_longest);
        const F8 z = lanes::read(net, allpass_at, end, nf, dz);
        const F8 in = v + 0.6f * z;
        lanes::scatter(net, allpass_start, w, lanes::flush(in));
        v = z - 0.6f * in;
      }
      state = lanes::flush((1.0f - damp) * v + damp * state);
      const F8 u = gain * state;
      // Householder feedback: every line hears all others, energy kept.
      const float feedback_sum = 0.25f * lanes::sum(u);
      lanes::scatter(net, line_start, w, lanes::flush(u - feedback_sum + F8{diffused, diffused}));
      if (w == 0)
        for (std::int32_t k = 0; k < 24; ++k) net[k * stride + nf] = net[k * stride];

      const float tail = std::min(2.0f * (1.0f - early), 1.0f);
      const float er = std::min(2.0f * early, 1.0f) * er_level;
      const StereoLanes lr = low_cut.process(StereoLanes{out_gain * (tail * lanes::sum(u * sign_a) + er * e_l),
                                                         out_gain * (tail * lanes::sum(u * sign_b) + er * e_r), 0.0f,
                                                         0.0f});
      wet = StereoLanes{w1 * lr[0] + w2 * lr[1], w1 * lr[1] + w2 * lr[0], 0.0f, 0.0f};

      // Phasors turn by one complex multiplication; the odd ones 13 % faster, renormalised
      // every 256 samples.
      const F8 c0 = pc;
      pc = c0 * b.turn_cos - ps * turn_sin;
      ps = ps * b.turn_cos + c0 * turn_sin;
      if ((++counter & 255u) == 0) {
        std::array<float, 8> c, sn;
        lanes::store(c, pc);
        lanes::store(sn, ps);
        for (std::size_t k = 0; k < 8; ++k) {
          const float norm = nan_max(std::sqrt(c[k] * c[k] + sn[k] * sn[k]), 0.000001f);
          c[k] /= norm;
          sn[k] /= norm;
        }
        pc = lanes::load(c);
        ps = lanes::load(sn);
      }
    }

    if (++pw == np) pw = 0;
    if (++w == nf) w = 0;
    if (high_cut) wet = high_cuts.process(wet);
    const float dry_peak = nan_max(std::fabs(xl), std::fabs(xr));
    const float g = std::min(fade, 1.0f) * duck.gain(dry_peak, duck_amount);
    const float wet_l = flush20(wet[0] * g), wet_r = flush20(wet[1] * g);
    taps_.push(kInputTap, dry_peak);
    taps_.push(kWetTap, nan_max(std::fabs(wet_l), std::fabs(wet_r)));
    left[i] = xl * (1.0f - mix) + wet_l * mix;
    right[i] = xr * (1.0f - mix) + wet_r * mix;
  }

  lanes::store(values, glided);
  for (std::size_t k = 0; k < kSmoothers; ++k) smooth_[k].value = values[k];
  lanes::store(use_.length, length);
  lanes::store(use_.gain, gain);
  lanes::store(use_.damp, damp);
  lanes::store(damp_state_, state);
  lanes::store(phasor_cos_, pc);
  lanes::store(phasor_sin_, ps);
  low_cut.store(low_cut_[0], low_cut_[1]);
  high_cuts.store(high_cut_[0], high_cut_[1]);
  duck_ = duck;
  counter_ = counter;
  write_ = static_cast<std::uint32_t>(w);
  predelay_write_ = static_cast<std::uint32_t>(pw);
  fade_ = fade;
  return i;
}

// The AVX2 build of the loops gains its three-operand forms and wider register file; the
// arithmetic is the same (no fused multiply-add).
HM_VECTOR_CLONES std::size_t Reverb::run_active(float* left, float* right, std::size_t frames, bool fade_stepped) {
  switch (active_) {
    case 0: return run<kClassic>(left, right, frames, fade_stepped);
    case 1: return run<kPlate>(left, right, frames, fade_stepped);
    case 5: return run<kSpace>(left, right, frames, fade_stepped);
    default: return run<kReflections>(left, right, frames, fade_stepped);
  }
}

}  // namespace hm
