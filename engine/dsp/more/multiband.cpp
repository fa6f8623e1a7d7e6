#include "engine/dsp/more/multiband.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/dsp/builtin/dynamics.h"
#include "engine/util/decibels.h"

namespace hm {
namespace {

constexpr float kButterworthQ = 0.70710677f;
// Parameter names per band: threshold, ratio, make-up gain.
constexpr std::string_view kBandNames[3][3] = {
    {"low_threshold_db", "low_ratio", "low_gain_db"},
    {"mid_threshold_db", "mid_ratio", "mid_gain_db"},
    {"high_threshold_db", "high_ratio", "high_gain_db"},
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
  const std::size_t n = left.size();
  const Sidechain* sc = usable_sidechain(ctx, n);
  Tap& scope_in = taps_.set().taps[6];
  Tap& scope_out = taps_.set().taps[7];
  std::array<float, 3> most{};
  for (std::size_t i = 0; i < n; ++i) {
    std::array<float, 3> key{};
    if (sc) {
      float kb[2][3];
      const float k[2] = {sc->left[i], sc->right[i]};
      for (std::size_t ch = 0; ch < 2; ++ch) {
        kb[ch][0] = groups_[3][ch].low(k[ch]);
        const float rest = groups_[3][ch].high(k[ch]);
        kb[ch][1] = groups_[4][ch].low(rest);
        kb[ch][2] = groups_[4][ch].high(rest);
      }
      for (std::size_t b = 0; b < 3; ++b) key[b] = linked_peak(kb[0][b], kb[1][b]);
    }
    const float x[2] = {left[i], right[i]};
    scope_in.write((x[0] + x[1]) * 0.5f);
    float band[2][3];
    for (std::size_t ch = 0; ch < 2; ++ch) {
      const float low = groups_[0][ch].low(x[ch]);
      const float rest = groups_[0][ch].high(x[ch]);
      band[ch][1] = groups_[1][ch].low(rest);
      band[ch][2] = groups_[1][ch].high(rest);
      // The low band passes the high crossover's all-pass so it stays in phase with the rest.
      band[ch][0] = groups_[2][ch].low(low) + groups_[2][ch].high(low);
    }
    float out[2] = {0.0f, 0.0f};
    for (std::size_t b = 0; b < 3; ++b) {
      const float d = sc ? key[b] : linked_peak(band[0][b], band[1][b]);
      most[b] = nan_max(most[b], d);
      taps_.push(3 + b, d);
      const float over = std::max(0.0f, level_db(d) - threshold_db_[b]);
      const float target = (1.0f - 1.0f / ratio_[b]) * over;
      const float k = target > envelope_db_[b] ? attack_coef_ : release_coef_;
      envelope_db_[b] = target + (envelope_db_[b] - target) * k;
      taps_.push(b, envelope_db_[b]);
      const float g = gain_from_db(-envelope_db_[b]) * makeup_[b];
      out[0] += band[0][b] * g;
      out[1] += band[1][b] * g;
    }
    left[i] = out[0];
    right[i] = out[1];
    scope_out.write((out[0] + out[1]) * 0.5f);
  }
  TapSet& set = taps_.set();
  for (std::size_t b = 0; b < 3; ++b) {
    set.set_value(b, envelope_db_[b]);
    set.set_value(3 + b, level_db(most[b]));  // -180 dB for an empty block
  }
}

void MultibandCompressor::reset() {
  envelope_db_.fill(0.0f);
  for (Pair& pair : groups_)
    for (Crossover& x : pair)
      for (Biquad& s : x.s) s.clear();
}

}  // namespace hm
