// The SFZ zone builder on 1,000, 2,000 and 5,000 regions of random key and velocity ranges that
// overlap everywhere, and on 100,000 narrow regions laid out key by key in velocity layers with
// round robins, as a large real library maps them. `samples` is the size of the zone table the
// regions give (round robins over every zone and layer). The count of that table, which the
// import makes before building it, on the same regions; and whole imports of the overlapping
// regions written as SFZ files, which the count refuses before anything is built or written.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "bench/bench_folder.h"
#include "engine/assets/audio_file.h"
#include "engine/dsp/sampled/sfz/sfz_import.h"
#include "engine/dsp/sampled/sfz/sfz_zones.h"
#include "tests/support/sfz_overlaps.h"

namespace {

namespace fs = std::filesystem;
using hm::sfz::MappedRegion;

std::string sample_path(std::size_t i) {
  return "/home/user/Libraries/Strings/samples/violin-sustain-" + std::to_string(i) + ".wav";
}

std::vector<MappedRegion> overlapping(std::size_t n) {
  std::vector<MappedRegion> regions(n);
  const auto ranges = hm::testing::random_region_ranges(n, 1000);
  for (std::size_t i = 0; i < n; ++i) {
    MappedRegion& r = regions[i];
    r.lokey = static_cast<std::uint8_t>(ranges[i].lokey);
    r.hikey = static_cast<std::uint8_t>(ranges[i].hikey);
    r.lovel = static_cast<std::uint8_t>(ranges[i].lovel);
    r.hivel = static_cast<std::uint8_t>(ranges[i].hivel);
    r.pitch_keycenter = r.lokey;
    r.seq_position = ranges[i].seq_position;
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

void sfz_count_zone_samples(benchmark::State& state, std::vector<MappedRegion> (*make)(std::size_t)) {
  const std::vector<MappedRegion> regions = make(static_cast<std::size_t>(state.range(0)));
  const auto list = refs(regions);
  std::uint64_t samples = 0;
  for (auto _ : state) {
    samples = hm::sfz::count_zone_samples(list);
    benchmark::DoNotOptimize(samples);
  }
  state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK_CAPTURE(sfz_count_zone_samples, overlapping, overlapping)
    ->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(sfz_count_zone_samples, key_by_key, key_by_key)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The whole import of the overlapping regions as an SFZ file of one short sample.
void sfz_import_overlapping(benchmark::State& state) {
  static const hm::BenchFolder folder("hm-bench-sfz-zones");
  const auto n = static_cast<std::size_t>(state.range(0));
  hm::AudioChannels tone(1, std::vector<float>(480));
  for (std::size_t i = 0; i < tone[0].size(); ++i) tone[0][i] = 0.5f * static_cast<float>(std::sin(0.05 * i));
  if (folder.path().empty() || hm::write_wav_file(folder.path() / "hit.wav", tone, 48000.0, 16)) {
    state.SkipWithError("the sample could not be written");
    return;
  }
  const fs::path file = folder.path() / ("overlapping-" + std::to_string(n) + ".sfz");
  std::ofstream(file, std::ios::binary) << hm::testing::random_overlap_sfz(n, 1000, "hit.wav");
  bool refused = false;
  for (auto _ : state) {
    auto imported = hm::sfz::import_sfz(file, folder.path() / "library", {});
    refused = std::holds_alternative<std::string>(imported);
    benchmark::DoNotOptimize(imported);
  }
  state.counters["refused"] = refused ? 1 : 0;
}
BENCHMARK(sfz_import_overlapping)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
