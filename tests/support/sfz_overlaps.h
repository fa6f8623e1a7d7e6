#pragma once
// SFZ regions on key and velocity ranges drawn from a fixed seed, so that they overlap
// everywhere and share few edges: the densest table an importer's zone builder meets.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hm::testing {

struct RegionRanges {
  int lokey, hikey, lovel, hivel, seq_position;
};

// The same `n` ranges for the same seed on every platform.
inline std::vector<RegionRanges> random_region_ranges(std::size_t n, std::uint64_t seed) {
  std::uint64_t state = seed;
  const auto below = [&](int m) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(m));
  };
  std::vector<RegionRanges> out;
  for (std::size_t i = 0; i < n; ++i) {
    const int k1 = below(128), k2 = below(128), v1 = 1 + below(127), v2 = 1 + below(127);
    out.push_back({std::min(k1, k2), std::max(k1, k2), std::min(v1, v2), std::max(v1, v2), 1 + below(4)});
  }
  return out;
}

// The ranges as <region>s of one sample, one a line.
inline std::string random_overlap_sfz(std::size_t n, std::uint64_t seed, std::string_view sample) {
  std::string text;
  for (const RegionRanges& r : random_region_ranges(n, seed)) {
    text += "<region> sample=" + std::string(sample) + " lokey=" + std::to_string(r.lokey) +
            " hikey=" + std::to_string(r.hikey) + " lovel=" + std::to_string(r.lovel) +
            " hivel=" + std::to_string(r.hivel) + " seq_position=" + std::to_string(r.seq_position) + "\n";
  }
  return text;
}

}  // namespace hm::testing
