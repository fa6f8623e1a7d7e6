#pragma once
// What the sound sources of an Orvo voice share: the three stereo mix buses they add into, the
// routes between them, the pan law, the choice of band-limited level and the interpolated
// table read in the 32-bit phase format (top 11 bits the sample, low 21 bits the fraction).
#include <array>
#include <cstddef>
#include <cstdint>

namespace hm {

inline constexpr std::size_t kOrvoMaxBlock = 64;

// 0 filter 1, 1 filter 2, 2 both, 3 and above direct.
enum class OrvoRoute : std::uint64_t { filter1 = 0, filter2, both, direct };

struct OrvoMixBuses {
  // [bus][channel][sample]; bus 0 feeds filter 1, bus 1 filter 2, bus 2 skips the filters.
  float lane[3][2][kOrvoMaxBlock];

  // [audio-thread, no alloc] silences the first n samples of every lane.
  void clear(std::size_t n);
};

// The bus a route feeds (0 filter 1, 1 filter 2, 2 direct), or kOrvoBothBuses for the route
// into both filters.
inline constexpr std::size_t kOrvoBothBuses = 3;
inline std::size_t orvo_route_bus(std::uint64_t route) {
  switch (static_cast<OrvoRoute>(route < 3 ? route : 3)) {
    case OrvoRoute::filter1: return 0;
    case OrvoRoute::filter2: return 1;
    case OrvoRoute::both: return kOrvoBothBuses;
    default: return 2;
  }
}

// [audio-thread, no alloc] adds left and right, scaled by a gain pair that ramps from g0 (sample
// -1) to g (the last sample), into the bus or buses of `route`.
void orvo_route_add(OrvoMixBuses& buses, std::uint64_t route, const float* left, const float* right,
                    std::size_t n, std::array<float, 2> g0, std::array<float, 2> g);

// [audio-thread, no alloc] out[k] = start + (k + 1) x step for k < n (at most 64): a ramp whose
// first sample has already moved one step and whose last sits on the target. The count is a
// 32-bit integer so that the loop runs four samples to an instruction.
inline void orvo_ramp(float start, float step, std::size_t n, float* out) {
  const auto count = static_cast<std::int32_t>(n < kOrvoMaxBlock ? n : kOrvoMaxBlock);
  for (std::int32_t k = 0; k < count; ++k) out[k] = start + static_cast<float>(k + 1) * step;
}

// [any-thread, no alloc] equal-power pan: (cos t, sin t) x sqrt 2 x level with
// t = (clamp(pan, -1, 1) + 1) pi / 4, so the centre passes at unity on both sides.
std::array<float, 2> orvo_pan_gains(float level, float pan);

// [any-thread, no alloc] the band-limited level (0..20) for a read of q cycles per sample: each
// level serves half an octave more than the one before.
std::size_t orvo_mip_level(float q);

// [audio-thread, no alloc] the frame's sample at a 32-bit phase, linearly interpolated; the
// frame's guard sample covers the read past its end.
inline float orvo_read(const float* frame, std::uint32_t phase) {
  const std::uint32_t i = phase >> 21;
  const float t = static_cast<float>(phase & 0x1FFFFFu) * 0x1p-21f;
  return frame[i] + (frame[i + 1] - frame[i]) * t;
}

// [any-thread, no alloc] a frequency as a phase increment, held below 0.49 of the rate.
std::uint32_t orvo_phase_increment(double hz, double sample_rate);

// [audio-thread, no alloc] reads n samples of a frame into out, the increment ramping linearly
// from `start` to `target` over the block (the first sample at the phase as it is); returns
// the phase after the block. The ramp steps are signed, so a falling pitch does not wrap.
std::uint32_t orvo_read_ramped(const float* frame, std::uint32_t phase, std::uint32_t start,
                               std::uint32_t target, std::size_t n, float* out);

}  // namespace hm
