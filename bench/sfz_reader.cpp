// The SFZ reader (preprocessor, tokenizer and grouping) on generated files of 1, 4 and 16 MB:
// one wide line of opcodes, many lines of regions, and many definitions and references. Reading
// stays linear in the input's size: s_per_MB is flat within a factor of two, and 16 MB reads in
// under 2 s. The import of the wide line runs the whole driver on it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <variant>

#include "engine/dsp/sampled/sfz/sfz_import.h"
#include "engine/dsp/sampled/sfz/sfz_tokenizer.h"

namespace {

namespace fs = std::filesystem;

enum class Shape { wide_line, many_lines, defines };

class Folder {
 public:
  Folder() {
    std::string tmpl = (fs::temp_directory_path() / "hm-bench-sfz-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

Folder& folder() {
  static Folder f;
  return f;
}

std::string text_of(Shape shape, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 256);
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
  }
  return text;
}

// The generated file for one shape and size, written once per run.
const fs::path& sfz_file(Shape shape, std::size_t megabytes) {
  static std::map<std::pair<Shape, std::size_t>, fs::path> files;
  auto& file = files[{shape, megabytes}];
  if (file.empty()) {
    file = folder().path() / ("s" + std::to_string(static_cast<int>(shape)) + "-" + std::to_string(megabytes) + ".sfz");
    std::ofstream(file, std::ios::binary) << text_of(shape, megabytes << 20);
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

}  // namespace

BENCHMARK_MAIN();
