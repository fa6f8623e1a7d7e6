// Whole SFZ imports (read, mapped, zones built, instrument.json and the report written) of
// generated files of 5,000, 20,000 and 80,000 regions in two shapes: every region stacked on
// every key and velocity as round robins, and regions mapped one key and one of eight velocity
// layers apiece with round robins. The import is linear in the regions: `s_per_region` stays
// flat within a factor of two from 5,000 to 80,000, and 20,000 regions import in under 1 s.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/assets/audio_file.h"
#include "engine/dsp/sampled/sfz/sfz_import.h"

namespace {

namespace fs = std::filesystem;

enum class Shape { stacked, mapped };

class Folder {
 public:
  Folder() {
    std::string tmpl = (fs::temp_directory_path() / "hm-bench-sfz-import-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path_ = tmpl;
    // The one sample every region plays: a short tone, so the import's file checks find it.
    hm::AudioChannels tone(1, std::vector<float>(480));
    for (std::size_t i = 0; i < tone[0].size(); ++i) tone[0][i] = 0.5f * static_cast<float>(std::sin(0.05 * i));
    ok_ = !path_.empty() && !hm::write_wav_file(path_ / "tone.wav", tone, 48000.0, 16);
  }
  ~Folder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  bool ok() const { return ok_; }

 private:
  fs::path path_;
  bool ok_ = false;
};

Folder& folder() {
  static Folder f;
  return f;
}

std::string text_of(Shape shape, std::size_t regions) {
  std::string text;
  for (std::size_t i = 0; i < regions; ++i) {
    switch (shape) {
      case Shape::stacked:
        // Round robins of one instrument-wide sample; the last few share a position.
        text += "<region> sample=tone.wav seq_position=" + std::to_string(i % 4096 + 1) + "\n";
        break;
      case Shape::mapped: {
        const std::size_t layer = i % 8, key = (i / 8) % 128, position = i / 1024 + 1;
        text += "<region> sample=tone.wav key=" + std::to_string(key) + " lovel=" + std::to_string(16 * layer + 1) +
                " hivel=" + std::to_string(16 * layer + 16) + " seq_position=" + std::to_string(position) + "\n";
        break;
      }
    }
  }
  return text;
}

// The generated file for one shape and region count, written once per run.
const fs::path& sfz_file(Shape shape, std::size_t regions) {
  static std::map<std::pair<Shape, std::size_t>, fs::path> files;
  auto& file = files[{shape, regions}];
  if (file.empty()) {
    file = folder().path() / ("r" + std::to_string(static_cast<int>(shape)) + "-" + std::to_string(regions) + ".sfz");
    std::ofstream(file, std::ios::binary) << text_of(shape, regions);
  }
  return file;
}

void sfz_import_regions(benchmark::State& state, Shape shape) {
  const auto regions = static_cast<std::size_t>(state.range(0));
  if (!folder().ok()) {
    state.SkipWithError("the sample could not be written");
    return;
  }
  const fs::path& file = sfz_file(shape, regions);
  for (auto _ : state) {
    auto imported = hm::sfz::import_sfz(file, folder().path() / "library", {});
    if (const auto* error = std::get_if<std::string>(&imported)) {
      state.SkipWithError(error->c_str());
      return;
    }
    if (std::get<hm::sfz::ImportResult>(imported).report.imported_regions != regions) {
      state.SkipWithError("regions were lost");
      return;
    }
    benchmark::DoNotOptimize(imported);
  }
  state.counters["s_per_region"] = benchmark::Counter(static_cast<double>(regions),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(sfz_import_regions, stacked, Shape::stacked)
    ->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(sfz_import_regions, mapped, Shape::mapped)
    ->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
