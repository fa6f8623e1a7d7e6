// Device cost as a real-time factor ("rtf": seconds of stereo audio per second of one core)
// and the longest single process call ("max_call_us"). Every built device joins by its record,
// at its defaults in blocks of 64 and 1024 and at the settings the record adds; every audio
// effect also on noise beside a burst of noise followed by silence ("silence/...").
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "bench/bench_noise.h"
#include "engine/catalog/catalog.h"
#include "engine/device/device.h"
#include "engine/device/device_record.h"
#include "engine/registry/registry.h"
#include "engine/util/denormal_guard.h"

namespace hm {
namespace {

struct TestSignal {
  std::vector<float> left, right;
};

// One second of programme-like stereo: noise under a few steady tones that ring.
TestSignal programme(float rate) {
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

// The signal a case names, looped while it is measured.
TestSignal make_signal(BenchSignal kind, float rate) {
  const auto second = static_cast<std::size_t>(rate);
  TestSignal s;
  switch (kind) {
    case BenchSignal::programme:
      return programme(rate);
    case BenchSignal::noise:
    case BenchSignal::burst:
      s = {bench_noise(second, 1), bench_noise(second, 2)};
      for (auto* c : {&s.left, &s.right})
        for (float& v : *c) v *= 0.5f;
      if (kind == BenchSignal::burst)
        for (auto* c : {&s.left, &s.right}) c->resize(30 * second, 0.0f);
      return s;
    case BenchSignal::silence:
      return {std::vector<float>(second), std::vector<float>(second)};
    case BenchSignal::sine:
      s = {std::vector<float>(second), std::vector<float>(second)};
      for (std::size_t i = 0; i < second; ++i)
        s.left[i] = s.right[i] =
            static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 220 * static_cast<double>(i) / rate));
      return s;
  }
  return programme(rate);
}

double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// `notes` go with one untimed call before the measurement, so that an instrument's voices (or
// the vocoder's carrier voices) are sounding while it runs; `playing` is the host transport.
void run_device(benchmark::State& state, const BenchCase& bench) {
  const std::string& id = bench.device;
  const float rate = bench.rate;
  const std::size_t block = bench.block;
  const std::vector<NoteEvent>& notes = bench.notes;
  DeviceBox d = create_device(id);
  if (!d) {
    state.SkipWithError("no such device");
    return;
  }
  d->prepare(rate, 1024);
  // As the shell does: what the device only looks up (Orvo's wavetables) is held first.
  std::unique_ptr<ResourceKeeper> keeper;
  if (const DeviceRecord* record = find_device_record(id); record && record->make_keeper) {
    keeper = record->make_keeper();
    keeper->attach(*d);
    keeper->keep(map_lookup(bench.params));
  }
  if (bench.state) d->load_state(*bench.state);
  d->apply_params(bench.params);
  // As an offline render: a device whose state names files loads them now, not in the background.
  if (bench.state) d->set_offline(true);
  const TestSignal src = make_signal(bench.signal, rate);
  std::vector<float> l(block), r(block);
  ProcessContext ctx;
  ctx.sample_rate = rate;
  ctx.playing = bench.playing;
  std::size_t pos = 0;
  auto next_block = [&] {
    for (std::size_t i = 0; i < block; ++i, pos = pos + 1 == src.left.size() ? 0 : pos + 1) {
      l[i] = src.left[pos];
      r[i] = src.right[pos];
    }
  };
  // A note effect makes notes, not audio: its notes come as input events, and its pass is
  // process_events into an event buffer emptied every block, as the shell's.
  const DeviceRecord* record = find_device_record(id);
  const bool note_effect = record && record->plugin.kind == DeviceKind::NoteEffect;
  EventBuffer events_out(4096);
  auto run_block = [&](std::span<const NoteEvent> input) {
    const DenormalGuard flushed;  // as the shell runs every process call
    if (note_effect) {
      events_out.clear();
      d->process_events(block, ctx, input, false, events_out);
    } else {
      d->process(l, r, ctx);
    }
  };
  if (!notes.empty()) {
    next_block();
    if (!note_effect) ctx.events = notes;
    run_block(note_effect ? std::span<const NoteEvent>(notes) : std::span<const NoteEvent>{});
    ctx.events = {};
  }
  // Drum hits end: a case may send its notes again every so many frames while it is measured.
  std::size_t since_notes = 0;
  auto resend = [&] {
    if (!bench.notes_every || note_effect) return;
    since_notes += block;
    ctx.events = {};
    if (since_notes >= bench.notes_every) ctx.events = notes, since_notes = 0;
  };
  double frames = 0;
  for (auto _ : state) {
    next_block();
    resend();
    run_block({});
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
    resend();
    const double c0 = thread_seconds();
    const auto w0 = std::chrono::steady_clock::now();
    run_block({});
    const auto w1 = std::chrono::steady_clock::now();
    longest_cpu = std::max(longest_cpu, (thread_seconds() - c0) * 1e6);
    longest_wall = std::max(longest_wall, std::chrono::duration<double, std::micro>(w1 - w0).count());
  }
  state.counters["max_call_us"] = longest_cpu;
  state.counters["max_call_wall_us"] = longest_wall;
}

// Every built device at its defaults in small and large host blocks, then the settings each
// device's record adds; ids that still build a placeholder stay out until their device lands.
void register_all() {
  for (BenchCase& c : bench_table())
    benchmark::RegisterBenchmark(c.label.c_str(), run_device, std::move(c));
  for (BenchCase& c : silence_bench_table()) {
    const auto blocks = static_cast<benchmark::IterationCount>(c.blocks);
    benchmark::RegisterBenchmark(c.label.c_str(), run_device, std::move(c))->Iterations(blocks);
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
