/*
 * Distorts stereo audio in place with one of ten types, chosen by the first value. The process
 * method splits off the lows when asked, sends the rest through a curve or a sample-and-hold, then
 * a low-pass and DC removal, adds the lows back, optionally restores the input's dynamics and
 * blends with the dry signal. The rate given to prepare sets the coefficients; filter memories,
 * held samples and level followers persist across blocks until reset.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/dsp/color/saturation_curves.h"
#include "engine/dsp/orvo/rack/units.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

// A rational tanh: it reaches +-1 at v = +-3.
float rational_clip(float v) {
  // Callers clamp to +-3 first, because beyond it the curve grows past 1: v = 6 gives about 1.08.
  const float v2 = v * v;
  return (v2 + 27.0f) * v / (9.0f * v2 + 27.0f);
}
constexpr float kRationalAtHalf = 0.465812f;  // rational_clip(0.5): re-centres the asymmetric curve

unsigned dist_type(float v) { return std::min(saturating_cast<unsigned>(v), 9u); }

// The memoryless shapers; g is the drive gain, n the level make-up 1 / sqrt(g).
float shape_with(unsigned type, float v, float g, float n) {
  const float u = v * g;
  // At 36 dB of drive n falls to about 0.13, so the folding and sine curves keep at least 0.35.
  const float n_fold = std::max(n, 0.35f);
  switch (type) {
    case 0:
    case 1:
    case 2:
    case 3:
      return saturation_curve(static_cast<std::uint8_t>(type), u) * n;
    case 4: {
      // Triangle fold with period 4: u = 1.5 gives f = 2.5 and comes back as 0.5.
      float f = std::fmod(u + 1.0f, 4.0f);
      if (f < 0.0f) f += 4.0f;
      return (f < 2.0f ? f - 1.0f : 3.0f - f) * n_fold;
    }
    case 6:
      if (u > 0.0f) return (1.0f - std::exp(-1.6f * u)) * n;
      return rational_clip(clamp_to(0.5f * u, -3.0f, 3.0f)) * 1.2f * n;
    case 7:
      return std::sin(u * std::numbers::pi_v<float> * 0.5f) * n_fold;
    case 9:
      return (rational_clip(clamp_to(u + 0.5f, -3.0f, 3.0f)) - kRationalAtHalf) * n * 1.2f;
    default:
      return v;  // the two sample-and-hold types are not memoryless
  }
}

}  // namespace

float DistUnit::shape(unsigned type, float v, float drive_db) {
  const float g = db_to_gain(drive_db);
  return shape_with(type, v, g, 1.0f / std::sqrt(g));
}

void DistUnit::prepare(float sample_rate) {
  rate_ = sample_rate;
  reset();
  // Zeroed cutoffs make the next process with other cutoffs design both filters for the new rate.
  tone_hz_ = pre_hz_ = 0.0f;
}

void DistUnit::reset() {
  for (int c = 0; c < 2; ++c) {
    tone_[c].clear();
    pre_[c].clear();
    held_[c] = dc_[c] = 0.0f;
  }
  counter_ = in_level_ = out_level_ = 0.0f;
}

void DistUnit::meters(std::array<float, 8>& out) {
  out[0] = in_level_;
  out[1] = out_level_;
}

void DistUnit::process(std::span<const float> values, std::span<float> left,
                       std::span<float> right, const FxUnitContext&) {
  const unsigned type = dist_type(values[0]);
  const float drive = values[1], tone = values[2], mix = values[3], pre = values[4];
  const float dynamics = values[5];
  if (tone != tone_hz_ || pre != pre_hz_) {
    tone_hz_ = tone;
    pre_hz_ = pre;
    const BiquadCoeffs lp = biquad_design(BiquadKind::LowPass, rate_, tone, 0.707f, 0.0f);
    const BiquadCoeffs hp = biquad_design(BiquadKind::HighPass, rate_, pre, 0.707f, 0.0f);
    for (int c = 0; c < 2; ++c) {
      tone_[c].coeffs = lp;
      pre_[c].coeffs = hp;
    }
  }
  const float g = db_to_gain(drive);
  const float w = drive / 36.0f;
  const float n = 1.0f / std::sqrt(g);
  // From 4096 steps per unit at 0 dB to about 5.7 at 36 dB.
  const float steps = std::exp2(12.0f - 9.5f * w);
  const float hold = 1.0f + w * (type == 8 ? 60.0f : 24.0f) * rate_ / 48000.0f;
  const float dc_coef = 1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * 12.0f / rate_);
  const float level_coef = 1.0f - std::exp(-1.0f / (0.02f * rate_));
  const bool split = pre > 25.0f;
  const std::size_t len = std::min(left.size(), right.size());
  float* io[2] = {left.data(), right.data()};
  for (std::size_t j = 0; j < len; ++j) {
    // The remainder carries over, so a hold of 2.5 takes samples after gaps of 3 and 2 in turn.
    const float r = counter_ + 1.0f;
    const bool take = hold <= r;
    counter_ = take ? r - hold : r;
    float x[2], out[2];
    for (int c = 0; c < 2; ++c) {
      x[c] = io[c][j];
      float v = x[c], d = 0.0f;
      if (split) {
        v = pre_[c].process(x[c]);
        // What the high-pass removed skips the shaper, the tone filter and the DC removal.
        d = x[c] - v;
      }
      float y;
      if (type == 5) {
        if (take) held_[c] = round_half_away(v * steps) / steps;
        y = held_[c];
      } else if (type == 8) {
        if (take) held_[c] = v;
        y = held_[c];
      } else {
        y = shape_with(type, v, g, n);
      }
      const float s = tone_[c].process(y);
      dc_[c] += (s - dc_[c]) * dc_coef;
      out[c] = d + (s - dc_[c]);
    }
    // fmax drops a NaN operand, so a NaN sample cannot poison the followers.
    in_level_ += (std::fmax(std::fabs(x[0]), std::fabs(x[1])) - in_level_) * level_coef;
    out_level_ += (std::fmax(std::fabs(out[0]), std::fabs(out[1])) - out_level_) * level_coef;
    if (dynamics > 0.0f) {
      // With levels of 0.1 in and 0.4 out the ratio is 0.25, and dynamics at 0.5 then halves the
      // output.
      const float ratio = clamp_to(in_level_ / std::max(out_level_, 0.00001f), 0.05f, 8.0f);
      const float gain = std::pow(ratio, dynamics);
      out[0] *= gain;
      out[1] *= gain;
    }
    for (int c = 0; c < 2; ++c) io[c][j] = x[c] + (out[c] - x[c]) * mix;
  }
}

}  // namespace hm
