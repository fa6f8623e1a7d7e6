// Audio-file throughput in seconds of audio per second of wall time ("audio_s_per_s"):
// decode_audio_file against the ffmpeg command-line tool, and resample_channels against
// sox, on the same generated files in one run. The tools' figures include their process
// start and, for sox, reading the WAV; ours start from a path (decoding) or from samples
// in memory (resampling).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "engine/assets/audio_file.h"
#include "support/run_program.h"

namespace hm {
namespace {

// Pairs benchmarks of in-process decoding and resampling with runs of external tools on the same
// clips. The benchmark bodies share one lazily built set of fixtures and skip with an error when
// it could not be made. Registration only stores names and functions, so nothing is generated
// until a selected benchmark first runs.
constexpr double kSeconds = 30.0;

using testing::run_quietly;

// Thirty seconds of stereo music-like tones at 44.1 kHz in each format, made once.
class Fixtures {
 public:
  // The first call builds the files. Benchmarks call this before their timing loop, so generation
  // is not measured, and the static's destructor removes the folder at normal exit.
  static Fixtures& get() {
    static Fixtures f;
    return f;
  }
  std::filesystem::path file(const std::string& name) const { return dir_ / name; }
  bool ok() const { return ok_; }
  ~Fixtures() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  Fixtures() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "hm-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so tmpl holds the real path only after this call. On
    // failure ok_ stays false.
    if (!mkdtemp(tmpl.data())) return;
    dir_ = tmpl;
    // The bar separates the left and right channel expressions.
    const std::string source =
        "aevalsrc=exprs=0.3*sin(2*PI*220*t)+0.2*sin(2*PI*1375*t)|0.3*sin(2*PI*330*t)+0.1*sin(2*PI*4400*t):s=44100:d=" +
        std::to_string(kSeconds);
    // Starts true because the loop ANDs into it; after the first failure the short circuit runs no
    // further ffmpeg.
    ok_ = true;
    for (const auto& [name, codec] : std::vector<std::pair<std::string, std::string>>{
             {"pcm.wav", "pcm_s16le"}, {"lossless.flac", "flac"}, {"lame.mp3", "libmp3lame"},
             {"aac.m4a", "aac"}, {"vorbis.ogg", "libvorbis"}, {"alac.caf", "alac"}})
      ok_ = ok_ && run_quietly({"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i", source, "-c:a", codec,
                                file(name).string()}) == 0;
  }
  std::filesystem::path dir_;
  bool ok_ = false;
};

void report(benchmark::State& state) {
  // kIsRate divides by elapsed time: 10 iterations in 2 s give 30 * 10 / 2 = 150.
  state.counters["audio_s_per_s"] =
      benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void decode_ours(benchmark::State& state, std::string name) {
  auto& f = Fixtures::get();
  if (!f.ok()) return state.SkipWithError("ffmpeg could not make the fixtures");
  for (auto _ : state) {
    auto r = decode_audio_file(f.file(name));
    // The string alternative carries the decoder's error message.
    if (!std::holds_alternative<DecodedAudio>(r)) return state.SkipWithError(std::get<std::string>(r).c_str());
    benchmark::DoNotOptimize(r);
  }
  report(state);
}

void decode_ffmpeg_cli(benchmark::State& state, std::string name) {
  auto& f = Fixtures::get();
  if (!f.ok()) return state.SkipWithError("ffmpeg could not make the fixtures");
  // Output is decoded to stereo float samples and discarded, so no encoder or disk write adds to
  // the time.
  for (auto _ : state)
    if (run_quietly({"ffmpeg", "-nostdin", "-i", f.file(name).string(), "-ac", "2", "-f", "f32le", "-y", "/dev/null"}) != 0)
      return state.SkipWithError("ffmpeg failed");
  report(state);
}

void resample_ours(benchmark::State& state) {
  auto& f = Fixtures::get();
  if (!f.ok()) return state.SkipWithError("ffmpeg could not make the fixtures");
  // Decoded once outside the loop, so only resampling is timed. The reference below points into r,
  // which must outlive the loop.
  auto r = decode_audio_file(f.file("pcm.wav"));
  if (!std::holds_alternative<DecodedAudio>(r)) return state.SkipWithError("decoding failed");
  const auto& audio = std::get<DecodedAudio>(r);
  for (auto _ : state) benchmark::DoNotOptimize(resample_channels(audio.channels, 44100, 48000));
  report(state);
}

void resample_sox_cli(benchmark::State& state) {
  auto& f = Fixtures::get();
  if (!f.ok()) return state.SkipWithError("ffmpeg could not make the fixtures");
  for (auto _ : state)
    if (run_quietly({"sox", "-q", f.file("pcm.wav").string(), "-t", "raw", "-e", "floating-point", "-b", "32",
                     "/dev/null", "rate", "-v", "48000"}) != 0)
      return state.SkipWithError("sox failed");
  report(state);
}

void register_all() {
  // These names must match the files Fixtures writes.
  for (const char* name : {"pcm.wav", "lossless.flac", "lame.mp3", "aac.m4a", "vorbis.ogg", "alac.caf"}) {
    benchmark::RegisterBenchmark((std::string("decode/ours/") + name).c_str(), decode_ours, std::string(name))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // Real time matters here: the work happens in a child process, whose CPU time the benchmark's
    // own CPU clock does not count.
    benchmark::RegisterBenchmark((std::string("decode/ffmpeg_cli/") + name).c_str(), decode_ffmpeg_cli,
                                 std::string(name))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::RegisterBenchmark("resample_44100_to_48000/ours", resample_ours)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("resample_44100_to_48000/sox_cli", resample_sox_cli)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

}  // namespace
}  // namespace hm

int main(int argc, char** argv) {
  // Must come before RunSpecifiedBenchmarks, which runs only what is already registered.
  hm::register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
