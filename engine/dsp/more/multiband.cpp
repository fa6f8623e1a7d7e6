#include "engine/dsp/more/multiband.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/dsp/builtin/dynamics.h"
#include "engine/util/decibels.h"
#include "engine/util/sound_limits.h"

namespace hm {
namespace {

constexpr float kButterworthQ = 0.70710677f;
// Parameter names per band: threshold, ratio, make-up gain.
constexpr std::string_view kBandNames[3][3] = {
    {"low_threshold_db", "low_ratio", "low_gain_db"},
    {"mid_threshold_db", "mid_ratio", "mid_gain_db"},
    {"high_threshold_db", "high_ratio", "high_gain_db"},
};

using F4 = float __attribute__((vector_size(16)));

// Four sections run side by side, one per lane, each exactly as Biquad::process runs it. The
// sections stay the stored state: a chunk gathers them into lanes and scatters them back.
struct Lanes {
  F4 b0{}, b1{}, b2{}, a1{}, a2{}, z1{}, z2{};
  std::array<Biquad*, 4> src;

  explicit Lanes(std::array<Biquad*, 4> s) : src(s) {
    auto gather = [&s](auto field) { return F4{field(*s[0]), field(*s[1]), field(*s[2]), field(*s[3])}; };
    b0 = gather([](const Biquad& q) { return q.coeffs.b0; });
    b1 = gather([](const Biquad& q) { return q.coeffs.b1; });
    b2 = gather([](const Biquad& q) { return q.coeffs.b2; });
    a1 = gather([](const Biquad& q) { return q.coeffs.a1; });
    a2 = gather([](const Biquad& q) { return q.coeffs.a2; });
    z1 = gather([](const Biquad& q) { return q.z1; });
    z2 = gather([](const Biquad& q) { return q.z2; });
  }
  ~Lanes() {
    for (std::size_t l = 0; l < 4; ++l) src[l]->z1 = z1[l], src[l]->z2 = z2[l];
  }
  F4 process(F4 x) {
    const F4 y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

// The first and second sections of both channels' low-pass and high-pass pairs of a group:
// lanes left low, right low, left high, right high.
struct GroupLanes {
  Lanes first, second;
  explicit GroupLanes(MultibandCompressor::Pair& g)
      : first({&g[0].s[0], &g[1].s[0], &g[0].s[2], &g[1].s[2]}),
        second({&g[0].s[1], &g[1].s[1], &g[0].s[3], &g[1].s[3]}) {}
  // (left, right) in, (left low, right low, left high, right high) out.
  F4 split(float l, float r) { return second.process(first.process(F4{l, r, l, r})); }
};

}  // namespace

MultibandCompressor::MultibandCompressor() : taps_(TapSet::make(6, 2)) {}

float MultibandCompressor::high_crossover(float low_hz, float high_hz) { return nan_max(high_hz, 1.5f * low_hz); }

void MultibandCompressor::prepare(float sample_rate, std::size_t) {
  sample_rate_ = sample_rate;
  taps_.prepare(sample_rate);
}

void MultibandCompressor::apply_params(const ParamMap& p) {
  const float low_hz = param_f32(p, "low_freq", 150.0f);
  const float high_hz = high_crossover(low_hz, param_f32(p, "high_freq", 3000.0f));
  const float at[5] = {low_hz, high_hz, high_hz, low_hz, high_hz};
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    const BiquadCoeffs lp = biquad_design(BiquadKind::LowPass, sample_rate_, at[g], kButterworthQ, 0.0f);
    const BiquadCoeffs hp = biquad_design(BiquadKind::HighPass, sample_rate_, at[g], kButterworthQ, 0.0f);
    for (Crossover& x : groups_[g]) {  // the states stay, so a moved crossover does not click
      x.s[0].coeffs = x.s[1].coeffs = lp;
      x.s[2].coeffs = x.s[3].coeffs = hp;
    }
  }
  for (std::size_t b = 0; b < 3; ++b) {
    threshold_db_[b] = param_f32(p, kBandNames[b][0], -20.0f);
    ratio_[b] = nan_max(param_f32(p, kBandNames[b][1], 2.0f), 1.0f);
    makeup_[b] = db_to_gain(param_f32(p, kBandNames[b][2], 0.0f));
  }
  attack_coef_ = dynamics_time_coef(param_f32(p, "attack_ms", 15.0f), sample_rate_);
  release_coef_ = dynamics_time_coef(param_f32(p, "release_ms", 150.0f), sample_rate_);
}

void MultibandCompressor::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  constexpr std::size_t kChunk = 64;
  const std::size_t frames = left.size();
  const Sidechain* sc = usable_sidechain(ctx, frames);
  Tap& scope_in = taps_.set().taps[6];
  Tap& scope_out = taps_.set().taps[7];
  std::array<float, 3> most{};
  // Each chunk runs in stages: the filters and envelopes sample by sample, the logarithms and
  // powers as plain loops over the chunk that vectorise.
  float band[3][2][kChunk], level[3][kChunk], gain[3][kChunk];
  for (std::size_t at = 0; at < frames; at += kChunk) {
    const std::size_t n = std::min(kChunk, frames - at);
    float* const xl = left.data() + at;
    float* const xr = right.data() + at;
    GroupLanes low_x(groups_[0]), high_x(groups_[1]), all_pass(groups_[2]);
    for (std::size_t i = 0; i < n; ++i) {
      scope_in.write((xl[i] + xr[i]) * 0.5f);
      const F4 split = low_x.split(xl[i], xr[i]);
      const F4 upper = high_x.split(split[2], split[3]);
      // The low band passes the high crossover's all-pass so it stays in phase with the rest.
      const F4 low = all_pass.split(split[0], split[1]);
      band[0][0][i] = low[0] + low[2];
      band[0][1][i] = low[1] + low[3];
      band[1][0][i] = upper[0];
      band[1][1][i] = upper[1];
      band[2][0][i] = upper[2];
      band[2][1][i] = upper[3];
    }
    if (sc) {
      GroupLanes key_low_x(groups_[3]), key_high_x(groups_[4]);
      for (std::size_t i = 0; i < n; ++i) {
        const F4 split = key_low_x.split(sc->left[at + i], sc->right[at + i]);
        const F4 upper = key_high_x.split(split[2], split[3]);
        level[0][i] = linked_peak(split[0], split[1]);
        level[1][i] = linked_peak(upper[0], upper[1]);
        level[2][i] = linked_peak(upper[2], upper[3]);
      }
    } else {
      for (std::size_t b = 0; b < 3; ++b)
        for (std::size_t i = 0; i < n; ++i) level[b][i] = linked_peak(band[b][0][i], band[b][1][i]);
    }
    for (std::size_t b = 0; b < 3; ++b)
      for (std::size_t i = 0; i < n; ++i) {
        most[b] = nan_max(most[b], level[b][i]);
        taps_.push(3 + b, level[b][i]);
      }
    for (std::size_t b = 0; b < 3; ++b) {
      for (std::size_t i = 0; i < n; ++i) level[b][i] = level_db(level[b][i]);
      const float slope = 1.0f - 1.0f / ratio_[b];
      float env = envelope_db_[b];
      for (std::size_t i = 0; i < n; ++i) {
        const float target = slope * std::max(0.0f, level[b][i] - threshold_db_[b]);
        env = target + (env - target) * (target > env ? attack_coef_ : release_coef_);
        gain[b][i] = env;
        taps_.push(b, env);
      }
      envelope_db_[b] = env;
      for (std::size_t i = 0; i < n; ++i) gain[b][i] = gain_from_db(-gain[b][i]) * makeup_[b];
    }
    for (std::size_t i = 0; i < n; ++i) {
      // Summed low, mid, high.
      xl[i] = (band[0][0][i] * gain[0][i] + band[1][0][i] * gain[1][i]) + band[2][0][i] * gain[2][i];
      xr[i] = (band[0][1][i] * gain[0][i] + band[1][1][i] * gain[1][i]) + band[2][1][i] * gain[2][i];
      scope_out.write((xl[i] + xr[i]) * 0.5f);
    }
  }
  TapSet& set = taps_.set();
  for (std::size_t b = 0; b < 3; ++b) {
    set.set_value(b, envelope_db_[b]);
    set.set_value(3 + b, level_db(most[b]));  // -180 dB for an empty block
  }
  if (runaway_output(left, right)) reset();  // what absurd input left in the filters
}

void MultibandCompressor::reset() {
  envelope_db_.fill(0.0f);
  for (Pair& pair : groups_)
    for (Crossover& x : pair)
      for (Biquad& s : x.s) s.clear();
}

}  // namespace hm
