/*
 * Computes harmonic spectra from formulas, with x moving each shape along its sweep. Most kinds
 * work out a level and a phase per harmonic and add them through add_partial, so they rely on
 * zeroed bins. morph instead overwrites the bins from two scratch base waves, comb scales a base
 * wave in place, and growl adds two moving resonances and sends the sum through growl_fold. All
 * randomness comes from hash01 over parameters and indices, so equal inputs give equal frames.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/dsp/orvo/recipes/kinds.h"
#include "engine/dsp/orvo/recipes/recipe_core.h"

namespace hm::recipes {
namespace {

// A path through the rows of VOWEL_FORMANTS. length counts the entries in use and must be at least
// 2, because vocal interpolates between neighbours and subtracts 2 from it; the slots after it are
// never read.
struct VowelSequence {
  std::uint64_t length;
  std::uint64_t vowels[5];
};
constexpr VowelSequence VOWEL_SEQUENCES[10] = {
    {5, {0, 1, 2, 3, 4}}, {3, {0, 3, 4}}, {3, {2, 1, 0}}, {3, {4, 2, 4}},    {3, {3, 0, 1}},
    {3, {4, 0, 4}},       {4, {2, 1, 0, 3}}, {2, {0, 2}}, {4, {3, 2, 3, 0}}, {5, {1, 4, 0, 2, 3}}};

// Listed in the column order of ORGAN_REGISTRATIONS, so the two tables must change together.
constexpr std::uint64_t DRAWBAR_HARMONICS[9] = {1, 3, 2, 4, 6, 8, 10, 12, 16};
// Levels run from 0 to 8, and organ multiplies them by 0.125 to reach 0 to 1.
constexpr float ORGAN_REGISTRATIONS[8][9] = {
    {8, 0, 0, 0, 0, 0, 0, 0, 0}, {8, 8, 0, 0, 0, 0, 0, 0, 0}, {8, 8, 8, 0, 0, 0, 0, 0, 0},
    {8, 0, 8, 8, 0, 0, 0, 0, 4}, {8, 8, 8, 8, 8, 8, 8, 8, 8}, {0, 8, 0, 8, 0, 6, 0, 4, 2},
    {8, 4, 8, 0, 0, 0, 6, 0, 8}, {6, 8, 6, 6, 4, 3, 5, 6, 7}};

// Comparisons in the order the recipes state them; a NaN bound never wins.
float max_of(float a, float b) { return std::fmax(a, b); }
float min_of(float a, float b) { return std::fmin(a, b); }

std::uint32_t u32(std::uint64_t k) { return static_cast<std::uint32_t>(k); }

// Trial division up to the square root is cheap here, as additive asks about no k above 400.
bool is_prime(std::uint64_t k) {
  if (k < 2) return false;
  for (std::uint64_t d = 2; d * d <= k; ++d)
    if (k % d == 0) return false;
  return true;
}

// Harmonic 1 passes every filter, so the fundamental is always kept. Filter 2 keeps powers of two,
// since k & (k - 1) clears the lowest set bit; an unlisted number lets everything through.
bool passes_filter(std::uint64_t filter, std::uint64_t k) {
  switch (filter) {
    case 1: return k % 2 == 1;
    case 2: return (k & (k - 1)) == 0;
    case 3: return k <= 2 || is_prime(k);
    case 4: return k == 1 || k % 4 == 0 || k % 3 == 0;
    default: return true;
  }
}

std::uint64_t harmonic_end(std::span<Complex> bins) { return std::min<std::uint64_t>(bins.size(), kFrameBins); }

}  // namespace

void additive(const RecipeParams& p, float x, std::span<Complex> bins) {
  // fmax ignores a NaN p0, which therefore ends up as 2.
  const float n = min_of(400.0f, max_of(2.0f, p[0]));
  const std::uint64_t count = std::min<std::uint64_t>(whole(n), 1023);
  const std::uint32_t seed = seed_of(p[4]);
  const float tilt = p[1];
  const std::uint64_t filter = whole(p[2]);
  const std::uint64_t mode = whole(p[3]);
  for (std::uint64_t k = 1; k <= count; ++k) {
    if (!passes_filter(filter, k)) continue;
    const float kf = static_cast<float>(k);
    float w = 0.0f;
    switch (mode) {
      // Harmonics fade in one after another: at x = 0 only k = 1 sounds, at level 0.5, and at x =
      // 1 every harmonic up to n is full.
      case 0: w = clamp_between(x * n - kf + 1.5f, 0.0f, 1.0f); break;
      case 1: {
        // A bell-shaped bump travels from harmonic 1 to n, while the extra 0.6 keeps the
        // fundamental present after it has passed.
        const float c = (n - 1.0f) * x + 1.0f;
        const float d = n / 7.0f + 1.0f;
        const float r = (kf - c) / d;
        w = std::exp(-(r * r)) + (k == 1 ? 0.6f : 0.0f);
        break;
      }
      case 2: {
        const float v = std::cos(kTwoPi * (3.0f * kf / n - x));
        const float h = 0.5f * v + 0.5f;
        w = h * h * 0.85f + 0.15f;
        break;
      }
      // Crossfades from odd to even harmonics, with neither set falling below 0.1.
      case 3: w = (k % 2 == 1) ? 1.0f - 0.9f * x : 0.9f * x + 0.1f; break;
      default: {
        const float r1 = hash01(13u * u32(k) + seed);
        const float r2 = hash01(29u * u32(k) + seed);
        // sin squared repeats every pi, so each harmonic swells at its own rate, between one and
        // just under four times across the sweep.
        const float s = std::sin(kPi * (r2 + (1.0f + 3.0f * r1) * x));
        w = s * s + (k == 1 ? 0.5f : 0.0f);
        break;
      }
    }
    // Only mode 4 scatters the phases; a higher mode number gets the same levels with zero phase.
    const float phase = mode == 4 ? kTwoPi * hash01(5u * u32(k) + seed) : 0.0f;
    add_partial(bins, k, w / std::pow(kf, tilt), phase);
  }
}

void vocal(const RecipeParams& p, float x, std::span<Complex> bins) {
  const VowelSequence& seq = VOWEL_SEQUENCES[whole(p[0]) % 10];
  const float pos = clamp_between(x, 0.0f, 1.0f) * static_cast<float>(seq.length - 1);
  // The cap keeps i + 1 inside the sequence at x = 1: for length 5, pos = 4 gives i = 3 and t = 1,
  // which lands on the last vowel.
  const std::uint64_t i = std::min<std::uint64_t>(whole(std::floor(pos)), seq.length - 2);
  const float t = pos - static_cast<float>(i);
  // Smoothstep gives the formants zero slope at each vowel, so the glide has no corner there.
  const float s = t * t * (3.0f - 2.0f * t);
  float f[3];
  for (int m = 0; m < 3; ++m) {
    const float a = VOWEL_FORMANTS[seq.vowels[i]][m];
    const float b = VOWEL_FORMANTS[seq.vowels[i + 1]][m];
    f[m] = a + (b - a) * s;
  }
  // f0 only places the harmonics against the formants: at 100 Hz, harmonic 7 sits at 700 Hz, close
  // to F1 of the vowel a.
  const float f0 = clamp_between(p[1], 40.0f, 600.0f);
  const float q = clamp_between(p[2], 2.0f, 30.0f);
  for (std::uint64_t k = 1; k < harmonic_end(bins); ++k) {
    const float kf = static_cast<float>(k);
    const float v = kf * f0;
    // v grows with k, so no later harmonic can come back under the limit.
    if (v > 12000.0f) break;
    const float g = lorentz_peak(v, f[0], f[0] / q) + 0.6f * lorentz_peak(v, f[1], f[1] / q) + 0.35f * lorentz_peak(v, f[2], f[2] / q);
    add_partial(bins, k, g / std::pow(kf, p[3]), kTwoPi * p[4] * hash01(3u * u32(k) + 11u));
  }
}

namespace {
// A bin's magnitude, or 0 outside 1..1023.
float magnitude_at(const std::vector<float>& m, std::int64_t j) {
  return (j >= 1 && j <= 1023) ? m[static_cast<std::size_t>(j)] : 0.0f;
}
// The whole part of a fractional read position, held near 1..1023 so that f + 1 cannot overflow.
std::int64_t read_index(float src) { return std::clamp<std::int64_t>(floor_to<std::int64_t>(src), -2, 1024); }
Complex bin_at(const std::vector<Complex>& v, std::int64_t j) {
  return (j >= 1 && j <= 1023) ? v[static_cast<std::size_t>(j)] : Complex{};
}
}  // namespace

// Mode 1 shifts wave a upward and mixes in b, mode 2 blurs the interpolated magnitudes, mode 3
// stretches them along a power curve, and any other value crossfades. Bins from 1 up are assigned,
// not added to, so their earlier content is lost.
void morph(const RecipeParams& p, float x, std::span<Complex> bins) {
  std::vector<Complex> a(kFrameBins), b(kFrameBins);
  base_wave_spectrum(whole(p[0]), a, kFrameBins);
  base_wave_spectrum(whole(p[1]), b, kFrameBins);
  const std::uint64_t mode = whole(p[2]);
  // A p3 of 0 selects strength 1, so x still drives the shift, blur and warp.
  const float strength = p[3] == 0.0f ? 1.0f : p[3];
  const float amt = strength * x;
  std::vector<float> mag;
  if (mode == 2 || mode == 3) {
    mag.resize(kFrameBins);
    for (std::size_t j = 1; j < kFrameBins; ++j) {
      const float ma = std::abs(a[j]);
      mag[j] = ma + (std::abs(b[j]) - ma) * x;
    }
  }
  for (std::uint64_t k = 1; k < harmonic_end(bins); ++k) {
    const float kf = static_cast<float>(k);
    Complex out;
    if (mode == 1) {
      // With amt = 0.5, bin 20 reads a at 20 - 12 = 8, so the spectrum moves up 12 bins; positions
      // outside 1..1023 read as zero.
      const float src = kf - 24.0f * amt;
      const float fl = std::floor(src);
      const float t = src - fl;
      const std::int64_t f = read_index(src);
      out = (1.0f - t) * bin_at(a, f) + t * bin_at(a, f + 1) + 0.5f * x * b[k];
    } else if (mode == 2) {
      // The bell is cut at 2d on either side, where it has fallen to exp(-4), about 0.018.
      // Dividing by the summed weight keeps the level even near bins 1 and 1023, where part of the
      // window is missing.
      const float d = 12.0f * amt + 1.0f;
      const std::int64_t lo = std::max<std::int64_t>(1, saturating_cast<std::int64_t>(kf - 2.0f * d));
      const std::int64_t hi = std::min<std::int64_t>(1023, saturating_cast<std::int64_t>(kf + 2.0f * d));
      float sum = 0.0f, weight = 0.0f;
      for (std::int64_t j = lo; j <= hi; ++j) {
        const float r = (static_cast<float>(j) - kf) / d;
        const float e = std::exp(-(r * r));
        sum += e * mag[static_cast<std::size_t>(j)];
        weight += e;
      }
      // A strongly negative strength makes d negative and the window empty, and m is then 0.
      const float m = lo <= hi ? sum / max_of(weight, 1e-6f) : 0.0f;
      // This angle is applied to the bin directly rather than in add_partial's convention, so at x
      // = 0 every bin is real, a cosine.
      const float phase = kTwoPi * x * hash01(17u * u32(k));
      out = Complex(m * std::cos(phase), m * std::sin(phase));
    } else if (mode == 3) {
      // At amt = 1 the exponent is 0.625, so bin 32 reads near position 8.7 and low harmonics
      // spread upward, while bin 1 always reads itself.
      const float src = std::pow(kf, 1.0f / (1.0f + 0.6f * amt));
      const float fl = std::floor(src);
      const float t = src - fl;
      const std::int64_t f = read_index(src);
      out = Complex(0.0f, -((1.0f - t) * magnitude_at(mag, f) + t * magnitude_at(mag, f + 1)));
    } else {
      out = (1.0f - x) * a[k] + x * b[k];
    }
    bins[k] = out;
  }
}

void comb(const RecipeParams& p, float x, std::span<Complex> bins) {
  base_wave_spectrum(whole(p[0]), bins, kFrameBins);
  // The floor of 1.5 on both ends also keeps the division by period away from zero.
  const float p0 = max_of(1.5f, p[1]);
  const float period = p0 + x * (max_of(1.5f, p[2]) - p0);
  const float e = max_of(0.2f, p[3]);
  for (std::uint64_t k = 1; k < harmonic_end(bins); ++k) {
    // Teeth fall on multiples of the period: with period 4, c is 1 at k = 4, 0.5 at 3 and 5, and 0
    // at 2 and 6.
    const float c = 0.5f * std::cos(kTwoPi * static_cast<float>(k) / period) + 0.5f;
    // The 0.08 keeps harmonics between the teeth from vanishing; a larger e narrows the teeth.
    bins[k] *= 0.08f + std::pow(c, e);
  }
}

// Each harmonic reads its own smooth noise along u: hashed values at whole j joined by smoothstep,
// so levels drift without jumps as x moves.
void walk(const RecipeParams& p, float x, std::span<Complex> bins) {
  const std::uint32_t s = seed_of(p[0]);
  const std::uint64_t count = std::min<std::uint64_t>(whole(clamp_between(p[1], 4.0f, 300.0f)), 1023);
  const float tilt = p[2];
  const float speed = 4.0f * max_of(0.2f, p[3]) * x;
  auto value = [s](std::uint32_t k, std::int32_t j) {
    return hash01(s + 101u * k + 747796405u * static_cast<std::uint32_t>(j));
  };
  for (std::uint64_t k = 1; k <= count; ++k) {
    const float kf = static_cast<float>(k);
    const float u = 3.7f * kf + speed;
    const std::int32_t j = floor_to<std::int32_t>(u);
    const float f = u - static_cast<float>(j);
    const float v0 = value(u32(k), j);
    // The increment is done unsigned, so a j at the int32 maximum wraps instead of overflowing a
    // signed value.
    const float v1 = value(u32(k), static_cast<std::int32_t>(static_cast<std::uint32_t>(j) + 1u));
    const float val = v0 + (v1 - v0) * f * f * (3.0f - 2.0f * f);
    // Squaring pushes middling levels down, 0.5 to 0.25, so strong harmonics stand out. The phase
    // does not involve x and stays fixed between frames.
    add_partial(bins, k, val * val / std::pow(kf, tilt), kTwoPi * hash01(7u * s + u32(k)));
  }
  add_partial(bins, 1, 0.5f);
}

void band(const RecipeParams& p, float x, std::span<Complex> bins) {
  const float c0 = max_of(1.0f, p[0]);
  const float centre = c0 + x * (max_of(1.0f, p[1]) - c0);
  const float width = max_of(0.5f, p[2]);
  const std::uint32_t s = seed_of(p[3]);
  for (std::uint64_t k = 1; k < harmonic_end(bins); ++k) {
    const float kf = static_cast<float>(k);
    const float r = (kf - centre) / width;
    const float e = std::exp(-(r * r));
    // The negated test also skips a NaN e. With width 10, bins more than about 30 from the centre
    // drop out.
    if (!(e > 0.0001f)) continue;
    const float phase = kTwoPi * hash01(977u * s + u32(k));
    // Level and phase noise depend on the seed and k, not on x, so the band slides over a fixed
    // texture.
    add_partial(bins, k, e * (0.4f + 0.6f * hash01(s + 3u * u32(k))) / std::pow(kf, p[4]), phase);
  }
}

void metal(const RecipeParams& p, float x, std::span<Complex> bins) {
  add_partial(bins, 1, 0.8f);
  const std::uint64_t m = whole(clamp_between(p[1], 2.0f, 60.0f));
  const float lo = max_of(p[2], 1.0f);
  const float hi = min_of(900.0f, max_of(p[3], p[2] + 2.0f));
  const std::uint32_t s = seed_of(p[0]);
  const float g = p[4];
  for (std::uint64_t j = 0; j < m; ++j) {
    const float r = hash01(131u * s + 53u * u32(j));
    // Using r as an exponent spreads partials evenly in pitch: lo = 2, hi = 200 and r = 0.5 give
    // harmonic 20. Draws that land on the same harmonic add up.
    const std::uint64_t h = round_to<std::uint64_t>(lo * std::pow(hi / lo, r));
    if (h == 0 || h >= kFrameBins) continue;
    const float rank = static_cast<float>(j) / static_cast<float>(m);
    // Partials enter in rank order. With g = 1, rank 0.5 has level 2x - 0.5, silent until x = 0.25
    // and full from 0.75; with g = 0 all rise together.
    const float level = clamp_between(x * (1.0f + g) - g * rank, 0.0f, 1.0f);
    const float a = (0.3f + 0.7f * hash01(s + 7u * u32(j))) * std::pow(level, 0.7f) / (1.0f + 1.5f * rank);
    add_partial(bins, h, a, kTwoPi * hash01(3u + 11u * u32(j)));
  }
}

void organ(const RecipeParams& p, float x, std::span<Complex> bins) {
  const std::uint64_t ra = std::min<std::uint64_t>(whole(p[0]), 7);
  const std::uint64_t rb = std::min<std::uint64_t>(whole(p[1]), 7);
  for (std::size_t i = 0; i < 9; ++i) {
    const float a = ORGAN_REGISTRATIONS[ra][i];
    const float level = (a + x * (ORGAN_REGISTRATIONS[rb][i] - a)) * 0.125f;
    add_partial(bins, DRAWBAR_HARMONICS[i], level, 0.4f * static_cast<float>(i));
  }
  // This cluster starts above the highest drawbar harmonic, 16, so it does not alter the drawbar
  // levels.
  for (std::uint64_t b = 20; b <= 59; b += 3) add_partial(bins, b, 0.03f * p[2], static_cast<float>(b));
}

// lo and hi are the centres of two resonances, in harmonic numbers. In path 0, lo climbs from 3 to
// 25 while hi falls from 28 to 8, so they cross near x = 0.6.
void growl(const RecipeParams& p, float x, std::span<Complex> bins) {
  float lo = 0.0f, hi = 0.0f;
  switch (whole(p[0]) % 8) {
    case 0: lo = 3.0f + 22.0f * x; hi = 28.0f - 20.0f * x; break;
    case 1: lo = 4.0f + 10.0f * std::sin(kPi * x); hi = 14.0f + 30.0f * x; break;
    case 2: lo = 6.0f + 18.0f * x * x; hi = 9.0f + 4.0f * std::sin(kTwoPi * x); break;
    case 3: lo = 2.0f + 6.0f * x; hi = 40.0f - 30.0f * std::sqrt(x); break;
    case 4: lo = 5.0f + 3.0f * std::sin(2.0f * kTwoPi * x); hi = 20.0f + 18.0f * std::cos(kTwoPi * x); break;
    case 5: lo = 3.0f + 30.0f * x; hi = 3.5f + 31.0f * x; break;
    case 6: lo = 12.0f - 9.0f * x; hi = 16.0f + 26.0f * x; break;
    default: {
      const float s = std::sin(kPi * x);
      lo = 2.5f + 14.0f * s * s;
      hi = 6.0f + 30.0f * (1.0f - x);
      break;
    }
  }
  const float wl = 0.07f * lo + 0.9f;
  const float wh = 0.06f * hi + 1.2f;
  for (std::uint64_t k = 1; k < harmonic_end(bins); ++k) {
    const float kf = static_cast<float>(k);
    const float a = (2.2f * lorentz_peak(kf, lo, wl) + 0.2f + 1.7f * lorentz_peak(kf, hi, wh)) / kf;
    add_partial(bins, k, a);
  }
  // With p1 = 0 the drive is 1 and the bias 0, so the fold only normalises the peak and cuts the
  // top harmonics.
  growl_fold(bins, 1.0f + p[1] * (x + 0.4f), p[1]);
  // Added after the fold, so this sine reaches the output unfolded and at its exact level.
  if (bins.size() > 1) bins[1] += Complex(0.0f, -p[2]);
}

void growl_fold(std::span<Complex> bins, float drive, float amount) {
  constexpr std::size_t kN = 2048;
  const std::size_t end = std::min(bins.size(), kFrameBins);
  FftBuffer<Complex> spec(kN), cycle(kN);
  for (std::size_t k = 1; k < end; ++k) {
    // Half of each harmonic goes to bin k and its conjugate to 2048 - k, which makes the cycle
    // real with the right amplitude.
    spec[k] = 0.5f * bins[k];
    spec[kN - k] = std::conj(spec[k]);
  }
  recipe_inverse_plan_2048().execute(spec, cycle);
  float peak = 0.0f;
  for (const Complex& c : cycle) peak = std::max(peak, std::fabs(c.real()));
  // Keeps a silent spectrum from dividing by zero.
  peak = std::max(peak, 1e-9f);
  const float bias = 0.15f * amount;
  for (Complex& c : cycle) {
    // The added 1 makes the folder pass values in -1..1 unchanged and reflect the rest: 1.4 comes
    // out as 0.6.
    c = Complex(triangle_fold4(c.real() / peak * drive + bias + 1.0f), 0.0f);
  }
  recipe_forward_plan(kN).execute(cycle, spec);
  // 2^-10 is 2 / 2048, the counterpart of the scaling in cycle_to_bins.
  for (std::size_t k = 1; k < end; ++k) bins[k] = k < 700 ? spec[k] * 0x1p-10f : Complex{};
}

}  // namespace hm::recipes
