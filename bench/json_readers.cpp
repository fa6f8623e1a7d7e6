// The JSON readers on generated documents of 1, 4 and 16 MB: a Snib state with many slices, a
// deep document (every value at the depth limit's edge) and a long flat one. Reading must stay
// linear, so the seconds per MB (`s_per_MB`) of one document kind stay flat across sizes. Each
// runs three times and the median is the figure: one 16 MB read is a single iteration, which a
// busy machine can slow by half.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "engine/dsp/sampled/library/manifest.h"
#include "engine/dsp/sampled/pellum_state.h"
#include "engine/dsp/snib/snib_state.h"
#include "engine/util/json_strict.h"

namespace {

constexpr std::size_t kMB = 1024 * 1024;
constexpr std::size_t kMaxDepth = 128;

std::string snib_state_text(std::size_t bytes) {
  hm::SnibState st;
  st.source = "/recordings/take 1.wav";
  st.from = "take 1";
  st.how = "transients";
  std::string text;
  // A slice writes about 80 bytes; grow the state until the text reaches the size.
  for (std::size_t n = bytes / 80;; n += n / 8 + 1) {
    st.slices.clear();
    for (std::size_t i = 0; i < n; ++i) {
      hm::Slice s;
      s.s = 0.125 * static_cast<double>(i);
      s.e = s.s + 0.1;
      s.pitch = 60.25f;
      s.gain_db = -3.5f;
      s.tune = 0.5f;
      s.rev = i % 2 == 0;
      s.name = "slice " + std::to_string(i);
      st.slices.push_back(std::move(s));
    }
    text = hm::write_snib_state(st);
    if (text.size() >= bytes) return text;
  }
}

// An instrument manifest of many zones, each of two velocity layers.
std::string manifest_text(std::size_t bytes) {
  hm::sampled::Manifest m;
  m.id = "grand";
  m.name = "Grand";
  m.play = {{"release_ms", 250.0}};
  hm::sampled::Articulation a;
  a.id = "sustain";
  a.kind = "sustain";
  // A zone writes about 1 KB as the manifest's writer lays it out; grow the manifest from below
  // that until the text reaches the size.
  for (std::size_t n = bytes / 1500 + 1;; n += n / 8 + 1) {
    a.zones.clear();
    for (std::size_t i = 0; i < n; ++i) {
      hm::sampled::Sample s;
      s.files = {{"main", "samples/note " + std::to_string(i) + ".wav"}};
      s.gain_db = -1.5f;
      s.loop_frames = std::pair<std::uint64_t, std::uint64_t>(1000, 48000 + i);
      hm::sampled::Zone z;
      z.root = static_cast<std::uint8_t>(i % 128);
      z.keys = std::pair<std::uint8_t, std::uint8_t>(z.root, z.root);
      z.layers = {hm::sampled::Layer{{1, 64}, {s}}, hm::sampled::Layer{{65, 127}, {s}}};
      a.zones.push_back(std::move(z));
    }
    m.articulations = {a};
    std::string text = hm::sampled::write_manifest(m);
    if (text.size() >= bytes) return text;
  }
}

// An array of chunks, each nested 120 levels deep in objects and arrays by turns.
std::string deep_text(std::size_t bytes) {
  std::string chunk;
  constexpr int kLevels = 120;
  for (int d = 0; d < kLevels; ++d) chunk += d % 2 ? "[" : "{\"k\":";
  chunk += "1.5";
  for (int d = kLevels - 1; d >= 0; --d) chunk += d % 2 ? "]" : "}";
  std::string text = "[";
  while (text.size() < bytes) {
    if (text.size() > 1) text += ',';
    text += chunk;
  }
  return text + "]";
}

// One array of small records and numbers side by side.
std::string long_text(std::size_t bytes) {
  std::string text = "[";
  for (std::size_t i = 0; text.size() < bytes; ++i) {
    if (i) text += ',';
    text += "{\"id\":" + std::to_string(i) + ",\"name\":\"n" + std::to_string(i) + "\",\"v\":[1,2.5,true,null]}";
  }
  return text + "]";
}

void report(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["s_per_MB"] = benchmark::Counter(static_cast<double>(state.iterations() * bytes) / kMB,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void snib_state(benchmark::State& state) {
  const std::string text = snib_state_text(static_cast<std::size_t>(state.range(0)) * kMB);
  for (auto _ : state) {
    hm::SnibState st = hm::parse_snib_state(text);
    if (st.slices.empty()) state.SkipWithError("the state did not read");
    benchmark::DoNotOptimize(st);
  }
  report(state, text.size());
}

void manifest(benchmark::State& state) {
  const std::string text = manifest_text(static_cast<std::size_t>(state.range(0)) * kMB);
  for (auto _ : state) {
    auto read = hm::sampled::Manifest::from_json(text);
    if (!std::holds_alternative<hm::sampled::Manifest>(read)) state.SkipWithError("the manifest did not read");
    benchmark::DoNotOptimize(read);
  }
  report(state, text.size());
}

// Pellum's state, a short text read at every load.
void pellum_state(benchmark::State& state) {
  const std::string text = R"({"instrument":"/home/me/Music/Instruments/Grand","id":"grand","articulation":"sustain"})";
  for (auto _ : state) {
    auto read = hm::sampled::PellumState::from_json(text);
    if (!std::holds_alternative<hm::sampled::PellumState>(read)) state.SkipWithError("the state did not read");
    benchmark::DoNotOptimize(read);
  }
}

void strict_document(benchmark::State& state, const std::string& text) {
  hm::JsonReadOptions options;
  options.max_depth = kMaxDepth;
  options.map_source = true;
  for (auto _ : state) {
    hm::JsonReadResult r = hm::read_json_strict(text, options);
    if (!r.ok()) state.SkipWithError(r.error.c_str());
    benchmark::DoNotOptimize(r);
  }
  report(state, text.size());
}

void deep_json(benchmark::State& state) {
  strict_document(state, deep_text(static_cast<std::size_t>(state.range(0)) * kMB));
}

void long_json(benchmark::State& state) {
  strict_document(state, long_text(static_cast<std::size_t>(state.range(0)) * kMB));
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1)->Arg(4)->Arg(16)->ArgName("MB")->Unit(benchmark::kMillisecond)->MinTime(0.5);
  b->Repetitions(3)->ReportAggregatesOnly(true);
}

BENCHMARK(snib_state)->Apply(sizes);
BENCHMARK(manifest)->Apply(sizes);
BENCHMARK(pellum_state)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(deep_json)->Apply(sizes);
BENCHMARK(long_json)->Apply(sizes);

}  // namespace
BENCHMARK_MAIN();
