#pragma once
// The damped comb and allpass lines of the classic Freeverb network, with the 44.1 kHz
// tunings; shared by the reverb's Classic algorithm and the effects rack's Freeverb.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace hm {

struct Comb {
  std::vector<float> buffer;
  std::uint64_t index = 0;
  float filter_store = 0.0f;
};

struct Allpass {
  std::vector<float> buffer;
  std::uint64_t index = 0;
};

// Line lengths in samples at 44.1 kHz; the right channel adds 23 before scaling.
inline constexpr std::array<std::uint32_t, 8> COMB_TUNING{1116, 1188, 1277, 1356,
                                                          1422, 1491, 1557, 1617};
inline constexpr std::array<std::uint32_t, 4> ALLPASS_TUNING{556, 441, 341, 225};
inline constexpr std::uint32_t kStereoSpread = 23;

// One zeroed line per length L of max(1, floor((L + offset) x scale)) samples.
// [main-thread] allocates
std::vector<Comb> build_combs(std::span<const std::uint32_t> lengths, std::uint32_t offset, float scale);
// [main-thread] allocates
std::vector<Allpass> build_allpasses(std::span<const std::uint32_t> lengths, std::uint32_t offset,
                                     float scale);

// Silences every line (and each comb's filter store); positions run on.
// [audio-thread, no alloc]
void clear_lines(std::span<Comb> combs);
// [audio-thread, no alloc]
void clear_lines(std::span<Allpass> allpasses);

// Each line's length in samples, in order.
// [any-thread] allocates
std::vector<std::size_t> line_lengths(std::span<const Comb> combs);
// [any-thread] allocates
std::vector<std::size_t> line_lengths(std::span<const Allpass> allpasses);

}  // namespace hm
