#pragma once
// Wavetables of the Orvo oscillators: frames of one 2048-sample cycle each, stored at 21
// band-limited levels half an octave apart, and the path from a harmonic spectrum to such a
// table. A spectrum is 1024 bins, bin k holding harmonic k as A e^(i phi) for the partial
// A cos(2 pi k t + phi); a sine of amplitude A is (0, -A). Bin 0 is ignored.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/dsp/fft/fft.h"

namespace hm {

inline constexpr std::size_t kSpectrumBins = 1024;
inline constexpr std::size_t kTableLevels = 21;
inline constexpr std::size_t kCycleLength = 2048;
// One cycle and a guard sample equal to its first, so an interpolating reader may read
// index 2048 without wrapping.
inline constexpr std::size_t kFrameStride = kCycleLength + 1;
inline constexpr std::size_t kMaxTableFrames = 256;
inline constexpr std::size_t kPreviewPoints = 256;
inline constexpr std::size_t kMaxPreviewFrames = 48;

using Spectrum = std::vector<Complex>;

// [any-thread, no alloc] the highest harmonic of level L: max(1, floor(1023 / 2^(L/2))).
std::size_t level_harmonics(std::size_t level);

// Built once, then shared read-only by reference count; voices read it without locks.
struct Wavetable {
  std::vector<float> samples;  // level-major: level L, frame j starts at (L * frames + j) * 2049
  std::uint64_t frames = 0;    // 1..256

  // [audio-thread, no alloc] the 2049 samples of frame j at level L.
  const float* frame(std::size_t level, std::size_t j) const {
    return samples.data() + (level * frames + j) * kFrameStride;
  }

  // [any-thread] all levels of the given frames (their count clamped to 1..256; none gives
  // one silent frame). Levels are not normalised again.
  static std::shared_ptr<const Wavetable> from_spectra(std::span<const Spectrum> spectra);
};

// The editor's small picture of a table: each frame is 256 points, every 8th sample of a
// cycle made of harmonics 1..100.
struct TablePreview {
  std::vector<float> points;  // frames * 256
  std::uint64_t frames = 0;
};

// [any-thread] the cycle of harmonics 1..h (h below the spectrum's length) into `out`
// (2048 samples).
void band_limited_cycle(std::span<const Complex> spectrum, std::size_t h, std::span<float> out);

// [any-thread] the spectrum cut or zero-filled to 1024 bins, bin 0 cleared, scaled to a peak
// of 1 unless that leaves its RMS below 0.25 (then RMS 0.25, peak at most 3.5); a silent
// frame becomes a unit sine.
Spectrum frame_from_spectrum(std::span<const Complex> spectrum);

// [any-thread] the normalised spectrum of factory table `index` (0..159) at position x.
Spectrum factory_frame_spectrum(std::size_t index, float x);

// [any-thread] frame j of F at position j / (F - 1) (0 for one frame).
std::vector<Spectrum> factory_table_spectra(std::size_t index, std::size_t frames);

// [any-thread]
std::shared_ptr<const TablePreview> table_preview_frames(std::span<const Spectrum> spectra);

}  // namespace hm
