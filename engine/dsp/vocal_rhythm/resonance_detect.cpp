// Resonance detection: per-bin focus and cut-width tables, and the per-frame cut of one row.
// The per-bin loops run over plain float arrays without branches so they vectorise; the
// window maxima and prefix sums keep every frame linear in the bin count.
#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/dsp/vocal_rhythm/resonance.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

constexpr float kThirdOctaveLn = 0.23104908f;  // ln 2 / 3

float smoothstep(float x) { return (3.0f - 2.0f * x) * x * x; }

}  // namespace

void SothrenDevice::compute_band_tables() {
  const float lo = nan_min(s_.low_hz, s_.high_hz);
  const float hi = nan_max(s_.low_hz, s_.high_hz);
  const float e = std::exp2((1.0f - s_.sharpness) * 0.3f + 0.02f) - 1.0f;
  const float n = static_cast<float>(frame_size_);
  for (std::size_t k = 0; k < bins(); ++k) {
    const float fk = static_cast<float>(k);
    const float f = std::max(s_.sample_rate * fk / n, 1.0f);
    // Full weight from lo to hi, fading to nothing a third of an octave beyond either end.
    const float u = std::clamp(1.0f - std::log(f / hi) / kThirdOctaveLn, 0.0f, 1.0f);
    const float v = std::clamp(std::log(f / lo) / kThirdOctaveLn + 1.0f, 0.0f, 1.0f);
    focus_weight_[k] = nan_min(smoothstep(u), smoothstep(v));
    const auto w = round_to<std::uint16_t>(fk * e);
    cut_width_[k] = w == 0 ? 1 : std::min<std::uint16_t>(w, 160);
  }
}

// Largest level within [j - h, j + h]. Row p of the table holds maxima of 2^p bins, so a
// window is two lookups. Levels are never NaN (the power stays a number of at least 1e-24).
void SothrenDevice::compute_envelope() {
  const std::size_t b = bins(), last = b - 1;
  const float* rows[32];
  rows[0] = level_db_.data();
  for (std::size_t p = 1; p < range_levels_; ++p) {
    const float* prev = rows[p - 1];
    float* cur = range_max_.data() + (p - 1) * b;
    const std::size_t half = std::size_t{1} << (p - 1), count = b - 2 * half + 1;
    for (std::size_t i = 0; i < count; ++i) cur[i] = prev[i] > prev[i + half] ? prev[i] : prev[i + half];
    rows[p] = cur;
  }
  for (std::size_t j = 0; j < b; ++j) {
    std::size_t h = std::max(envelope_min_half_, j / 24);
    if (h < 3) h = 2;
    const std::size_t a = j > h ? j - h : 0, z = std::min(j + h, last);
    const std::size_t len = z - a + 1;
    const auto p = static_cast<std::size_t>(std::bit_width(len) - 1);
    const float x = rows[p][a], y = rows[p][z + 1 - (std::size_t{1} << p)];
    envelope_db_[j] = x > y ? x : y;
  }
}

// average_db = box mean of src over ±smooth_width bins, from a running sum kept in 64 bits.
void SothrenDevice::moving_average(std::span<const float> src) {
  const std::size_t b = bins(), last = b - 1;
  double acc = 0.0;
  prefix_[0] = 0.0f;
  for (std::size_t k = 0; k < b; ++k) {
    acc += src[k];
    prefix_[k + 1] = static_cast<float>(acc);
  }
  for (std::size_t l = 0; l < b; ++l) {
    const std::size_t w = smooth_width_[l];
    const std::size_t a = l > w ? l - w : 0, z = std::min(l + w, last);
    average_db_[l] = (prefix_[z + 1] - prefix_[a]) / static_cast<float>(z + 1 - a);
  }
}

// Each cut becomes a parabolic dip `cut_width` bins either side; overlaps keep the larger.
void SothrenDevice::spread_cuts() {
  const std::size_t b = bins(), last = b - 1;
  float* spread = spread_db_.data();
  for (std::size_t v = 0; v < b; ++v) {
    const float depth = target_db_[v];
    if (!(depth > 0.01f)) continue;
    const std::size_t c = cut_width_[v];
    const std::size_t a = v > c ? v - c : 0, z = std::min(v + c, last);
    const float div = static_cast<float>(c + 1);
    const int centre = static_cast<int>(v);
    for (std::size_t i = a; i <= z; ++i) {
      const float d = static_cast<float>(std::abs(static_cast<int>(i) - centre)) / div;
      const float dip = (1.0f - d * d) * depth;
      spread[i] = spread[i] > dip ? spread[i] : dip;
    }
  }
}

void SothrenDevice::compute_reduction(std::size_t row) {
  const std::size_t b = bins(), last = b - 1;
  const float* pw = power_[row].data();
  for (std::size_t k = 0; k < b; ++k) level_db_[k] = 10.0f * std::log10(pw[k]);

  compute_envelope();
  moving_average(envelope_db_);
  // Peaks more than 3 dB over the first mean must not lift the reference they are held to.
  for (std::size_t k = 0; k < b; ++k) target_db_[k] = nan_min(envelope_db_[k], average_db_[k] + 3.0f);
  moving_average(target_db_);

  const float depth = s_.depth_db, threshold = s_.threshold_db;
  int any = 0;
  for (std::size_t k = 0; k < b; ++k) {
    const float t = level_db_[k] - average_db_[k] - threshold;
    const float cut = std::min(depth, 2.0f * t) * focus_weight_[k];
    target_db_[k] = t > 0.0f ? cut : 0.0f;
    any |= target_db_[k] > 0.0f;
  }

  std::fill(spread_db_.begin(), spread_db_.end(), 0.0f);
  if (any) spread_cuts();

  float* red = reduction_db_[row].data();
  const float* spread = spread_db_.data();
  const float attack = s_.attack_coef, release = s_.release_coef;
  auto follow = [&](std::size_t k, float s) {
    const float blurred_floor = 0.9f * spread[k];
    const float target = s > blurred_floor ? s : blurred_floor;
    float x = red[k];
    x += (target - x) * (x < target ? attack : release);
    red[k] = x < 1e-4f ? 0.0f : x;
  };
  follow(0, spread[0]);
  for (std::size_t k = 1; k < last; ++k)
    follow(k, 0.25f * spread[k - 1] + 0.5f * spread[k] + 0.25f * spread[k + 1]);
  follow(last, spread[last]);
}

}  // namespace hm
