// The SFZ zone builder on 1,000, 2,000 and 5,000 regions of random key and velocity ranges that
// overlap everywhere, and on 100,000 narrow regions laid out key by key in velocity layers with
// round robins, as a large real library maps them. `samples` is the size of the zone table the
// regions give (round robins over every zone and layer).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/dsp/sampled/sfz/sfz_zones.h"

namespace {

using hm::sfz::MappedRegion;

// A fixed sequence, so every run builds the same regions.
struct Sequence {
  std::uint64_t state;
  int below(int n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
  }
};

std::string sample_path(std::size_t i) {
  return "/home/user/Libraries/Strings/samples/violin-sustain-" + std::to_string(i) + ".wav";
}

std::vector<MappedRegion> overlapping(std::size_t n) {
  Sequence random{1000};
  std::vector<MappedRegion> regions(n);
  for (std::size_t i = 0; i < n; ++i) {
    MappedRegion& r = regions[i];
    const int k1 = random.below(128), k2 = random.below(128);
    const int v1 = 1 + random.below(127), v2 = 1 + random.below(127);
    r.lokey = static_cast<std::uint8_t>(std::min(k1, k2));
    r.hikey = static_cast<std::uint8_t>(std::max(k1, k2));
    r.lovel = static_cast<std::uint8_t>(std::min(v1, v2));
    r.hivel = static_cast<std::uint8_t>(std::max(v1, v2));
    r.pitch_keycenter = r.lokey;
    r.seq_position = 1 + random.below(4);
    r.sample = sample_path(i);
  }
  return regions;
}

// One key and one of eight velocity layers apiece, round robins on each.
std::vector<MappedRegion> key_by_key(std::size_t n) {
  std::vector<MappedRegion> regions(n);
  for (std::size_t i = 0; i < n; ++i) {
    MappedRegion& r = regions[i];
    const auto layer = static_cast<int>(i % 8), key = static_cast<int>((i / 8) % 128);
    r.lokey = r.hikey = static_cast<std::uint8_t>(key);
    r.pitch_keycenter = key;
    r.lovel = static_cast<std::uint8_t>(16 * layer + 1);
    r.hivel = static_cast<std::uint8_t>(std::min(127, 16 * layer + 16));
    r.seq_position = static_cast<std::int32_t>(i / 1024 + 1);
    r.sample = sample_path(i);
  }
  return regions;
}

std::vector<const MappedRegion*> refs(const std::vector<MappedRegion>& regions) {
  std::vector<const MappedRegion*> out;
  for (const MappedRegion& r : regions) out.push_back(&r);
  return out;
}

std::uint64_t table_size(const std::vector<hm::sampled::Zone>& zones) {
  std::uint64_t n = 0;
  for (const auto& z : zones)
    for (const auto& l : z.layers) n += l.rr.size();
  return n;
}

void sfz_build_zones(benchmark::State& state, std::vector<MappedRegion> (*make)(std::size_t)) {
  const std::vector<MappedRegion> regions = make(static_cast<std::size_t>(state.range(0)));
  const auto list = refs(regions);
  std::uint64_t samples = 0;
  for (auto _ : state) {
    hm::sfz::SfzCounts counts;
    const auto zones = hm::sfz::build_zones(list, counts);
    samples = table_size(zones);
    benchmark::DoNotOptimize(zones.data());
  }
  state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK_CAPTURE(sfz_build_zones, overlapping, overlapping)
    ->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(sfz_build_zones, key_by_key, key_by_key)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
