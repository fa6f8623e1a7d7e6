// The SFZ reader (preprocessor, tokenizer and grouping) on generated files of 1, 4 and 16 MB:
// one wide line of opcodes, many lines of regions, and many definitions and references. Reading
// stays linear in the input's size: s_per_MB is flat within a factor of two, and 16 MB reads in
// under 2 s. The import of the wide line runs the whole driver on it.
//
// Whole imports (read, mapped, zones built, instrument.json and the report written) of 5,000,
// 20,000 and 80,000 regions in two shapes: every region stacked on every key and velocity as
// round robins, and regions mapped one key and one of eight velocity layers apiece with round
// robins. The import is linear in the regions: s_per_region stays flat within a factor of two
// from 5,000 to 80,000, and 20,000 regions import in under 1 s.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "bench/bench_folder.h"
#include "engine/assets/audio_file.h"
#include "engine/dsp/sampled/sfz/sfz_import.h"
#include "engine/dsp/sampled/sfz/sfz_tokenizer.h"

namespace {

namespace fs = std::filesystem;

enum class Shape { wide_line, many_lines, defines, stacked_regions, mapped_regions };

hm::BenchFolder& folder() {
  static hm::BenchFolder f("hm-bench-sfz");
  return f;
}

// The one sample the region shapes play, a short tone, so the import's file checks find it; the
// wide line names a sample that is not there.
bool tone_written() {
  static const bool written = [] {
    hm::AudioChannels tone(1, std::vector<float>(480));
    for (std::size_t i = 0; i < tone[0].size(); ++i) tone[0][i] = 0.5f * static_cast<float>(std::sin(0.05 * i));
    return !folder().path().empty() && !hm::write_wav_file(folder().path() / "hit.wav", tone, 48000.0, 16);
  }();
  return written;
}

// `n`: megabytes for the reading shapes, regions for the region shapes.
std::string text_of(Shape shape, std::size_t n) {
  const std::size_t bytes = n << 20;
  std::string text;
  std::size_t i = 0;
  switch (shape) {
    case Shape::wide_line:
      text = "<region> sample=tone.wav";
      for (; text.size() < bytes; ++i) text += " cc" + std::to_string(i % 1000) + "=" + std::to_string(i % 128);
      text += '\n';
      break;
    case Shape::many_lines:
      while (text.size() < bytes) {
        const std::string k = std::to_string(i % 128);
        text += "<region> sample=tone.wav lokey=" + k + " hikey=" + k + " pitch_keycenter=" + k + " lovel=1\n";
        ++i;
      }
      break;
    case Shape::defines:
      while (text.size() < bytes) {
        const std::string n = std::to_string(i);
        text += "#define $NOTE" + n + " " + std::to_string(i % 128) + "\n<region> sample=tone.wav key=$NOTE" + n + "\n";
        ++i;
      }
      break;
    case Shape::stacked_regions:
      // Round robins of one instrument-wide sample; the last few share a position.
      for (; i < n; ++i) text += "<region> sample=hit.wav seq_position=" + std::to_string(i % 4096 + 1) + "\n";
      break;
    case Shape::mapped_regions:
      for (; i < n; ++i) {
        const std::size_t layer = i % 8, key = (i / 8) % 128, position = i / 1024 + 1;
        text += "<region> sample=hit.wav key=" + std::to_string(key) + " lovel=" + std::to_string(16 * layer + 1) +
                " hivel=" + std::to_string(16 * layer + 16) + " seq_position=" + std::to_string(position) + "\n";
      }
      break;
  }
  return text;
}

// The generated file for one shape and size, written once per run.
const fs::path& sfz_file(Shape shape, std::size_t n) {
  static std::map<std::pair<Shape, std::size_t>, fs::path> files;
  auto& file = files[{shape, n}];
  if (file.empty()) {
    file = folder().path() / ("s" + std::to_string(static_cast<int>(shape)) + "-" + std::to_string(n) + ".sfz");
    std::ofstream(file, std::ios::binary) << text_of(shape, n);
  }
  return file;
}

void per_megabyte(benchmark::State& state, const fs::path& file) {
  const double megabytes = static_cast<double>(fs::file_size(file)) / double(1 << 20);
  state.counters["s_per_MB"] =
      benchmark::Counter(megabytes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void sfz_read(benchmark::State& state, Shape shape) {
  const fs::path& file = sfz_file(shape, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto doc = hm::sfz::tokenize_sfz(file);
    if (!std::holds_alternative<hm::sfz::SfzDocument>(doc)) state.SkipWithError("the file did not read");
    benchmark::DoNotOptimize(doc);
  }
  per_megabyte(state, file);
}
BENCHMARK_CAPTURE(sfz_read, wide_line, Shape::wide_line)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sfz_read, many_lines, Shape::many_lines)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sfz_read, defines, Shape::defines)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// The whole import of the wide line (its one region names a sample that is not there).
void sfz_import_wide_line(benchmark::State& state) {
  const fs::path& file = sfz_file(Shape::wide_line, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto imported = hm::sfz::import_sfz(file, folder().path() / "library", {});
    benchmark::DoNotOptimize(imported);
  }
  per_megabyte(state, file);
}
BENCHMARK(sfz_import_wide_line)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

void sfz_import_regions(benchmark::State& state, Shape shape) {
  const auto regions = static_cast<std::size_t>(state.range(0));
  if (!tone_written()) {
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
BENCHMARK_CAPTURE(sfz_import_regions, stacked, Shape::stacked_regions)
    ->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(sfz_import_regions, mapped, Shape::mapped_regions)
    ->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
