// Device cost as a real-time factor ("rtf": seconds of stereo audio per second of one core)
// and the longest single process call ("max_call_us"). Every built device of the registry joins
// by existing, at its defaults in blocks of 64 and 1024; Sothren adds its rates and settings.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/device/device.h"
#include "engine/registry/registry.h"

namespace hm {
namespace {

// One second of programme-like stereo: noise under a few steady tones that ring.
struct TestSignal {
  std::vector<float> left, right;
};

TestSignal make_signal(float rate) {
  const std::size_t n = static_cast<std::size_t>(rate);
  TestSignal s{std::vector<float>(n), std::vector<float>(n)};
  std::uint32_t seed = 1;
  auto noise = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double tones = 0.2 * std::sin(2 * std::numbers::pi * 440 * t) + 0.1 * std::sin(2 * std::numbers::pi * 3150 * t) +
                         0.05 * std::sin(2 * std::numbers::pi * 7000 * t);
    s.left[i] = static_cast<float>(tones) + 0.1f * noise();
    s.right[i] = static_cast<float>(0.8 * tones) + 0.1f * noise();
  }
  return s;
}

double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// `notes` go with one untimed call before the measurement, so that an instrument's voices (or
// the vocoder's carrier voices) are sounding while it runs; `playing` is the host transport.
void run_device_in(benchmark::State& state, std::string id, float rate, std::size_t block, ParamMap params,
                   std::vector<NoteEvent> notes, bool playing) {
  DeviceBox d = create_device(id);
  if (!d) {
    state.SkipWithError("no such device");
    return;
  }
  d->prepare(rate, 1024);
  d->apply_params(params);
  const TestSignal src = make_signal(rate);
  std::vector<float> l(block), r(block);
  ProcessContext ctx;
  ctx.sample_rate = rate;
  ctx.playing = playing;
  std::size_t pos = 0;
  auto next_block = [&] {
    for (std::size_t i = 0; i < block; ++i, pos = pos + 1 == src.left.size() ? 0 : pos + 1) {
      l[i] = src.left[pos];
      r[i] = src.right[pos];
    }
  };
  if (!notes.empty()) {
    next_block();
    ctx.events = notes;
    d->process(l, r, ctx);
    ctx.events = {};
  }
  double frames = 0;
  for (auto _ : state) {
    next_block();
    d->process(l, r, ctx);
    benchmark::DoNotOptimize(l.data());
    benchmark::DoNotOptimize(r.data());
    frames += static_cast<double>(block);
  }
  state.counters["rtf"] = benchmark::Counter(frames / rate, benchmark::Counter::kIsRate);

  // The longest single call over two seconds of audio, untimed above: in thread CPU time
  // (what the call costs) and on the wall clock (which also counts preemption by the system).
  double longest_cpu = 0, longest_wall = 0;
  for (std::size_t done = 0; done < static_cast<std::size_t>(2 * rate); done += block) {
    next_block();
    const double c0 = thread_seconds();
    const auto w0 = std::chrono::steady_clock::now();
    d->process(l, r, ctx);
    const auto w1 = std::chrono::steady_clock::now();
    longest_cpu = std::max(longest_cpu, (thread_seconds() - c0) * 1e6);
    longest_wall = std::max(longest_wall, std::chrono::duration<double, std::micro>(w1 - w0).count());
  }
  state.counters["max_call_us"] = longest_cpu;
  state.counters["max_call_wall_us"] = longest_wall;
}

void run_device_with_notes(benchmark::State& state, std::string id, float rate, std::size_t block, ParamMap params,
                           std::vector<NoteEvent> notes) {
  run_device_in(state, std::move(id), rate, block, std::move(params), std::move(notes), false);
}

void run_device(benchmark::State& state, std::string id, float rate, std::size_t block, ParamMap params) {
  run_device_in(state, std::move(id), rate, block, std::move(params), {}, false);
}

// With the transport playing, for what only sounds while it runs (the lo-fi box's noise).
void run_device_playing(benchmark::State& state, std::string id, float rate, std::size_t block, ParamMap params) {
  run_device_in(state, std::move(id), rate, block, std::move(params), {}, true);
}

ParamMap defaults_of(std::string_view id) {
  const DeviceInfo* info = device_info(id);
  return info ? default_param_map(info->params) : ParamMap{};
}

void register_all() {
  // Every built device at 48000 Hz and its defaults, in small and large host blocks; ids that
  // still build a placeholder stay out of the table until their device lands.
  const auto placeholders = placeholder_ids();
  for (const DeviceInfo* info : catalog_entries()) {
    if (std::find(placeholders.begin(), placeholders.end(), info->id) != placeholders.end()) continue;
    std::string id(info->id);
    for (std::size_t block : {64u, 1024u})
      benchmark::RegisterBenchmark(("device/" + id + "/block" + std::to_string(block)).c_str(), run_device, id,
                                   48000.0f, block, defaults_of(id));
  }

  // Saturator: both oversampling factors, at the default tube preamp and at the transistor
  // (the dearest curve), with every tone filter in the path.
  for (double oversample : {0.0, 1.0})
    for (double mode : {4.0, 8.0}) {
      ParamMap p = defaults_of("saturator");
      p["oversample"] = oversample;
      p["mode"] = mode;
      const std::string label = "saturator/" + std::to_string(oversample > 0.5 ? 4 : 2) + "x/mode" +
                                std::to_string(static_cast<int>(mode));
      benchmark::RegisterBenchmark((label + "/block1024").c_str(), run_device, std::string("saturator"), 48000.0f,
                                   1024, p);
      p["tone_hz"] = 8000;
      p["tilt_db"] = 3;
      p["low_cut_hz"] = 80;
      benchmark::RegisterBenchmark((label + "/filtered/block1024").c_str(), run_device, std::string("saturator"),
                                   48000.0f, 1024, p);
    }

  // Delay: every style with the per-sample extras on (wobble, loop saturation, ducking, width).
  for (int style = 0; style <= 4; ++style) {
    ParamMap p = defaults_of("delay");
    p["style"] = style;
    p["wobble"] = 0.5;
    p["saturation"] = 0.5;
    p["duck"] = 0.5;
    p["width"] = 1.5;
    const std::string label = "device/delay/style" + std::to_string(style) + "/full/block1024";
    benchmark::RegisterBenchmark(label.c_str(), run_device, std::string("delay"), 48000.0f, 1024, p);
  }

  // Sothren: defaults and its heaviest settings (widest cuts on the most bins, both rows).
  ParamMap heaviest = defaults_of("resonance");
  heaviest["sharpness"] = 0;
  heaviest["selectivity"] = 0;
  heaviest["depth_db"] = 24;
  heaviest["low_hz"] = 20;
  heaviest["high_hz"] = 20000;
  heaviest["stereo"] = 1;
  for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f})
    for (const auto& [name, params] : {std::pair{"defaults", defaults_of("resonance")}, std::pair{"heaviest", heaviest}})
      for (std::size_t block : {64u, 1024u}) {
        const std::string label = "sothren/" + std::to_string(static_cast<int>(rate)) + "/" + name + "/block" +
                                  std::to_string(block);
        benchmark::RegisterBenchmark(label.c_str(), run_device, std::string("resonance"), rate, block, params);
      }

  // Reverb: every algorithm at its defaults, and the dearest path (space, whose lines each hold
  // an allpass, with reflections, ducking, the high cut and a tempo-locked pre-delay).
  for (int algo = 0; algo <= 5; ++algo) {
    ParamMap p = defaults_of("reverb");
    p["algo"] = algo;
    const std::string label = "device/reverb/algo" + std::to_string(algo) + "/block1024";
    benchmark::RegisterBenchmark(label.c_str(), run_device, std::string("reverb"), 48000.0f, 1024, p);
  }
  ParamMap space = defaults_of("reverb");
  space["algo"] = 5;
  space["duck"] = 0.5;
  space["high_cut"] = 9000;
  space["predelay_sync"] = 0.25;
  space["mod_depth"] = 1;
  for (std::size_t block : {64u, 1024u})
    benchmark::RegisterBenchmark(("device/reverb/heaviest/block" + std::to_string(block)).c_str(), run_device,
                                 std::string("reverb"), 48000.0f, block, space);

  // EQ with all 24 bands on, dynamic and static mixed (a dynamic band's gain follows the
  // programme, so it redesigns every chunk): a mixing chain of cuts, shelves, bells, a tilt, one
  // mid and one side band, seven of them dynamic; and a heavier set with steeper cuts, a quarter
  // of the bands on mid or side and nine dynamic.
  const auto eq_bands = [&](bool heavy) {
    ParamMap eq = defaults_of("eq");
    constexpr int kMixTypes[24] = {3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 2, 7, 0, 0, 4};
    constexpr int kHeavyTypes[24] = {0, 1, 2, 3, 4, 0, 7, 0, 0, 5, 0, 2, 0, 6, 0, 1, 0, 0, 7, 0, 0, 2, 0, 0};
    for (int b = 1; b <= 24; ++b) {
      std::string p = "b";
      p += std::to_string(b);
      p += '_';
      eq[p + "on"] = 1;
      eq[p + "type"] = (heavy ? kHeavyTypes : kMixTypes)[b - 1];
      eq[p + "gain"] = b % 3 == 0 ? -4 : 3;
      eq[p + "q"] = 1.5;
      eq[p + "slope"] = heavy ? (b == 5 ? 48 : 24) : 24;
      eq[p + "place"] = heavy ? (b % 6 == 0 ? 3 : b % 7 == 0 ? 4 : 0) : (b == 14 ? 3 : b == 15 ? 4 : 0);
      eq[p + "dyn_thresh"] = -36;
      eq[p + "dyn_range"] = heavy ? (b % 2 == 0 ? -6 : 0) : (b % 3 == 0 ? -6 : 0);
    }
    return eq;
  };
  for (const auto& [name, heavy] : {std::pair{"24-bands", false}, std::pair{"24-bands-heavy", true}})
    for (std::size_t block : {64u, 1024u})
      benchmark::RegisterBenchmark(("device/eq/" + std::string(name) + "/block" + std::to_string(block)).c_str(),
                                   run_device, std::string("eq"), 48000.0f, block, eq_bands(heavy));

  // Vocoder: eight held notes in midi mode keep all eight carrier voices sounding (five super
  // saws each), at the default 20 bands and at the most, 32.
  std::vector<NoteEvent> chord;
  for (int k = 0; k < 8; ++k) chord.push_back({0, 0x90, static_cast<std::uint8_t>(48 + 3 * k), 100, 3});
  for (int bands : {20, 32}) {
    ParamMap p = defaults_of("vocoder");
    p["notes"] = 2;
    p["bands"] = bands;
    for (std::size_t block : {64u, 1024u})
      benchmark::RegisterBenchmark(("device/vocoder/8-voices/" + std::to_string(bands) + "-bands/block" +
                                    std::to_string(block)).c_str(),
                                   run_device_with_notes, std::string("vocoder"), 48000.0f, block, p, chord);
  }

  // The dynamics devices at work: the test signal leaves the limiter and the clipper idle at
  // their defaults, so they also run driven into their ceilings; the compressor with its key
  // filter on.
  for (std::size_t block : {64u, 1024u}) {
    const std::string size = "/block" + std::to_string(block);
    ParamMap limiter = defaults_of("limiter"), clipper = defaults_of("clipper"), compressor = defaults_of("compressor");
    limiter["gain_db"] = 12;
    clipper["input_db"] = 12;
    compressor["key_hpf_hz"] = 200;
    benchmark::RegisterBenchmark(("device/limiter/driven" + size).c_str(), run_device, std::string("limiter"),
                                 48000.0f, block, limiter);
    benchmark::RegisterBenchmark(("device/clipper/driven" + size).c_str(), run_device, std::string("clipper"),
                                 48000.0f, block, clipper);
    benchmark::RegisterBenchmark(("device/compressor/key_filter" + size).c_str(), run_device,
                                 std::string("compressor"), 48000.0f, block, compressor);
  }

  // Halftime's modes: halftime reads between samples, stutter and reverse on them, tape stop
  // also works out its speed and gain per sample.
  for (int mode = 1; mode <= 3; ++mode) {
    ParamMap p = defaults_of("halftime");
    p["mode"] = mode;
    const std::string label = "device/halftime/mode" + std::to_string(mode) + "/block1024";
    benchmark::RegisterBenchmark(label.c_str(), run_device, std::string("halftime"), 48000.0f, 1024, p);
  }

  // Lo-fi box with every module at full and the transport playing, once per kind of noise:
  // vinyl draws ten random numbers a frame into four sections, hiss two into four, hum six sines.
  for (int type = 0; type <= 3; ++type) {
    ParamMap p = defaults_of("retro");
    for (const char* module : {"noise", "wobble", "distort", "digital", "space", "magnetic"}) p[module] = 1;
    p["noise_type"] = type;
    p["tone"] = 0.5;
    for (std::size_t block : {64u, 1024u})
      benchmark::RegisterBenchmark(("device/retro/all-on/noise" + std::to_string(type) + "/block" +
                                    std::to_string(block)).c_str(),
                                   run_device_playing, std::string("retro"), 48000.0f, block, p);
  }

  // The modulation effects at their dearest: the phaser's twelve stages with feedback, the
  // flanger through zero (two line reads per channel) with a wide spread, the tremolo synced
  // with auto-pan; the sweeps locked to the song on a stopped transport.
  const std::pair<const char*, ParamMap> modulation[] = {
      {"phaser", [] {
         ParamMap p = defaults_of("phaser");
         p["stages"] = 12;
         p["feedback"] = 0.9;
         p["sync"] = 1;
         return p;
       }()},
      {"flanger", [] {
         ParamMap p = defaults_of("flanger");
         p["through_zero"] = 1;
         p["spread"] = 90;
         p["sync"] = 2;
         return p;
       }()},
      {"tremolo", [] {
         ParamMap p = defaults_of("tremolo");
         p["shape"] = 2;
         p["phase"] = 180;
         p["sync"] = 0.25;
         return p;
       }()},
  };
  for (const auto& [id, params] : modulation)
    for (std::size_t block : {64u, 1024u}) {
      const std::string label = std::string("device/") + id + "/heaviest/block" + std::to_string(block);
      benchmark::RegisterBenchmark(label.c_str(), run_device, std::string(id), 48000.0f, block, params);
    }

  // Vocal Tune voices on the 440 Hz tone: every grain shifted and read at a formant rate, with
  // the look-ahead and the widest detector range; and the hard-tuned sound.
  ParamMap shifting = defaults_of("tune");
  shifting["transpose"] = 3;
  shifting["formant"] = 2;
  shifting["mode"] = 1;
  shifting["voice"] = 3;
  ParamMap hard = defaults_of("tune");
  hard["hard_tune"] = 1;
  for (const auto& [name, params] : {std::pair{"shifting", shifting}, std::pair{"hard-tune", hard}})
    for (float rate : {48000.0f, 96000.0f})
      for (std::size_t block : {64u, 1024u}) {
        const std::string label = std::string("device/tune/") + name + "/" + std::to_string(static_cast<int>(rate)) +
                                  "/block" + std::to_string(block);
        benchmark::RegisterBenchmark(label.c_str(), run_device, std::string("tune"), rate, block, params);
      }
}

}  // namespace
}  // namespace hm

int main(int argc, char** argv) {
  hm::register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
