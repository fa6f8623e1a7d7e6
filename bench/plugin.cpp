// The shipped plug-in as a host drives it: Hushmere.clap opened with dlopen, its one plug-in
// created, activated at 48 kHz and started on the measuring thread, then `process` called on
// stereo blocks that carry a parameter automation event each. Figures are real-time factors
// ("rtf": seconds of stereo audio per second of one core) of the whole shell path. The
// environment variable HUSHMERE_CLAP names another build of the library to measure.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "tools/hushmere-render/host_calls.h"
#include "tools/hushmere-render/plugin_library.h"

namespace hm {
namespace {

using namespace hm::clap;

constexpr double kRate = 48000.0;

// A host that offers no extensions and ignores the plug-in's callback requests.
clap_host bench_host() {
  clap_host h{};
  h.clap_version = kClapVersion;
  h.name = "hushmere-bench";
  h.vendor = "Hushmere";
  h.url = "";
  h.version = "1.0";
  h.get_extension = [](const clap_host*, const char*) -> const void* { return nullptr; };
  h.request_restart = [](const clap_host*) {};
  h.request_process = [](const clap_host*) {};
  h.request_callback = [](const clap_host*) {};
  return h;
}

// One second of programme-like stereo: tones that ring under noise.
void fill_signal(std::vector<float>& l, std::vector<float>& r) {
  std::uint32_t seed = 1;
  auto noise = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
  };
  for (std::size_t i = 0; i < l.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double tones = 0.2 * std::sin(2 * std::numbers::pi * 440 * t) + 0.1 * std::sin(2 * std::numbers::pi * 3150 * t) +
                         0.05 * std::sin(2 * std::numbers::pi * 7000 * t);
    l[i] = static_cast<float>(tones) + 0.1f * noise();
    r[i] = static_cast<float>(0.8 * tones) + 0.1f * noise();
  }
}

// The first parameter of the plug-in (the one a host is likeliest to automate), moved a little
// in every block, at the block's middle.
void run_plugin(benchmark::State& state) {
  const auto block = static_cast<std::uint32_t>(state.range(0));
  PluginLibrary library;
  const char* path = std::getenv("HUSHMERE_CLAP");
  if (!library.open(path && *path ? path : HUSHMERE_CLAP_PATH)) {
    state.SkipWithError(library.error().c_str());
    return;
  }
  const clap_plugin_factory* factory = library.plugin_factory();
  const clap_host host = bench_host();
  const clap_plugin_descriptor* desc = factory ? factory->get_plugin_descriptor(factory, 0) : nullptr;
  const clap_plugin* plugin = desc ? factory->create_plugin(factory, &host, desc->id) : nullptr;
  if (!plugin || !plugin->init(plugin)) {
    state.SkipWithError("no plug-in");
    return;
  }
  auto* params = static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
  clap_param_info info{};
  if (!params || !params->get_info(plugin, 0, &info)) {
    state.SkipWithError("no parameter");
    return;
  }
  if (!plugin->activate(plugin, kRate, 1, block) || !plugin->start_processing(plugin)) {
    state.SkipWithError("activation refused");
    return;
  }

  std::vector<float> src_l(static_cast<std::size_t>(kRate)), src_r(src_l.size());
  fill_signal(src_l, src_r);
  render::HostBuffers buf(block);
  render::HostEvents ev;
  std::vector<test::AnyEvent> events(1);
  clap_event_transport transport{};
  transport.header = {sizeof transport, 0, 0, CLAP_EVENT_TRANSPORT, 0};
  transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING;
  transport.tempo = 120;

  // A slow sweep over the middle half of the range, as a drawn automation line sends it;
  // worked out ahead, so that the timing is the plug-in's alone.
  std::vector<double> sweep(4096);
  for (std::size_t k = 0; k < sweep.size(); ++k)
    sweep[k] = info.min_value + (0.5 + 0.25 * std::sin(static_cast<double>(k) * 2 * std::numbers::pi / 4096)) *
                                    (info.max_value - info.min_value);
  std::size_t pos = 0, blocks = 0;
  auto next_block = [&] {
    for (std::uint32_t i = 0; i < block; ++i, pos = pos + 1 == src_l.size() ? 0 : pos + 1) {
      buf.in[0][i] = src_l[pos];
      buf.in[1][i] = src_r[pos];
    }
    events[0] = test::param_event(block / 2, info.id, sweep[blocks++ % sweep.size()]);
  };
  for (int i = 0; i < 50; ++i) {  // settle, so that the timed blocks see a running device
    next_block();
    render::process_block(plugin, buf, block, false, ev, events, &transport);
  }
  double frames = 0;
  for (auto _ : state) {
    next_block();
    render::process_block(plugin, buf, block, false, ev, events, &transport);
    benchmark::DoNotOptimize(buf.out[0].data());
    frames += block;
  }
  state.counters["rtf"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
  plugin->stop_processing(plugin);
  plugin->deactivate(plugin);
  plugin->destroy(plugin);
}

BENCHMARK(run_plugin)->Name("plugin/process")->Arg(64)->Arg(512);

}  // namespace
}  // namespace hm

BENCHMARK_MAIN();
