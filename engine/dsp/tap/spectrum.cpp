/*
 * Turns the newest samples of a tap into levels per frequency bin. The constructor makes the
 * window, buffers and plan once, and analyze then reuses them for each frame.
 */
#include "engine/dsp/tap/spectrum.h"

#include <cmath>
#include <numbers>

namespace hm {
namespace {

std::size_t power_of_two_at_least(std::size_t size) {
  std::size_t n = 1;
  while (n < size) n <<= 1;
  return n;
}

}  // namespace

TapSpectrum::TapSpectrum(std::size_t size)
    : n_(power_of_two_at_least(size)),
      window_(n_),
      latest_(n_, 0.0f),
      frame_(n_, 0.0f),
      spectrum_(n_ / 2 + 1),
      magnitudes_(n_ / 2, -140.0f),
      powers_(n_ / 2, 1e-14f) {
  for (std::size_t i = 0; i < n_; ++i) {
    window_[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                         static_cast<double>(n_)));
  }
  // A size of 0 or 1 gets no plan and no bins, so analyze returns early.
  if (n_ >= 2) plan_ = RealFftPlan::make(n_, FftDirection::forward);
}

void TapSpectrum::analyze(const Tap& tap) {
  if (!plan_) return;
  tap.latest_into(n_, latest_);
  for (std::size_t i = 0; i < n_; ++i) frame_[i] = latest_[i] * window_[i];
  plan_->forward(frame_, spectrum_);
  // The Hann window averages 0.5, so a full-scale sine on a bin centre peaks at N/4; for N = 1024,
  // 256 * 4/1024 = 1, or 0 dB.
  const float scale = 4.0f / static_cast<float>(n_);
  for (std::size_t k = 0; k < n_ / 2; ++k) {
    // The floor keeps log10 away from zero: 1e-7 gives -140 dB.
    const float amplitude = std::fmax(std::abs(spectrum_[k]) * scale, 1e-7f);
    magnitudes_[k] = 20.0f * std::log10(amplitude);
    powers_[k] = amplitude * amplitude;
  }
}

}  // namespace hm
