/*
 * Computes short-time magnitude spectra and finds onsets from how sharply they rise. detect_onsets
 * turns each pair of successive spectra into one flux value, normalises the whole curve, then
 * picks local peaks that stand above their surroundings. Each peak only names a frame, so
 * place_onset goes back to the samples to find the attack more finely. Both public functions share
 * the framing and the windowed transform.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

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
  // The search spans the frame and the hop before it, 1024 + 256 samples: frame 10 gives 2304 to
  // 3584. Starting no lower than 1 keeps x[i - 1] inside the signal.
  const std::size_t start = std::max<std::size_t>(1, end > 1280 ? end - 1280 : 0);
  std::uint64_t best_at = start;
  float best_rise = 0.0f, previous = 0.0f;
  bool found = false;
  for (std::size_t b = start; b + kAttackBlock <= end; b += kAttackBlock) {
    float energy = 0.0f;
    for (std::size_t i = b; i < b + kAttackBlock; ++i) energy += (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
    const float rise = energy - previous;
    // The strict comparison keeps the earliest of equal rises.
    if (!found || rise > best_rise) {
      best_rise = rise;
      best_at = b;
      found = true;
    }
    previous = energy;
  }
  return best_at;
}

// Hann-windowed, unnormalised magnitudes of bins 0 .. size / 2 of one frame at a time.
class FrameMagnitudes {
 public:
  explicit FrameMagnitudes(std::size_t size)
      : window_(size), plan_(FftPlan::complex(size, FftDirection::forward)), input_(size), bins_(size) {
    constexpr float kTwoPi = 6.2831855f;
    for (std::size_t i = 0; i < size; ++i)
      window_[i] = 0.5f - 0.5f * std::cos(kTwoPi * static_cast<float>(i) / static_cast<float>(size));
  }

  // `frame` must hold at least as many samples as the window, and `mags` no more entries than the
  // transform has bins. The work buffers are reused by each call, so one instance can't serve two
  // threads at once.
  void compute(std::span<const float> frame, std::span<float> mags) {
    for (std::size_t i = 0; i < window_.size(); ++i) input_[i] = Complex(frame[i] * window_[i], 0.0f);
    plan_->execute(input_, bins_);
    for (std::size_t j = 0; j < mags.size(); ++j)
      mags[j] = std::sqrt(bins_[j].real() * bins_[j].real() + bins_[j].imag() * bins_[j].imag());
  }

 private:
  std::vector<float> window_;
  std::shared_ptr<const FftPlan> plan_;
  FftBuffer<Complex> input_;
  FftBuffer<Complex> bins_;
};

std::size_t frame_count(std::size_t samples, std::size_t frame_size, std::size_t hop) {
  // Checking the length first keeps the unsigned subtraction from wrapping. With 2048 samples,
  // frame 1024 and hop 256 this gives 5; a partial frame at the end is dropped.
  return samples < frame_size ? 0 : (samples - frame_size) / hop + 1;
}

}  // namespace

MagnitudeFrames magnitude_frames(std::span<const float> samples, std::size_t frame_size, std::size_t hop) {
  MagnitudeFrames out;
  out.frame_size = frame_size;
  out.hop = hop;
  if (frame_size == 0 || hop == 0 || samples.size() < frame_size) return out;

  FrameMagnitudes magnitudes(frame_size);
  out.frames.resize(frame_count(samples.size(), frame_size, hop));
  for (std::size_t k = 0; k < out.frames.size(); ++k) {
    out.frames[k].resize(frame_size / 2 + 1);
    magnitudes.compute(samples.subspan(k * hop, frame_size), out.frames[k]);
  }
  return out;
}

std::vector<std::uint64_t> detect_onsets(std::span<const float> samples, float sample_rate, float sensitivity) {
  const std::size_t count = frame_count(samples.size(), kOnsetFrame, kOnsetHop);
  // Four frames take 1792 samples; anything shorter yields no onsets.
  if (count < 4) return {};

  // Log-compressed positive spectral flux, bin 0 left out; a frame at a time, each compressed once.
  FrameMagnitudes magnitudes(kOnsetFrame);
  std::vector<float> mags(kOnsetFrame / 2 + 1);
  std::vector<float> level(mags.size()), previous(mags.size());
  std::vector<float> flux(count, 0.0f);
  for (std::size_t i = 0; i < count; ++i) {
    magnitudes.compute(samples.subspan(i * kOnsetHop, kOnsetFrame), mags);
    for (std::size_t j = 1; j < mags.size(); ++j) level[j] = std::log(1.0f + 100.0f * mags[j]);
    if (i > 0) {
      float f = 0.0f;
      // Only bins that grew add to the flux, so a decaying note can't cancel a new one starting
      // elsewhere in the spectrum.
      for (std::size_t j = 1; j < mags.size(); ++j) f += std::max(0.0f, level[j] - previous[j]);
      flux[i] = f;
    }
    // The current levels become the next frame's reference without a copy; the older buffer is
    // then overwritten.
    std::swap(level, previous);
  }
  // The floor avoids dividing by zero on silence. Scaling the largest flux to 1 gives the fixed
  // margin below the same weight in quiet and loud recordings.
  const float top = std::max(*std::max_element(flux.begin(), flux.end()), 1e-6f);
  for (auto& f : flux) f /= top;

  // At 48 kHz, 60 ms is about 2880 samples, or 11 whole hops.
  const std::size_t min_gap =
      std::max<std::size_t>(1, saturating_cast<std::size_t>(std::floor(0.06f * sample_rate)) / kOnsetHop);
  const float margin = 0.04f / nan_max(sensitivity, 0.1f);

  std::vector<std::uint64_t> onsets;
  std::size_t last = 0;
  bool any = false;
  // The first and last frames are skipped because the peak test reads both neighbours.
  for (std::size_t l = 1; l + 1 < count; ++l) {
    const std::size_t lo = l > 12 ? l - 12 : 0;
    const std::size_t hi = std::min(l + 12, count);  // exclusive
    float mean = 0.0f;
    for (std::size_t i = lo; i < hi; ++i) mean += flux[i];
    mean /= static_cast<float>(hi - lo);
    // With a local mean of 0.2 and sensitivity 1, the flux must exceed 0.34. On a plateau of equal
    // values only the last frame can qualify.
    const bool peak = flux[l] > 1.5f * mean + margin && flux[l] >= flux[l - 1] && flux[l] > flux[l + 1];
    // The gap is measured between accepted peak frames, not between the sample positions placed
    // from them.
    if (!peak || (any && l - last < min_gap)) continue;
    onsets.push_back(place_onset(samples, l));
    last = l;
    any = true;
  }
  return onsets;
}

}  // namespace hm
