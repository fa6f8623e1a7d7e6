#include "engine/dsp/orvo/tables/wavetable.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/orvo/recipes/recipe_core.h"
#include "engine/dsp/orvo/recipes/recipe_driver.h"

namespace hm {
namespace {

// The inverse transform of one cycle with its two buffers, kept across the frames and levels
// of one build so a table costs two allocations rather than one per level.
class CycleSynth {
 public:
  CycleSynth() : in_(kCycleLength), out_(kCycleLength) {}

  // Harmonics 1..h of `spectrum` into 2048 real samples at `dst`.
  void run(std::span<const Complex> spectrum, std::size_t h, float* dst) {
    std::fill(in_.begin(), in_.end(), Complex{});
    for (std::size_t k = 1; k <= h; ++k) {
      const Complex c = spectrum[k] * 0.5f;
      in_[k] = c;
      in_[kCycleLength - k] = std::conj(c);
    }
    recipes::recipe_inverse_plan_2048().execute(in_, out_);
    for (std::size_t n = 0; n < kCycleLength; ++n) dst[n] = out_[n].real();
  }

 private:
  FftBuffer<Complex> in_, out_;
};

}  // namespace

std::size_t level_harmonics(std::size_t level) {
  // 2^(L/2) for odd L is irrational: the floor of 1023 / (2^(L/2) sqrt 2) is taken in double,
  // which no half-octave step brings near an integer boundary.
  const double h = std::floor(1023.0 / std::exp2(static_cast<double>(level) * 0.5));
  return std::max<std::size_t>(1, static_cast<std::size_t>(h));
}

void band_limited_cycle(std::span<const Complex> spectrum, std::size_t h, std::span<float> out) {
  // A harmonic the spectrum does not hold, or one at or above half the cycle, is not built.
  const std::size_t held = spectrum.empty() ? 0 : spectrum.size() - 1;
  const std::size_t top = std::min({h, kCycleLength / 2 - 1, held});
  CycleSynth synth;
  synth.run(spectrum, top, out.data());
}

Spectrum frame_from_spectrum(std::span<const Complex> spectrum) {
  Spectrum bins(kSpectrumBins);
  std::copy_n(spectrum.begin(), std::min(spectrum.size(), kSpectrumBins), bins.begin());
  bins[0] = Complex{};
  std::vector<float> cycle(kCycleLength);
  band_limited_cycle(bins, kSpectrumBins - 1, cycle);
  float peak = 0.0f, sum = 0.0f;
  for (const float s : cycle) {
    peak = std::max(peak, std::fabs(s));
    sum += s * s;
  }
  if (!(peak >= 1e-9f)) {
    // Silence (or a spectrum that is not finite) plays as a unit sine rather than nothing.
    std::fill(bins.begin(), bins.end(), Complex{});
    bins[1] = Complex(0.0f, -1.0f);
    return bins;
  }
  const float rms = std::sqrt(sum / static_cast<float>(kCycleLength));
  const float g = std::min(3.5f, std::max(1.0f, 0.25f / std::max(rms / peak, 1e-6f))) / peak;
  for (auto& c : bins) c *= g;
  return bins;
}

Spectrum factory_frame_spectrum(std::size_t index, float x) {
  Spectrum bins(kSpectrumBins);
  recipes::factory_frame_spectrum(index, x, bins);
  return frame_from_spectrum(bins);
}

std::vector<Spectrum> factory_table_spectra(std::size_t index, std::size_t frames) {
  std::vector<Spectrum> out;
  out.reserve(frames);
  for (std::size_t j = 0; j < frames; ++j)
    out.push_back(factory_frame_spectrum(index, recipes::frame_position(j, frames)));
  return out;
}

std::shared_ptr<const Wavetable> Wavetable::from_spectra(std::span<const Spectrum> spectra) {
  auto table = std::make_shared<Wavetable>();
  const std::size_t frames = std::clamp<std::size_t>(spectra.size(), 1, kMaxTableFrames);
  table->frames = frames;
  table->samples.assign(kTableLevels * frames * kFrameStride, 0.0f);
  CycleSynth synth;
  const std::size_t built = std::min(frames, spectra.size());
  for (std::size_t j = 0; j < built; ++j) {
    Spectrum bins(kSpectrumBins);
    std::copy_n(spectra[j].begin(), std::min(spectra[j].size(), kSpectrumBins), bins.begin());
    for (std::size_t level = 0; level < kTableLevels; ++level) {
      float* dst = table->samples.data() + (level * frames + j) * kFrameStride;
      synth.run(bins, level_harmonics(level), dst);
      dst[kCycleLength] = dst[0];
    }
  }
  return table;
}

std::shared_ptr<const TablePreview> table_preview_frames(std::span<const Spectrum> spectra) {
  constexpr std::size_t kPreviewHarmonics = 100;
  constexpr std::size_t kStep = kCycleLength / kPreviewPoints;
  auto preview = std::make_shared<TablePreview>();
  preview->frames = spectra.size();
  preview->points.reserve(spectra.size() * kPreviewPoints);
  CycleSynth synth;
  std::vector<float> cycle(kCycleLength);
  for (const auto& s : spectra) {
    Spectrum bins(kSpectrumBins);
    std::copy_n(s.begin(), std::min(s.size(), kSpectrumBins), bins.begin());
    synth.run(bins, kPreviewHarmonics, cycle.data());
    for (std::size_t n = 0; n < kCycleLength; n += kStep) preview->points.push_back(cycle[n]);
  }
  return preview;
}

}  // namespace hm
