// Resonance detection: per-bin focus and cut-width tables, and the per-frame cut of one row.
// The per-bin loops run over plain float arrays without branches so they vectorise; the
// window maxima and prefix sums keep every frame linear in the bin count.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/dsp/vocal_rhythm/resonance.h"
#include "engine/util/decibels.h"
#include "engine/util/vector_clones.h"
#include "engine/util/numerics.h"

#if HM_HAS_VECTOR_CLONES
#include <immintrin.h>
#endif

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
    cut_width_[k] = w == 0 ? 1 : std::min<std::uint16_t>(w, kMaxCutWidth);
  }
}

// The envelope and average windows depend only on the rate and frame size, so their bounds
// are worked out once here and the per-frame loops only look them up.
void SothrenDevice::plan_windows() {
  const std::size_t b = bins(), last = b - 1;
  // M: 190 Hz in bins; the envelope looks at least that far, and a 24th of the bin index.
  const auto m = round_to<std::uint32_t>(190.0f / (s_.sample_rate / static_cast<float>(frame_size_)));
  std::size_t levels = 1;
  envelope_at_[0].resize(b);
  envelope_at_[1].resize(b);
  for (std::size_t j = 0; j < b; ++j) {
    std::size_t h = std::max<std::size_t>(m, j / 24);
    if (h < 3) h = 2;
    const std::size_t a = j > h ? j - h : 0, z = std::min(j + h, last);
    // Row p holds maxima of 2^p bins: two of them cover the window, overlapping as needed.
    const auto p = static_cast<std::size_t>(std::bit_width(z - a + 1) - 1);
    levels = std::max(levels, p + 1);
    envelope_at_[0][j] = static_cast<std::uint32_t>(p * b + a);
    envelope_at_[1][j] = static_cast<std::uint32_t>(p * b + z + 1 - (std::size_t{1} << p));
  }
  // Bins whose two entries sit at the same distances from the bin form one run, read as
  // two contiguous rows: the windows only change size every 24 bins and at the edges.
  envelope_runs_.clear();
  for (std::size_t j = 0; j < b; ++j) {
    const auto d0 = static_cast<std::int64_t>(envelope_at_[0][j]) - static_cast<std::int64_t>(j);
    const auto d1 = static_cast<std::int64_t>(envelope_at_[1][j]) - static_cast<std::int64_t>(j);
    if (envelope_runs_.empty() || envelope_runs_.back().d0 != d0 || envelope_runs_.back().d1 != d1)
      envelope_runs_.push_back({j, j + 1, d0, d1});
    else
      envelope_runs_.back().end = j + 1;
  }
  range_max_.assign(levels * b, 0.0f);
  level_db_ = std::span<float>(range_max_.data(), b);

  average_from_.resize(b);
  average_to_.resize(b);
  average_count_.resize(b);
  for (std::size_t l = 0; l < b; ++l) {
    const std::size_t w = smooth_width_[l];
    const std::size_t a = l > w ? l - w : 0, z = std::min(l + w, last);
    average_from_[l] = static_cast<std::uint32_t>(a);
    average_to_[l] = static_cast<std::uint32_t>(z + 1);
    average_count_[l] = static_cast<float>(z + 1 - a);
  }
  window_groups_.clear();
  for (std::size_t g = 0; g + 8 <= b; g += 8) {
    WindowGroup group{static_cast<std::int32_t>(average_to_[g]), static_cast<std::int32_t>(average_from_[g]), {}, {}};
    for (std::size_t lane = 0; lane < 8; ++lane) {
      const std::int64_t to = static_cast<std::int64_t>(average_to_[g + lane]) - group.to_first;
      const std::int64_t from = static_cast<std::int64_t>(average_from_[g + lane]) - group.from_first;
      if (to < 0 || to >= 16 || from < 0 || from >= 16) {
        window_groups_.clear();
        return;
      }
      group.to_lane[lane] = static_cast<std::int32_t>(to);
      group.from_lane[lane] = static_cast<std::int32_t>(from);
    }
    window_groups_.push_back(group);
  }
}

// Largest level within each bin's window, from the table of power-of-two maxima. Levels are
// never NaN (the power stays a number of at least 1e-24), so plain comparisons serve.
HM_VECTOR_CLONES void SothrenDevice::compute_envelope() {
  const std::size_t b = bins(), rows = range_max_.size() / b;
  float* t = range_max_.data();
  for (std::size_t p = 1; p < rows; ++p) {
    const float* prev = t + (p - 1) * b;
    float* cur = t + p * b;
    const std::size_t half = std::size_t{1} << (p - 1), count = b - 2 * half + 1;
    for (std::size_t i = 0; i < count; ++i) cur[i] = prev[i] > prev[i + half] ? prev[i] : prev[i + half];
  }
  float* __restrict env = envelope_db_.data();
  for (const EnvelopeRun& run : envelope_runs_) {
    const float* __restrict x = t + run.d0;
    const float* __restrict y = t + run.d1;
    for (std::size_t j = run.begin; j < run.end; ++j) env[j] = x[j] > y[j] ? x[j] : y[j];
  }
}

namespace {

// prefix[k + 1] = the sum of src[0..k], kept in 64 bits and stored as 32. Four sums at a time:
// each group adds up within itself and then takes the running total of the groups before, so
// the chain from one group to the next is a single addition.
HM_VECTOR_CLONES void running_sum(const float* __restrict src, float* __restrict prefix, std::size_t count) {
  using Quad = double __attribute__((vector_size(32)));
  using Rounded = float __attribute__((vector_size(16)));
  prefix[0] = 0.0f;
  double total = 0.0;
  std::size_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const Quad x = {src[k], src[k + 1], src[k + 2], src[k + 3]};
    const Quad zero = {};
    const Quad pairs = x + __builtin_shufflevector(zero, x, 0, 4, 5, 6);
    const Quad sums = pairs + __builtin_shufflevector(zero, pairs, 0, 1, 4, 5);
    const Quad ahead = sums + total;
    const Rounded stored = __builtin_convertvector(ahead, Rounded);
    std::memcpy(prefix + k + 1, &stored, sizeof stored);
    total += sums[3];
  }
  for (; k < count; ++k) {
    total += src[k];
    prefix[k + 1] = static_cast<float>(total);
  }
}

}  // namespace

#if HM_HAS_VECTOR_CLONES
namespace {

// Both ends of eight windows from the prefix sums: sixteen entries from the group's first end,
// each lane taking its own.
[[gnu::target("avx2")]] inline __m256 window_ends(const float* pre, std::int32_t first, const std::int32_t* lane) {
  const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lane));
  const __m256 low = _mm256_permutevar8x32_ps(_mm256_loadu_ps(pre + first), at);
  const __m256 high = _mm256_permutevar8x32_ps(_mm256_loadu_ps(pre + first + 8), at);
  return _mm256_blendv_ps(low, high, _mm256_castsi256_ps(_mm256_cmpgt_epi32(at, _mm256_set1_epi32(7))));
}

// avg = (pre[to] - pre[from]) / count, eight bins a step, as the plain loop does it.
[[gnu::target("avx2")]] void grouped_window_means(const float* pre, const SothrenDevice::WindowGroup* groups,
                                                  std::size_t count_groups, const float* count, float* avg) {
  for (std::size_t g = 0; g < count_groups; ++g) {
    const SothrenDevice::WindowGroup& w = groups[g];
    const __m256 sum = _mm256_sub_ps(window_ends(pre, w.to_first, w.to_lane), window_ends(pre, w.from_first, w.from_lane));
    _mm256_storeu_ps(avg + 8 * g, _mm256_div_ps(sum, _mm256_loadu_ps(count + 8 * g)));
  }
}

const bool kCpuHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

}  // namespace
#endif

// average_db = box mean of src over ±smooth_width bins, from a running sum kept in 64 bits.
HM_VECTOR_CLONES void SothrenDevice::moving_average(std::span<const float> src) {
  const std::size_t b = bins();
  running_sum(src.data(), prefix_.data(), b);
  const float* __restrict pre = prefix_.data();
  const std::uint32_t* __restrict from = average_from_.data();
  const std::uint32_t* __restrict to = average_to_.data();
  const float* __restrict count = average_count_.data();
  float* __restrict avg = average_db_.data();
  std::size_t l = 0;
#if HM_HAS_VECTOR_CLONES
  if (kCpuHasAvx2 && !window_groups_.empty()) {
    grouped_window_means(pre, window_groups_.data(), window_groups_.size(), count, avg);
    l = 8 * window_groups_.size();
  }
#endif
  // Gather the window sums first, so the divisions run as one vectorised loop.
  for (std::size_t k = l; k < b; ++k) avg[k] = pre[to[k]] - pre[from[k]];
  for (std::size_t k = l; k < b; ++k) avg[k] /= count[k];
}

// Each cut becomes a parabolic dip `cut_width` bins either side, read from the table of dips;
// overlaps keep the larger.
HM_VECTOR_CLONES void SothrenDevice::spread_cuts() {
  const std::size_t b = bins(), last = b - 1;
  float* __restrict spread = spread_db_.data();
  const float* __restrict targets = target_db_.data();
  for (std::size_t v = 0; v < b; ++v) {
    const float depth = targets[v];
    if (!(depth > 0.01f)) continue;
    const std::size_t c = cut_width_[v];
    const float* __restrict shape = dips_.data() + c * c + c - 1;
    const auto below = static_cast<std::ptrdiff_t>(std::min(v, c));
    const auto above = static_cast<std::ptrdiff_t>(std::min(last - v, c));
    float* __restrict centre = spread + v;
    for (std::ptrdiff_t o = -below; o <= above; ++o) {
      const float dip = shape[o] * depth;
      centre[o] = centre[o] > dip ? centre[o] : dip;
    }
  }
}

namespace {

// db[k] = 10 log10(power[k]).
HM_VECTOR_CLONES void levels_db(const float* __restrict power, float* __restrict db, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) db[k] = db_from_power(power[k]);
}

#if HM_HAS_VECTOR_CLONES
// The same with each term of the series one fused step: a level moves by at most a step of its
// last digit, far inside what the cut can tell apart.
HM_AVX2_FMA void levels_db_fma(const float* __restrict power, float* __restrict db, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) db[k] = db_from_power(power[k]);
}
#endif

}  // namespace

HM_VECTOR_CLONES void SothrenDevice::compute_reduction(std::size_t row) {
  const std::size_t b = bins(), last = b - 1;
#if HM_HAS_VECTOR_CLONES
  if (kCpuHasAvx2Fma)
    levels_db_fma(power_[row].data(), level_db_.data(), b);
  else
#endif
    levels_db(power_[row].data(), level_db_.data(), b);

  compute_envelope();
  moving_average(envelope_db_);
  // Peaks more than 3 dB over the first mean must not lift the reference they are held to.
  for (std::size_t k = 0; k < b; ++k) {
    const float lifted = average_db_[k] + 3.0f;
    target_db_[k] = lifted < envelope_db_[k] ? lifted : envelope_db_[k];  // a NaN mean yields the envelope
  }
  moving_average(target_db_);

  const float depth = s_.depth_db, threshold = s_.threshold_db;
  for (std::size_t k = 0; k < b; ++k) {
    const float t = level_db_[k] - average_db_[k] - threshold;
    const float twice = 2.0f * t;
    const float cut = (twice < depth ? twice : depth) * focus_weight_[k];
    target_db_[k] = t > 0.0f ? cut : 0.0f;
  }

  std::fill(spread_db_.begin(), spread_db_.end(), 0.0f);
  spread_cuts();  // finds nothing to spread when nothing is over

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
