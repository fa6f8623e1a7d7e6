/*
 * Turns the base64 payload of a user wavetable into one complex spectrum per frame.
 * user_table_spectra decodes the text and clamps both counts, then decode_harmonic_frames walks
 * the records frame by frame. A short payload yields silent bins, not fewer frames.
 */
#include "engine/dsp/orvo/recipes/user_table.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/orvo/recipes/recipe_core.h"
#include "engine/util/base64.h"

namespace hm {
namespace {

// Reads low byte first, so bytes 0x34, 0x12 give 0x1234. There is no bounds check: the caller must
// make sure that at + 1 lies inside `b`.
std::uint16_t u16_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

}  // namespace

void decode_harmonic_frames(std::span<const std::uint8_t> bytes, std::uint64_t harm,
                            std::uint64_t first, std::uint64_t count,
                            std::vector<std::vector<Complex>>& out) {
  harm = std::min(harm, kMaxUserHarmonics);
  for (std::uint64_t f = first; f < first + count; ++f) {
    std::vector<Complex> bins(recipes::kFrameBins);
    for (std::uint64_t k = 0; k < harm; ++k) {
      // With harm 2, frame 1 and k 1 this is (1 * 2 + 1) * 4 = byte 12, which fills bin 2.
      const std::uint64_t at = (f * harm + k) * 4;
      if (at + 4 > bytes.size()) break;  // later records lie further on: none of them fits
      const float amp = static_cast<float>(u16_at(bytes, at)) / 65535.0f;
      const float phase = static_cast<float>(u16_at(bytes, at + 2)) * (recipes::kTwoPi / 65536.0f);
      bins[k + 1] = Complex(amp * std::cos(phase), amp * std::sin(phase));
    }
    out.push_back(std::move(bins));
  }
}

std::vector<std::vector<Complex>> user_table_spectra(const UserTable& table) {
  const auto bytes = base64_decode(table.data).value_or(std::vector<std::uint8_t>{});
  const std::uint64_t frames = std::clamp<std::uint64_t>(table.frames, 1, kMaxUserFrames);
  const std::uint64_t harm = std::clamp<std::uint64_t>(table.harm, 1, kMaxUserHarmonics);
  std::vector<std::vector<Complex>> out;
  out.reserve(frames);
  decode_harmonic_frames(bytes, harm, 0, frames, out);
  return out;
}

}  // namespace hm
