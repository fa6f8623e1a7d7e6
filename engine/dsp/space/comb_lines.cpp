/*
 * Allocates, silences and measures the comb and allpass delay lines. Both builders take each
 * length through scaled_length, so a comb and an allpass given the same tuning, offset and scale
 * come out equally long, and every sample starts at zero.
 */
#include "engine/dsp/space/comb_lines.h"

#include <algorithm>
#include <cmath>

#include "engine/util/numerics.h"

namespace hm {

namespace {

std::size_t scaled_length(std::uint32_t length, std::uint32_t offset, float scale) {
  // The offset is added before scaling, so the gap between the channels stretches with the sample
  // rate too. At 48 kHz a right-channel 1116 becomes floor(1139 x 1.0884) = 1239 samples. The
  // lower bound of 1 keeps a very small scale from producing an empty buffer.
  const float v = std::floor(static_cast<float>(length + offset) * scale);
  return std::max<std::size_t>(1, saturating_cast<std::size_t>(v));
}

}  // namespace

std::vector<Comb> build_combs(std::span<const std::uint32_t> lengths, std::uint32_t offset, float scale) {
  std::vector<Comb> out;
  out.reserve(lengths.size());
  for (std::uint32_t l : lengths) out.push_back(Comb{std::vector<float>(scaled_length(l, offset, scale), 0.0f)});
  return out;
}

std::vector<Allpass> build_allpasses(std::span<const std::uint32_t> lengths, std::uint32_t offset,
                                     float scale) {
  std::vector<Allpass> out;
  out.reserve(lengths.size());
  for (std::uint32_t l : lengths)
    out.push_back(Allpass{std::vector<float>(scaled_length(l, offset, scale), 0.0f)});
  return out;
}

void clear_lines(std::span<Comb> combs) {
  for (Comb& c : combs) {
    std::fill(c.buffer.begin(), c.buffer.end(), 0.0f);
    c.filter_store = 0.0f;
  }
}

void clear_lines(std::span<Allpass> allpasses) {
  for (Allpass& a : allpasses) std::fill(a.buffer.begin(), a.buffer.end(), 0.0f);
}

std::vector<std::size_t> line_lengths(std::span<const Comb> combs) {
  std::vector<std::size_t> out;
  for (const Comb& c : combs) out.push_back(c.buffer.size());
  return out;
}

std::vector<std::size_t> line_lengths(std::span<const Allpass> allpasses) {
  std::vector<std::size_t> out;
  for (const Allpass& a : allpasses) out.push_back(a.buffer.size());
  return out;
}

}  // namespace hm
