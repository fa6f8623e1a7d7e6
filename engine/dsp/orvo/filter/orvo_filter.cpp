#include "engine/dsp/orvo/filter/orvo_filter.h"

#include <algorithm>
#include <array>
#include <utility>
#include <bit>
#include <cmath>

namespace hm {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kSqrt2 = 1.4142135f;
constexpr float kVowels[5][3] = {
    {730, 1090, 2440}, {530, 1840, 2480}, {270, 2290, 3010}, {570, 840, 2410}, {300, 870, 2240}};

float clamp01(float v) { return std::fmin(std::fmax(v, 0.0f), 1.0f); }

// A rational tanh reaching exactly +-1 at +-3; the argument is already within [-3, 3].
inline float soft_clip(float u) { return u * (u * u + 27.0f) / (9.0f * u * u + 27.0f); }

inline float drive_input(float x, float drive) {
  const float a = 1.0f + 7.0f * drive;
  const float u = std::clamp(a * x, -3.0f, 3.0f);
  return soft_clip(u) / std::sqrt(a);
}

// One trapezoidal state-variable section; s points at its two integrator states.
struct SvfOut {
  float low, band, in;
};
inline SvfOut svf(float in, float g, float k, float* s) {
  const float a1 = 1.0f / (1.0f + g * (g + k));
  const float a2 = g * a1;
  const float a3 = g * a2;
  const float p = in - s[1];
  const float b = a1 * s[0] + a2 * p;
  const float l = s[1] + a2 * s[0] + a3 * p;
  s[0] = 2.0f * b - s[0];
  s[1] = 2.0f * l - s[1];
  return {l, b, in};
}
inline float high(const SvfOut& o, float k) { return o.in - k * o.band - o.low; }

using Glide = OrvoFilterGlide;

// What one block's samples need, worked out once per block.
struct BlockPlan {
  Glide start, step;
  float formant_g[3];
  float d0, d_step, damping;
  std::size_t n, comb_len;
};

// One channel's memories while a block runs over it.
struct Channel {
  float* x;
  float* sections;
  float* ladder;
  float* comb;
  std::size_t w;
  float z;
};

// The sample loop per type and drive state: the type is fixed for the whole block, so each
// type gets a loop of its own rather than a branch per sample. The two channels step side by
// side, so their two recursions overlap in the processor instead of waiting on each other.
template <OrvoFilterKind K, bool kDriven>
void run_block(const BlockPlan& b, Channel (&c)[2]) {
  using enum OrvoFilterKind;
  const Glide& start = b.start;
  const Glide& step = b.step;
  [[maybe_unused]] const std::size_t mask = b.comb_len - 1;
  std::size_t w = c[0].w;
  float z[2] = {c[0].z, c[1].z};
  for (std::size_t i = 0; i < b.n; ++i) {
    const float t = static_cast<float>(i + 1);
    const float g = start.g + t * step.g;
    const float kk = start.k + t * step.k;
    const float mix = start.mix + t * step.mix;
    const float drive = start.drive + t * step.drive;
    [[maybe_unused]] const float d = b.d0 + t * b.d_step;
    for (std::size_t ch = 0; ch < 2; ++ch) {
      [[maybe_unused]] float* const st = c[ch].sections;
      [[maybe_unused]] float* const lad = c[ch].ladder;
      [[maybe_unused]] float* const buf = c[ch].comb;
      const float dry = c[ch].x[i];
      float in = dry;
      if constexpr (kDriven) in = drive_input(dry, drive);
      float wet;
      if constexpr (K == lp12) {
        wet = svf(in, g, kk, st).low;
      } else if constexpr (K == hp12) {
        wet = high(svf(in, g, kk, st), kk);
      } else if constexpr (K == bp) {
        wet = kk * svf(in, g, kk, st).band;
      } else if constexpr (K == notch) {
        wet = in - kk * svf(in, g, kk, st).band;
      } else if constexpr (K == peak) {
        const SvfOut o = svf(in, g, kk, st);
        wet = 2.0f * o.low - in + kk * o.band;
      } else if constexpr (K == lp24) {
        const float first = svf(in, g, kk, st).low;
        wet = svf(first, g, kSqrt2, st + 2).low;
      } else if constexpr (K == hp24) {
        const float first = high(svf(in, g, kk, st), kk);
        wet = high(svf(first, g, kSqrt2, st + 2), kSqrt2);
      } else if constexpr (K == ladder) {
        const float G = g / (1.0f + g);
        const float G2 = G * G;
        const float S = (G2 * G * lad[0] + G2 * lad[1] + G * lad[2] + lad[3]) / (1.0f + g);
        const float u =
            std::clamp(((1.0f + 0.5f * kk) * in - kk * S) / (1.0f + kk * G2 * G2), -3.0f, 3.0f);
        float y = soft_clip(u);
        for (std::size_t j = 0; j < 4; ++j) {
          const float v = (y - lad[j]) * G;
          y = lad[j] + v;
          lad[j] = y + v;
        }
        wet = y;
      } else if constexpr (K == comb) {
        const float pos = static_cast<float>(w + b.comb_len) - d;
        const auto ip = static_cast<std::size_t>(pos);
        const float f = pos - static_cast<float>(ip);
        const float a = buf[ip & mask];
        const float tap = a + f * (buf[(ip + 1) & mask] - a);
        z[ch] = tap + b.damping * (z[ch] - tap);
        // The tiny offset keeps the feedback path out of denormal numbers.
        const float y = in + kk * z[ch] + 1e-20f;
        buf[w] = y;
        wet = (1.0f - 0.5f * kk) * y;
      } else {
        const float b1 = svf(in, b.formant_g[0], kk, st).band;
        const float b2 = svf(in, b.formant_g[1], kk, st + 2).band;
        const float b3 = svf(in, b.formant_g[2], kk, st + 4).band;
        wet = 2.0f * kk * (b1 + 0.6f * b2 + 0.35f * b3);
      }
      c[ch].x[i] = dry + mix * (wet - dry);
    }
    if constexpr (K == comb) w = (w + 1) & mask;
  }
  for (std::size_t ch = 0; ch < 2; ++ch) {
    c[ch].w = w;
    c[ch].z = z[ch];
  }
}

using Runner = void (*)(const BlockPlan&, Channel (&)[2]);
template <bool kDriven, std::size_t... I>
constexpr std::array<Runner, sizeof...(I)> runners(std::index_sequence<I...>) {
  return {&run_block<static_cast<OrvoFilterKind>(I), kDriven>...};
}

}  // namespace

void OrvoFilter::prepare(float sample_rate) {
  rate_ = sample_rate;
  const auto need = static_cast<std::size_t>(std::floor(sample_rate / 25.0f)) + 8;
  comb_len_ = std::bit_ceil(need);
  comb_.assign(2 * comb_len_, 0.0f);
  reset();
}

void OrvoFilter::reset() {
  std::fill(comb_.begin(), comb_.end(), 0.0f);
  comb_write_ = 0;
  for (auto& ch : sections_) std::fill(std::begin(ch), std::end(ch), 0.0f);
  for (auto& ch : ladder_) std::fill(std::begin(ch), std::end(ch), 0.0f);
  damp_[0] = damp_[1] = 0.0f;
  primed_ = false;
}

void OrvoFilter::process(const OrvoFilterSettings& s, std::span<float> left,
                         std::span<float> right) {
  // A right channel longer than the left would run past the glide's end; both channels
  // cover the samples they share.
  const std::size_t n = std::min(left.size(), right.size());
  if (n == 0) return;
  // Type numbers past the list act as its last type, as every other option list of the synth does.
  const auto kind = static_cast<OrvoFilterKind>(std::min(s.kind, kOrvoFilterKinds - 1));

  // Block set-up: every transcendental function of the block is here.
  const float fc = std::fmin(std::fmax(s.cutoff, 16.0f), 0.46f * rate_);
  const float r = clamp01(s.resonance);
  float k;
  switch (kind) {
    case OrvoFilterKind::ladder: k = 3.9f * r; break;
    case OrvoFilterKind::comb: k = 0.985f * r; break;
    case OrvoFilterKind::formant: k = 1.0f / (16.0f * r + 4.0f); break;
    default: k = 1.0f / (0.707f * std::pow(40.0f, r)); break;
  }
  const Glide target{std::tan(kPi * fc / rate_), k, clamp01(s.drive), clamp01(s.mix)};
  const float morph = clamp01(s.morph);
  Glide start = target;
  float start_cutoff = fc;
  if (primed_) {
    start = prev_;
    start_cutoff = prev_cutoff_;
  }
  primed_ = true;
  prev_ = target;
  prev_cutoff_ = fc;

  const float inv_n = 1.0f / static_cast<float>(n);
  const Glide step{(target.g - start.g) * inv_n, (target.k - start.k) * inv_n,
                   (target.drive - start.drive) * inv_n, (target.mix - start.mix) * inv_n};
  const bool driven = start.drive > 0.0f || target.drive > 0.0f;

  float formant_g[3] = {};
  if (kind == OrvoFilterKind::formant) {
    const float p = 4.0f * morph;
    const std::size_t j = std::min<std::size_t>(static_cast<std::size_t>(p), 3);
    const float f = p - static_cast<float>(j);
    for (std::size_t m = 0; m < 3; ++m) {
      const float hz = (kVowels[j][m] + f * (kVowels[j + 1][m] - kVowels[j][m])) * fc / 1000.0f;
      formant_g[m] = std::tan(kPi * std::fmin(std::fmax(hz, 30.0f), 0.45f * rate_) / rate_);
    }
  }
  const float comb_max = static_cast<float>(comb_len_) - 2.0f;
  BlockPlan plan;
  plan.start = start;
  plan.step = step;
  std::copy(std::begin(formant_g), std::end(formant_g), std::begin(plan.formant_g));
  plan.d0 = std::fmin(comb_max, std::fmax(2.0f, rate_ / start_cutoff));
  const float d1 = std::fmin(comb_max, std::fmax(2.0f, rate_ / fc));
  plan.d_step = (d1 - plan.d0) * inv_n;
  plan.damping = 0.9f * morph;
  plan.n = n;
  plan.comb_len = comb_len_;

  static constexpr auto kPlain = runners<false>(std::make_index_sequence<kOrvoFilterKinds>{});
  static constexpr auto kDriven = runners<true>(std::make_index_sequence<kOrvoFilterKinds>{});
  const Runner run = (driven ? kDriven : kPlain)[static_cast<std::size_t>(kind)];
  Channel channels[2];
  for (std::size_t ch = 0; ch < 2; ++ch)
    channels[ch] = Channel{ch == 0 ? left.data() : right.data(), sections_[ch], ladder_[ch],
                           comb_.data() + ch * comb_len_, comb_write_, damp_[ch]};
  run(plan, channels);
  for (std::size_t ch = 0; ch < 2; ++ch) damp_[ch] = channels[ch].z;
  comb_write_ = channels[1].w;
}

}  // namespace hm
