// The spectral generator functions: each adds partials into zeroed bins.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/dsp/orvo/recipes/functions.h"
#include "engine/dsp/orvo/recipes/recipe_core.h"

namespace hm::recipes {
namespace {

// Views the interleaved floats as complex bins without copying, so partials land straight in the
// caller's buffer, which must hold 2 * len floats.
std::span<Complex> as_bins(float* out, std::size_t len) { return {reinterpret_cast<Complex*>(out), len}; }

// The build recipes use this as a fade ramp: their argument rises with x and falls with the
// partial's index, so each partial goes from silent through a linear fade to full gain.
float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }
std::uint32_t u32(std::size_t i) { return static_cast<std::uint32_t>(i); }
float fl(std::size_t i) { return static_cast<float>(i); }

// Every harmonic 1..len - 1 (at most 1023) gets a(i, i as float) at phase p(i).
template <class Amp>
void each_harmonic(std::span<Complex> bins, Amp amp) {
  // Bin 0 is skipped: it is the constant offset, and the 1 / i and log(i) of the callers break
  // down at i = 0.
  const std::size_t end = std::min(bins.size(), kFrameBins);
  for (std::size_t i = 1; i < end; ++i) add_partial(bins, i, amp(i, fl(i)));
}
template <class Amp, class Phase>
void each_harmonic(std::span<Complex> bins, Amp amp, Phase phase) {
  const std::size_t end = std::min(bins.size(), kFrameBins);
  for (std::size_t i = 1; i < end; ++i) add_partial(bins, i, amp(i, fl(i)), phase(i, fl(i)));
}

struct Formants {
  float f[3];
};

Formants vowel_at(float q) {
  // The cap keeps row j + 1 in reach at the top end: q = 4 floors to 4, becomes j = 3 with f = 1,
  // and lands on row 4.
  const std::size_t j = std::min<std::size_t>(whole(std::floor(q)), 3);
  const float f = q - fl(j);
  Formants out{};
  for (int m = 0; m < 3; ++m) out.f[m] = VOWEL_FORMANTS[j][m] + f * (VOWEL_FORMANTS[j + 1][m] - VOWEL_FORMANTS[j][m]);
  return out;
}

// Three formant peaks of widths F / q, weighted w1 and w2 for the second and third, at frequency v.
float formant_gain(const Formants& fm, float v, float q, float w1, float w2) {
  // Each width scales with its own formant, so a larger q narrows all three: at q = 9 a formant at
  // 900 gets width 100.
  return lorentz_peak(v, fm.f[0], fm.f[0] / q) + w1 * lorentz_peak(v, fm.f[1], fm.f[1] / q) +
         w2 * lorentz_peak(v, fm.f[2], fm.f[2] / q);
}

}  // namespace

void basic_shapes_recipe(float x, float* out, std::size_t len) {
  auto bins = as_bins(out, len);
  // Picks the nearest of four shapes with no blending between them: x = 0.4 gives 1.2, which
  // rounds to 1, the triangle.
  const std::uint64_t shape = round_to<std::uint64_t>(3.0f * x);
  if (shape == 0) return add_partial(bins, 1, 1.0f);
  each_harmonic(bins, [&](std::size_t h, float hf) {
    switch (shape) {
      case 1: return h % 2 == 1 ? (h % 4 == 1 ? 1.0f : -1.0f) / (hf * hf) : 0.0f;
      case 2: return 1.0f / hf;
      default: return h % 2 == 1 ? 1.0f / hf : 0.0f;
    }
  });
}

void saw_recipe(float x, float* out, std::size_t len) {
  // The exponent runs from 1 to 2.2, so harmonic 2 falls from 0.5 to about 0.22 as x rises.
  each_harmonic(as_bins(out, len), [&](std::size_t, float i) { return 1.0f / std::pow(i, 1.0f + 1.2f * x); });
}

void square_pwm_recipe(float x, float* out, std::size_t len) {
  // Pulse width goes from 0.5 to 0.04. At 0.5 the sine below vanishes for even i, which leaves a
  // square; at 0.04 the first null is harmonic 25.
  const float w = 0.5f - 0.46f * x;
  each_harmonic(
      as_bins(out, len), [&](std::size_t, float i) { return 2.0f * std::sin(kPi * i * w) / i; },
      [&](std::size_t, float i) { return kPi / 2.0f - kPi * i * w; });
}

void sine_to_saw_recipe(float x, float* out, std::size_t len) {
  // s reaches 0 at x = 1, leaving a plain 1 / i saw. At x = 0 each harmonic step costs exp(-45),
  // so only the fundamental is heard; the 0.02 keeps that frame from dividing by zero.
  const float s = (1.0f - x) * (1.0f - x);
  each_harmonic(as_bins(out, len),
                [&](std::size_t, float i) { return std::exp(-0.9f * (i - 1.0f) * s / (x + 0.02f)) / i; });
}

void saw_to_square_recipe(float x, float* out, std::size_t len) {
  each_harmonic(as_bins(out, len), [&](std::size_t h, float i) { return (h % 2 == 1 ? 1.0f : 1.0f - x) / i; });
}

void double_saw_recipe(float x, float* out, std::size_t len) {
  auto bins = as_bins(out, len);
  each_harmonic(bins, [](std::size_t, float i) { return 0.5f / i; });
  // A phase proportional to i is a time shift, here up to half a cycle. At x = 1 the odd harmonics
  // of the two saws cancel and the even ones add up, giving a saw an octave higher.
  each_harmonic(bins, [](std::size_t, float i) { return 0.5f / i; }, [&](std::size_t, float i) { return kPi * i * x; });
}

void acid_blend_recipe(float x, float* out, std::size_t len) {
  auto bins = as_bins(out, len);
  const std::size_t end = std::min(bins.size(), kFrameBins);
  for (std::size_t h = 1; h < end; ++h) {
    const float i = fl(h);
    // Half the phase width of a pulse 0.42 of a cycle wide, the same series as square_pwm_recipe.
    // Saw and pulse go into the same bins, so their phases decide how they add mid-blend.
    const float c = 0.42f * kPi * i;
    add_partial(bins, h, (1.0f - x) / i);
    add_partial(bins, h, 2.0f * x * std::sin(c) / i, kPi / 2.0f - c);
  }
}

void harmonic_sweep_recipe(float x, float* out, std::size_t len) {
  auto bins = as_bins(out, len);
  add_partial(bins, 1, 1.0f);
  // The peak travels from harmonic 2 to 40 over a constant fundamental, which is why the loop
  // starts at 2.
  const float c = 2.0f + 38.0f * x;
  for (std::size_t i = 2; i <= 63; ++i) add_partial(bins, i, 0.9f * lorentz_peak(fl(i), c, 0.7f));
}

void resonant_sweep_recipe(float x, float* out, std::size_t len) {
  // Squaring x gives the low cutoffs more of the travel: x = 0.5 puts b at 21, x = 1 at 81. The
  // fourth-power rolloff below halves the gain at i = b.
  const float b = 1.0f + 80.0f * x * x;
  each_harmonic(as_bins(out, len), [&](std::size_t, float i) {
    const float r = i / b;
    const float r2 = r * r;
    return (1.6f * lorentz_peak(i, b, 0.06f * b + 0.6f) + 1.0f / (1.0f + r2 * r2)) / i;
  });
}

void odd_build_recipe(float x, float* out, std::size_t len) {
  auto bins = as_bins(out, len);
  // The ramp is two harmonics wide, matching the step of 2, so one partial fades in at a time: x =
  // 0.5 has 21 at full gain and 23 still silent.
  for (std::size_t i = 1; i <= 95; i += 2) add_partial(bins, i, clamp01(0.5f * (1.0f + 40.0f * x - fl(i)) + 1.0f) / fl(i));
}

void even_build_recipe(float x, float* out, std::size_t len) {
  auto bins = as_bins(out, len);
  add_partial(bins, 1, 1.0f);
  // Partial i starts to sound once 40x passes i - 2 and is full at 40x = i, so x = 0 leaves the
  // fundamental alone.
  for (std::size_t i = 2; i <= 94; i += 2)
    add_partial(bins, i, 0.8f * clamp01(0.5f * (40.0f * x - fl(i)) + 1.0f) / fl(i));
}

void octaves_recipe(float x, float* out, std::size_t len) {
  auto bins = as_bins(out, len);
  // Harmonics 1, 2, 4 up to 64 enter in turn. At x = 0.25 harmonic 4 (k = 2) is half faded in and
  // divided by 2, so it gets 0.25.
  for (std::size_t k = 0; k <= 6; ++k)
    add_partial(bins, std::size_t{1} << k, clamp01(6.0f * x - fl(k) + 1.0f) / (1.0f + 0.5f * fl(k)));
}

void fifths_stack_recipe(float x, float* out, std::size_t len) {
  auto bins = as_bins(out, len);
  constexpr std::size_t kH[9] = {1, 2, 3, 4, 6, 8, 12, 16, 24};
  // Same staggered entry as octaves_recipe, with the ramp indexed by position in kH and not by
  // harmonic number.
  for (std::size_t k = 0; k < 9; ++k) add_partial(bins, kH[k], clamp01(8.0f * x - fl(k) + 1.0f) / (1.0f + 0.4f * fl(k)));
}

void spectral_comb_recipe(float x, float* out, std::size_t len) {
  // Two full turns of the cosine, so x = 1 returns to the spectrum of x = 0. The logarithm spaces
  // the peaks by a constant ratio, about 4.8.
  const float shift = x * kTwoPi * 2.0f;
  each_harmonic(as_bins(out, len), [&](std::size_t, float i) {
    const float c = std::cos(4.0f * std::log(i) + shift) * 0.5f + 0.5f;
    return c * c / i;
  });
}

void harmonic_build_recipe(float x, float* out, std::size_t len) {
  auto bins = as_bins(out, len);
  // x = 0 passes only harmonic 1 and x = 1 passes 64 of them; the one at the edge fades in
  // linearly.
  for (std::size_t i = 1; i <= 79; ++i) add_partial(bins, i, clamp01(63.0f * x + 2.0f - fl(i)) / std::sqrt(fl(i)));
}

void bright_tilt_recipe(float x, float* out, std::size_t len) {
  each_harmonic(
      as_bins(out, len), [&](std::size_t, float i) { return 1.0f / std::pow(i, 2.2f - 1.7f * x); },
      [](std::size_t h, float) { return h % 3 == 0 ? 0.4f : 0.0f; });
}

void vowels_recipe(float x, float* out, std::size_t len) {
  // Harmonic i sits at 110 * i on the formants' frequency scale, so the vowel peaks stay put while
  // x moves between rows.
  const Formants f = vowel_at(4.0f * clamp01(x));
  each_harmonic(as_bins(out, len),
                [&](std::size_t, float i) { return formant_gain(f, 110.0f * i, 9.0f, 0.6f, 0.35f) / std::pow(i, 0.6f); });
}

void formant_sweep_recipe(float x, float* out, std::size_t len) {
  // The peak widens as it climbs, from 1.16 at harmonic 2 to 4.68 at 46, and the 0.25 floor keeps
  // the remaining harmonics present.
  const float c = 2.0f + 44.0f * x;
  each_harmonic(as_bins(out, len),
                [&](std::size_t, float i) { return (2.5f * lorentz_peak(i, c, 0.08f * c + 1.0f) + 0.25f) / i; });
}

void choir_recipe(float x, float* out, std::size_t len) {
  // Slides straight between two fixed formant sets, the first peak dropping from 730 to 300,
  // without reading the vowel rows.
  const Formants f{{730.0f - 430.0f * x, 1090.0f - 220.0f * x, 2440.0f - 200.0f * x}};
  each_harmonic(as_bins(out, len),
                [&](std::size_t, float i) { return formant_gain(f, 180.0f * i, 6.0f, 0.6f, 0.35f) / std::pow(i, 1.1f); });
}

void throat_recipe(float x, float* out, std::size_t len) {
  each_harmonic(as_bins(out, len), [&](std::size_t, float i) {
    // Two peaks move in opposite directions, 26 down to 8 and 3 up to 23, and cross near x = 0.6
    // at about harmonic 15.
    return (1.6f * lorentz_peak(i, 26.0f - 18.0f * x, 1.6f) + 2.0f * lorentz_peak(i, 3.0f + 20.0f * x, 1.2f) + 0.3f) / i;
  });
}

void talk_recipe(float x, float* out, std::size_t len) {
  constexpr std::size_t kOrder[4] = {0, 3, 1, 2};  // a, o, e, i
  const std::size_t j = std::min<std::size_t>(whole(std::floor(3.0f * x)), 2);
  const float f = 3.0f * x - fl(j);
  // Smoothstep: the formants slow down at each vowel and move fastest between two. x = 0.5 gives j
  // = 1, f = 0.5 and s = 0.5, midway between rows 3 and 1.
  const float s = f * f * (3.0f - 2.0f * f);
  Formants fm{};
  for (int m = 0; m < 3; ++m) {
    const float a = VOWEL_FORMANTS[kOrder[j]][m];
    fm.f[m] = a + s * (VOWEL_FORMANTS[kOrder[j + 1]][m] - a);
  }
  each_harmonic(as_bins(out, len),
                [&](std::size_t, float i) { return formant_gain(fm, 82.0f * i, 16.0f, 0.6f, 0.35f) / std::sqrt(i); });
}

void whisper_recipe(float x, float* out, std::size_t len) {
  auto bins = as_bins(out, len);
  const Formants f = vowel_at(4.0f * clamp01(x));
  for (std::size_t h = 1; h <= 399; ++h) {
    const float i = fl(h);
    // The scattered phase depends on the harmonic and not on x, so neighbouring frames differ in
    // gain only.
    add_partial(bins, h, formant_gain(f, 140.0f * i, 5.0f, 0.7f, 0.5f) / std::pow(i, 0.3f), kTwoPi * hash01(u32(h)));
  }
}

void drawbar_organ_recipe(float x, float* out, std::size_t len) {
  auto bins = as_bins(out, len);
  add_partial(bins, 1, 1.0f);
  add_partial(bins, 2, 0.9f);
  struct Bar {
    std::size_t h;
    float start, gain;
  };
  constexpr Bar kBars[7] = {{3, 0.15f, 0.8f}, {4, 0.3f, 0.7f},  {6, 0.45f, 0.6f}, {8, 0.55f, 0.6f},
                            {10, 0.7f, 0.5f}, {12, 0.8f, 0.5f}, {16, 0.9f, 0.5f}};
  // A bar fades in over the 0.125 before its start and is full from there on: harmonic 6 at x =
  // 0.4 gets 0.6 * 0.6 = 0.36.
  for (const Bar& b : kBars) add_partial(bins, b.h, clamp01(8.0f * (x - b.start) + 1.0f) * b.gain);
}

void pipe_organ_recipe(float x, float* out, std::size_t len) {
  auto bins = as_bins(out, len);
  for (std::size_t h = 1; h <= 39; ++h) {
    const float i = fl(h);
    // x brings up mostly the multiples of 3 and 4; the other harmonics gain very little.
    const float e = (h % 3 == 0 || h % 4 == 0) ? 0.5f / std::sqrt(i) : 0.08f / i;
    add_partial(bins, h, 1.0f / std::pow(i, 1.6f) + x * e, 0.3f * i);
  }
}

void bell_partials_recipe(float x, float* out, std::size_t len) {
  auto bins = as_bins(out, len);
  constexpr std::size_t kH[9] = {2, 3, 5, 7, 11, 14, 19, 27, 38};
  constexpr float kA[9] = {0.6f, 0.35f, 0.5f, 0.3f, 0.4f, 0.22f, 0.25f, 0.15f, 0.1f};
  const float b = 0.12f + 0.88f * x;
  add_partial(bins, 1, 1.0f);
  // The exponent grows with k, so the high partials are held back hardest: at x = 0 the first
  // keeps about 0.39 of its kA gain, the ninth about 0.0002. At x = 1 the gains are kA itself.
  for (std::size_t k = 1; k <= 9; ++k) add_partial(bins, kH[k - 1], kA[k - 1] * std::pow(b, 0.45f * fl(k)), 1.3f * fl(k));
}

void glass_recipe(float x, float* out, std::size_t len) {
  auto bins = as_bins(out, len);
  constexpr std::size_t kH[8] = {1, 4, 9, 13, 22, 31, 47, 62};
  // Harmonics 1 and 4 already sound at x = 0; the last, 62, is full from x = 6/7.
  for (std::size_t k = 0; k < 8; ++k)
    add_partial(bins, kH[k], clamp01(7.0f * x + 2.0f - fl(k)) / (1.0f + 0.35f * fl(k)), 0.7f * fl(k));
}

void tine_recipe(float x, float* out, std::size_t len) {
  auto bins = as_bins(out, len);
  add_partial(bins, 1, 1.0f);
  add_partial(bins, 2, 0.12f + 0.2f * x);
  add_partial(bins, 3, 0.05f + 0.1f * x);
  add_partial(bins, 15, 0.1f + 0.25f * x, 0.5f);
  // Silent at x = 0. The fundamental holds at 1 while every upper partial grows, so x acts as
  // brightness.
  add_partial(bins, 21, 0.2f * x, 1.0f);
}

void mallet_recipe(float x, float* out, std::size_t len) {
  auto bins = as_bins(out, len);
  add_partial(bins, 1, 1.0f);
  add_partial(bins, 4, 0.25f + 0.4f * x);
  add_partial(bins, 10, 0.08f + 0.3f * x);
  add_partial(bins, 20, 0.15f * x);
}

void strings_recipe(float x, float* out, std::size_t len) {
  each_harmonic(
      as_bins(out, len),
      [&](std::size_t, float i) {
        const float v = 196.0f * i;
        // Both peaks are fixed in frequency, with harmonic i at 196 * i. x lifts the upper one
        // from 0.32 to 1.12 and flattens the rolloff.
        return (0.8f * (0.4f + x) * lorentz_peak(v, 2600.0f, 900.0f) + lorentz_peak(v, 480.0f, 220.0f) + 0.55f) /
               std::pow(i, 1.25f - 0.3f * x);
      },
      [](std::size_t h, float) { return 0.9f * hash01(u32(h) + 77u); });
}

void brass_recipe(float x, float* out, std::size_t len) {
  each_harmonic(as_bins(out, len), [&](std::size_t, float i) {
    // The cutoff rises from harmonic 2 to 24, where the gain is half of 1 / i. At x = 0 harmonic 4
    // has a = 2 and gets 1/9 of 1/4.
    const float a = i / (2.0f + 22.0f * x);
    return 1.0f / ((a * a * a + 1.0f) * i);
  });
}

void soft_pad_recipe(float x, float* out, std::size_t len) {
  auto bins = as_bins(out, len);
  for (std::size_t h = 1; h <= 23; ++h) {
    const float i = fl(h);
    // x turns the sine through one full cycle, so the last frame matches the first.
    add_partial(bins, h, (0.5f * std::sin(1.9f * i + kTwoPi * x) + 0.5f) / std::pow(i, 1.5f), 0.6f * i);
  }
}

void spectral_noise_recipe(float x, float* out, std::size_t len) {
  each_harmonic(
      as_bins(out, len),
      [&](std::size_t h, float i) { return (0.4f + 0.6f * hash01(3u * u32(h) + 1u)) / std::pow(i, 1.4f - 1.4f * x); },
      [](std::size_t h, float) { return kTwoPi * hash01(u32(h)); });
}

void metal_clusters_recipe(float x, float* out, std::size_t len) {
  const float c = 12.0f + 60.0f * x;
  each_harmonic(
      as_bins(out, len),
      [&](std::size_t h, float i) {
        const float r = std::min(i / c, 1.0f);
        // Harmonics below c are cut by the square of i / c, so raising x thins out the lows: with
        // c = 12 harmonic 6 gets 0.25. The hash picks the loud harmonics, the same ones in every
        // frame.
        return r * r * (hash01(7u * u32(h) + 5u) > 0.72f ? 1.0f : 0.06f) / std::pow(i, 0.35f);
      },
      [](std::size_t h, float) { return kTwoPi * hash01(u32(h) + 900u); });
}

}  // namespace hm::recipes
