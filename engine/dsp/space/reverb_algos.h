#pragma once
// The voicing of the reverb's delay-network algorithms (1 plate .. 5 space). Times in ms at
// size 0.5 (the network scales them by size + 0.5); Classic is the comb network and has no row.
#include <array>
#include <cstddef>

namespace hm {

struct EarlyReflection {
  float time_ms;
  float gain;
};

struct ReverbAlgo {
  std::array<EarlyReflection, 8> early;
  std::array<float, 8> line_ms;
  std::array<float, 4> diffuser_ms;
  float diffusion;
  float early_level;
  float mod_ms;           // line-length excursion at full mod_depth
  float space_allpass_ms; // allpass inside every line (space only)
  float output_gain;
};

inline constexpr std::size_t kReverbAlgos = 6;  // 0 classic, 1..5 the network rows below

inline constexpr std::array<ReverbAlgo, 5> REVERB_ALGOS{{
    // 1 plate: dense and bright, no reflections.
    {{},
     {11.3f, 13.7f, 17.1f, 19.9f, 23.3f, 27.1f, 29.9f, 33.7f},
     {4.7f, 3.6f, 12.7f, 9.3f},
     0.72f, 0.0f, 0.35f, 0.0f, 0.814f},
    // 2 hall
    {{{{13, 0.8f}, {19, 0.7f}, {26, 0.65f}, {34, 0.55f}, {43, 0.5f}, {52, 0.42f}, {63, 0.35f}, {77, 0.28f}}},
     {29.7f, 37.1f, 41.1f, 47.9f, 53.3f, 59.9f, 67.1f, 73.7f},
     {4.1f, 6.7f, 9.9f, 13.3f},
     0.68f, 0.6f, 0.6f, 0.0f, 1.266f},
    // 3 room
    {{{{3.1f, 1.0f}, {5.3f, 0.85f}, {7.9f, 0.8f}, {10.7f, 0.66f}, {13.9f, 0.55f}, {17.3f, 0.45f}, {21.7f, 0.36f},
       {27.1f, 0.28f}}},
     {7.9f, 9.7f, 11.3f, 13.1f, 14.9f, 16.7f, 18.3f, 21.1f},
     {1.3f, 2.1f, 3.3f, 4.7f},
     0.6f, 0.9f, 0.15f, 0.0f, 0.663f},
    // 4 chamber
    {{{{5, 0.9f}, {8.3f, 0.8f}, {11.9f, 0.72f}, {16.1f, 0.62f}, {21.1f, 0.52f}, {26.9f, 0.43f}, {33.1f, 0.35f},
       {41.3f, 0.27f}}},
     {13.1f, 15.7f, 18.9f, 21.7f, 24.9f, 27.3f, 31.1f, 34.9f},
     {2.3f, 3.7f, 5.3f, 7.1f},
     0.66f, 0.75f, 0.25f, 0.0f, 0.837f},
    // 5 space: long lines with a modulated allpass in each.
    {{{{31, 0.5f}, {57, 0.45f}, {89, 0.42f}, {127, 0.38f}, {163, 0.33f}, {199, 0.3f}, {241, 0.25f}, {293, 0.2f}}},
     {61.3f, 73.9f, 87.1f, 101.3f, 113.9f, 129.1f, 141.7f, 157.3f},
     {7.3f, 11.9f, 17.1f, 23.7f},
     0.75f, 0.35f, 2.6f, 19.0f, 2.318f},
}};

// The row an algorithm designs its network from; Classic takes the plate row, which it never
// plays. Algorithms beyond 5 count as 5.
// [any-thread, no alloc]
inline const ReverbAlgo& reverb_algo_row(std::size_t algo) {
  return REVERB_ALGOS[algo == 0 ? 0 : (algo > 5 ? 4 : algo - 1)];
}

}  // namespace hm
