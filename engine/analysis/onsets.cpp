#include <algorithm>
#include <cmath>

#include "engine/analysis/analysis.h"
#include "engine/dsp/fft/fft.h"
#include "engine/util/numerics.h"

namespace hm {

namespace {

constexpr std::size_t kOnsetFrame = 1024;
constexpr std::size_t kOnsetHop = 256;
constexpr std::size_t kAttackBlock = 32;

// The first sample of the 32-sample block, among those ending before the end of frame l,
// whose first-difference energy rose most over the block before it.
std::uint64_t place_onset(std::span<const float> x, std::size_t l) {
  const std::size_t end = std::min(kOnsetHop * l + kOnsetFrame, x.size());
  const std::size_t start = std::max<std::size_t>(1, end > 1280 ? end - 1280 : 0);
  std::uint64_t best_at = start;
  float best_rise = 0.0f, previous = 0.0f;
  bool found = false;
  for (std::size_t b = start; b + kAttackBlock <= end; b += kAttackBlock) {
    float energy = 0.0f;
    for (std::size_t i = b; i < b + kAttackBlock; ++i) energy += (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
    const float rise = energy - previous;
    if (!found || rise > best_rise) {
      best_rise = rise;
      best_at = b;
      found = true;
    }
    previous = energy;
  }
  return best_at;
}

}  // namespace

MagnitudeFrames magnitude_frames(std::span<const float> samples, std::size_t frame_size, std::size_t hop) {
  MagnitudeFrames out;
  out.frame_size = frame_size;
  out.hop = hop;
  if (frame_size == 0 || hop == 0 || samples.size() < frame_size) return out;

  constexpr float kTwoPi = 6.2831855f;
  std::vector<float> window(frame_size);
  for (std::size_t i = 0; i < frame_size; ++i)
    window[i] = 0.5f - 0.5f * std::cos(kTwoPi * static_cast<float>(i) / static_cast<float>(frame_size));

  const auto plan = FftPlan::complex(frame_size, FftDirection::forward);
  FftBuffer<Complex> buffer(frame_size);
  for (std::size_t start = 0; start + frame_size <= samples.size(); start += hop) {
    for (std::size_t i = 0; i < frame_size; ++i) buffer[i] = Complex(samples[start + i] * window[i], 0.0f);
    plan->execute(buffer);
    std::vector<float> mags(frame_size / 2 + 1);
    for (std::size_t j = 0; j < mags.size(); ++j)
      mags[j] = std::sqrt(buffer[j].real() * buffer[j].real() + buffer[j].imag() * buffer[j].imag());
    out.frames.push_back(std::move(mags));
  }
  return out;
}

std::vector<std::uint64_t> detect_onsets(std::span<const float> samples, float sample_rate, float sensitivity) {
  const auto spectra = magnitude_frames(samples, kOnsetFrame, kOnsetHop);
  const auto& frames = spectra.frames;
  const std::size_t count = frames.size();
  if (count < 4) return {};

  // Log-compressed positive spectral flux, bin 0 left out.
  std::vector<float> flux(count, 0.0f);
  for (std::size_t i = 1; i < count; ++i) {
    float f = 0.0f;
    for (std::size_t j = 1; j <= kOnsetFrame / 2; ++j)
      f += std::max(0.0f, std::log(1.0f + 100.0f * frames[i][j]) - std::log(1.0f + 100.0f * frames[i - 1][j]));
    flux[i] = f;
  }
  const float top = std::max(*std::max_element(flux.begin(), flux.end()), 1e-6f);
  for (auto& f : flux) f /= top;

  const std::size_t min_gap =
      std::max<std::size_t>(1, saturating_cast<std::size_t>(std::floor(0.06f * sample_rate)) / kOnsetHop);
  const float margin = 0.04f / nan_max(sensitivity, 0.1f);

  std::vector<std::uint64_t> onsets;
  std::size_t last = 0;
  bool any = false;
  for (std::size_t l = 1; l + 1 < count; ++l) {
    const std::size_t lo = l > 12 ? l - 12 : 0;
    const std::size_t hi = std::min(l + 12, count);  // exclusive
    float mean = 0.0f;
    for (std::size_t i = lo; i < hi; ++i) mean += flux[i];
    mean /= static_cast<float>(hi - lo);
    const bool peak = flux[l] > 1.5f * mean + margin && flux[l] >= flux[l - 1] && flux[l] > flux[l + 1];
    if (!peak || (any && l - last < min_gap)) continue;
    onsets.push_back(place_onset(samples, l));
    last = l;
    any = true;
  }
  return onsets;
}

}  // namespace hm
