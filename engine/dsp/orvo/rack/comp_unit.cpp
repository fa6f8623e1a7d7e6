/*
 * Runs two rack effects on stereo audio, in place: a unit that switches between one-band
 * compression and a three-band path that lifts quiet bands and lowers loud ones, and a unit that
 * runs the three-band path alone. Settings reach the one-band compressor through set_params, while
 * the other values are read from the span at each process call. The three-band path splits the
 * signal, smooths a level per band, turns it into a gain and sums the bands; filter memories and
 * levels carry over between blocks.
 */
#include "engine/dsp/orvo/rack/comp_unit.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/builtin/dynamics.h"
#include "engine/dsp/filters/biquad_lanes.h"
#include "engine/util/decibels.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Same order as values 2 to 6 of the unit, since set_params pairs them by index.
constexpr const char* kSettingKeys[5] = {"threshold_db", "ratio", "attack_ms", "release_ms", "makeup_db"};

}  // namespace

CompUnit::CompUnit() : meter_set_(compressor_.meters()) {
  applied_.fill(kNaN);
  // Each key is inserted here because set_params writes through find without checking for a miss.
  for (const char* key : kSettingKeys) settings_[key] = 0.0;
  settings_["knee_db"] = 6.0;
  settings_["mix"] = 1.0;  // the unit mixes itself
}

void CompUnit::prepare(float sample_rate) {
  rate_ = sample_rate;
  compressor_.prepare(sample_rate, Compressor::kChunk);
  bands_.prepare(sample_rate);
  // Forgetting the applied settings makes the next set_params configure the compressor again after
  // a rate change.
  applied_.fill(kNaN);
}

void CompUnit::reset() {
  compressor_.reset();
  bands_.reset();
}

std::uint32_t CompUnit::meter_decimation() const {
  // Samples per readout: 48000 Hz at 120 points a second gives 400.
  return round_to<std::uint32_t>(meter_set_->sample_rate.load() / meter_set_->points_per_second.load());
}

void CompUnit::set_params(std::span<const float> values) {
  // Skips mode and amount and stops before mix, so values must hold at least seven entries.
  const std::span<const float> wanted = values.subspan(2, applied_.size());
  // NaN never equals, so a fresh unit always takes its first settings.
  if (std::equal(applied_.begin(), applied_.end(), wanted.begin())) return;
  std::copy(wanted.begin(), wanted.end(), applied_.begin());
  for (std::size_t i = 0; i < applied_.size(); ++i) settings_.find(kSettingKeys[i])->second = applied_[i];
  compressor_.apply_params(settings_);
  ++reconfigurations_;
}

void CompUnit::process(std::span<const float> values, std::span<float> left, std::span<float> right,
                       const FxUnitContext& ctx) {
  const float mix = values[7];
  const std::size_t n = std::min(left.size(), right.size());
  if (values[0] >= 0.5f) {
    bands_.process(values[1], values[4], values[5], db_to_gain(values[6]), mix, left.first(n), right.first(n));
    return;
  }
  // The compressor runs on copies so that the unit's own mix can blend it with the dry signal.
  float wet_l[Compressor::kChunk], wet_r[Compressor::kChunk];
  for (std::size_t at = 0; at < n; at += Compressor::kChunk) {
    const std::size_t m = std::min(Compressor::kChunk, n - at);
    float* l = left.data() + at;
    float* r = right.data() + at;
    std::copy_n(l, m, wet_l);
    std::copy_n(r, m, wet_r);
    compressor_.process(std::span<float>(wet_l, m), std::span<float>(wet_r, m), chunk_context(ctx.ctx, at, m));
    for (std::size_t j = 0; j < m; ++j) {
      l[j] += (wet_l[j] - l[j]) * mix;
      r[j] += (wet_r[j] - r[j]) * mix;
    }
  }
}

float OttBands::gain_change_db(float level_db, float amount) {
  // At amount 1, -50 dB is lifted by 16 x 0.6 = 9.6 dB and -4 dB is lowered by 12 x 0.75 = 9 dB.
  // At -70 dB the lift hits its 18 dB cap and the gate halves it to 9; from -80 dB down it is
  // zero. Between -34 and -16 dB nothing changes.
  const float up = std::min(std::max(-34.0f - level_db, 0.0f) * 0.6f, 18.0f);
  const float gate = clamp_to((level_db + 80.0f) / 20.0f, 0.0f, 1.0f);
  const float down = std::max(level_db + 16.0f, 0.0f) * -0.75f;
  return (gate * up + down) * amount;
}

void OttBands::meters(std::array<float, 8>& out) const {
  for (std::size_t b = 0; b < 3; ++b) {
    // Slots 6 and 7 of the output are left untouched.
    out[b] = levels_[b];
    out[3 + b] = gain_change_db(levels_[b], amount_);
  }
}

void OttBands::process(float amount, float attack_ms, float release_ms, float makeup, float mix,
                       std::span<float> left, std::span<float> right) {
  amount_ = amount;
  // The low band moves three times slower than the mid, the high band 2.5 times faster.
  constexpr float kSpeed[3] = {3.0f, 1.0f, 0.4f};
  float attack[3], release[3];
  // A time of 0 ms means the shortest, 0.01 ms, for every band alike.
  attack_ms = nan_max(attack_ms, 0.01f);
  release_ms = nan_max(release_ms, 0.01f);
  for (std::size_t b = 0; b < 3; ++b) {
    attack[b] = dynamics_time_coef(kSpeed[b] * attack_ms, rate_);
    release[b] = dynamics_time_coef(kSpeed[b] * release_ms, rate_);
  }
  auto& x = crossover_.sections;
  BiquadLanes f[8];
  for (std::size_t k = 0; k < 8; ++k) f[k] = BiquadLanes::load(x[k], x[8 + k]);
  // In stages over runs of 64 samples: the split, the band levels (three independent serial
  // chains side by side), the gains as plain loops, and the sum.
  constexpr std::size_t kRun = 64;
  StereoLanes split[3][kRun];
  float level[3][kRun];
  const std::size_t n = std::min(left.size(), right.size());
  for (std::size_t at = 0; at < n; at += kRun) {
    const std::size_t m = std::min(kRun, n - at);
    float* l = left.data() + at;
    float* r = right.data() + at;
    for (std::size_t j = 0; j < m; ++j) {
      const StereoLanes in = {l[j], r[j], 0.0f, 0.0f};
      // Both upper bands start from what passed the 120 Hz high-passes; the 2500 Hz sections then
      // part them.
      const StereoLanes rest = f[3].process(f[2].process(in));
      split[0][j] = f[1].process(f[0].process(in));
      split[1][j] = f[5].process(f[4].process(rest));
      split[2][j] = f[7].process(f[6].process(rest));
    }
    for (std::size_t b = 0; b < 3; ++b) {
      for (std::size_t j = 0; j < m; ++j) level[b][j] = level_db(linked_peak(split[b][j][0], split[b][j][1]));
    }
    float lv[3] = {levels_[0], levels_[1], levels_[2]};
    for (std::size_t j = 0; j < m; ++j) {
      for (std::size_t b = 0; b < 3; ++b) {
        const float now = level[b][j];
        // The coefficient is the share of the old distance kept: going from -40 dB towards -20 dB
        // with 0.9 gives -38 dB.
        lv[b] = now + (lv[b] - now) * blend(now > lv[b], attack[b], release[b]);
        level[b][j] = lv[b];
      }
    }
    for (std::size_t b = 0; b < 3; ++b) {
      levels_[b] = lv[b];
      // The array changes here from smoothed dB to linear gain, which the sum below multiplies in.
      for (std::size_t j = 0; j < m; ++j) level[b][j] = gain_from_db_approx(gain_change_db(level[b][j], amount));
    }
    for (std::size_t j = 0; j < m; ++j) {
      const StereoLanes wet = (split[0][j] * level[0][j] + split[1][j] * level[1][j] + split[2][j] * level[2][j]) * makeup;
      l[j] += (wet[0] - l[j]) * mix;
      r[j] += (wet[1] - r[j]) * mix;
    }
  }
  for (std::size_t k = 0; k < 8; ++k) {
    f[k].flush_tiny();
    f[k].store(x[k], x[8 + k]);
  }
}

void OttUnit::process(std::span<const float> values, std::span<float> left, std::span<float> right,
                      const FxUnitContext&) {
  bands_.process(values[0], values[1], values[2], db_to_gain(values[3]), values[4], left, right);
}

}  // namespace hm
