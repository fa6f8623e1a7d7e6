// Druvon kit loads from generated folders, each a whole build as the load job runs it: the
// manifest read, the user's samples laid over it, every file decoded and the kit laid out. One
// pad of 2,000 round robins naming one 30 s sample, 100,000 round robins of one 0.5 s sample,
// a state of 100,000 user samples on one pad, and many short distinct files. A load costs the
// audio it decodes plus a little per round robin, so `s_per_rr` stays small and flat.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_folder.h"
#include "engine/assets/audio_file.h"
#include "engine/dsp/druvon/druvon_state.h"
#include "engine/dsp/druvon/kit/playable_kit.h"
#include "engine/dsp/druvon/kit_manifest.h"

namespace {

namespace fs = std::filesystem;

constexpr double kRate = 48000.0;

// A decaying stereo tone of `seconds`, as 16-bit PCM the way sample packs ship.
bool write_tone(const fs::path& file, double seconds) {
  const auto frames = static_cast<std::size_t>(std::llround(kRate * seconds));
  hm::AudioChannels ch(2, std::vector<float>(frames));
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double v = 0.5 * std::exp(-0.2 * t) * std::sin(2.0 * M_PI * 110.0 * t);
    ch[0][i] = static_cast<float>(v);
    ch[1][i] = static_cast<float>(0.9 * v);
  }
  return !hm::write_wav_file(file, ch, kRate, 16);
}

std::string round_robin(const std::string& file) { return R"({"files":{"main":")" + file + R"("},"gain_db":0})"; }

// One pad on note 36 whose one layer holds the given round robins.
std::string one_pad_kit(const std::vector<std::string>& files) {
  std::string text = R"({"mics":["main"],"pads":[{"note":36,"name":"Kick","layers":[{"vel":[1,127],"rr":[)";
  for (std::size_t i = 0; i < files.size(); ++i) text += (i ? "," : "") + round_robin(files[i]);
  return text + "]}]}]}";
}

struct KitCase {
  hm::BenchFolder folder{"hm-bench-kit"};
  fs::path dir;                     // the kit folder
  std::vector<hm::Assign> samples;  // the user's samples
  std::size_t round_robins = 0;
  std::string error;
};

void write_text(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// `count` round robins in kit.json, all naming one sample of `seconds`.
std::unique_ptr<KitCase> kit_of_one_sample(std::size_t count, double seconds) {
  auto c = std::make_unique<KitCase>();
  c->dir = c->folder.path();
  if (!write_tone(c->dir / "hit.wav", seconds)) c->error = "could not write the sample";
  write_text(c->dir / "kit.json", one_pad_kit(std::vector<std::string>(count, "hit.wav")));
  c->round_robins = count;
  return c;
}

// A state of `count` user samples added to one pad as round robins, all naming one file outside
// the kit, read back from the state's text as a saved project brings it.
std::unique_ptr<KitCase> state_of_user_samples(std::size_t count, double seconds) {
  auto c = std::make_unique<KitCase>();
  c->dir = c->folder.path() / "kit";
  const fs::path own = c->folder.path() / "mine" / "hit.wav";
  if (!write_tone(own, seconds)) c->error = "could not write the sample";
  write_text(c->dir / "kit.json", R"({"mics":["main"],"pads":[]})");
  hm::DruvonState state;
  for (std::size_t i = 0; i < count; ++i) {
    hm::Assign a;
    a.note = 38;
    a.file = own.string();
    a.mode = "rr";
    state.samples.push_back(std::move(a));
  }
  const auto back = hm::DruvonState::from_json(state.to_json().value_or(""));
  if (back) c->samples = back->samples;
  else c->error = "the state did not read back";
  c->round_robins = count;
  return c;
}

// `count` distinct files of `seconds` each, one round robin apiece.
std::unique_ptr<KitCase> kit_of_distinct_samples(std::size_t count, double seconds) {
  auto c = std::make_unique<KitCase>();
  c->dir = c->folder.path();
  std::vector<std::string> files;
  for (std::size_t i = 0; i < count && c->error.empty(); ++i) {
    files.push_back("s/" + std::to_string(i) + ".wav");
    if (!write_tone(c->dir / files.back(), seconds)) c->error = "could not write a sample";
  }
  write_text(c->dir / "kit.json", one_pad_kit(files));
  c->round_robins = count;
  return c;
}

void load(benchmark::State& state, const KitCase& c) {
  if (!c.error.empty()) {
    state.SkipWithError(c.error.c_str());
    return;
  }
  std::vector<std::string> user_files;
  for (const hm::Assign& a : c.samples) user_files.push_back(a.file);
  std::size_t played = 0;
  for (auto _ : state) {
    // As the load job runs it. Built and dropped in turn, so no live kit lends the next load
    // its buffers.
    const hm::ManifestRead read = hm::read_kit_manifest(c.dir);
    if (!read.manifest) {
      state.SkipWithError(read.error.c_str());
      return;
    }
    std::atomic<float> progress{0.0f};
    const hm::PlayableKit kit = hm::build_playable_kit(1, c.dir, hm::apply_sample_assigns(*read.manifest, c.samples),
                                                       kRate, {}, user_files, progress);
    played = 0;
    for (const hm::KitPad& pad : kit.pads)
      for (const hm::KitLayer& layer : pad.layers) played += layer.round_robins.size();
    benchmark::DoNotOptimize(kit.bytes);
  }
  if (played != c.round_robins) state.SkipWithError("the kit lost round robins");
  state.counters["s_per_rr"] = benchmark::Counter(static_cast<double>(c.round_robins),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

// Each case is made once per run and its folder removed at exit.
template <typename Make>
const KitCase& made(benchmark::State& state, Make make) {
  static std::map<std::int64_t, std::unique_ptr<KitCase>> cases;
  auto& c = cases[state.range(0)];
  if (!c) c = make(static_cast<std::size_t>(state.range(0)));
  return *c;
}

void kit_rr_of_30s_sample(benchmark::State& state) {
  load(state, made(state, [](std::size_t n) { return kit_of_one_sample(n, 30.0); }));
}
BENCHMARK(kit_rr_of_30s_sample)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void kit_rr_of_half_second_sample(benchmark::State& state) {
  load(state, made(state, [](std::size_t n) { return kit_of_one_sample(n, 0.5); }));
}
BENCHMARK(kit_rr_of_half_second_sample)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void state_user_samples(benchmark::State& state) {
  load(state, made(state, [](std::size_t n) { return state_of_user_samples(n, 0.5); }));
}
BENCHMARK(state_user_samples)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void kit_distinct_short_samples(benchmark::State& state) {
  load(state, made(state, [](std::size_t n) { return kit_of_distinct_samples(n, 0.01); }));
}
BENCHMARK(kit_distinct_short_samples)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
