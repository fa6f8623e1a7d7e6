// One Orvo voice at its dearest: three oscillators of 16 unison copies each, both filters on,
// rendered per control block of 64 samples at 48 kHz. A block's time times the pool's 40
// voices bounds a full instrument.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/tables/bank.h"
#include "engine/dsp/orvo/voice/voice.h"

namespace {

void set(hm::OrvoVoiceContext& ctx, std::string_view name, float v) {
  const std::size_t r = hm::orvo_param_index(name).value();
  ctx.values[r] = v;
  ctx.smoothed[r] = v;
  ctx.positions[r] = hm::orvo_to_norm(r, v);
}

void voice_block(benchmark::State& state) {
  constexpr std::size_t kBlock = 64;
  const auto table = hm::WavetableBank::table(0);
  auto ctx = std::make_unique<hm::OrvoVoiceContext>();
  ctx->wavetables = {table.get(), table.get(), table.get(), table.get()};
  for (std::string_view n : {"osc1_on", "osc2_on", "osc3_on", "filter1_on", "filter2_on"}) set(*ctx, n, 1.0f);
  for (std::string_view n : {"osc1_unison", "osc2_unison", "osc3_unison"}) set(*ctx, n, 16.0f);
  set(*ctx, "osc1_pos", 0.5f);
  set(*ctx, "osc2_pos", 0.7f);
  set(*ctx, "osc3_semi", 7.0f);
  set(*ctx, "filter1_type", 7.0f);  // ladder
  set(*ctx, "filter1_cutoff", 1500.0f);
  set(*ctx, "filter1_drive", 0.3f);
  set(*ctx, "filter2_type", 1.0f);  // lp24
  set(*ctx, "filter2_cutoff", 4000.0f);
  set(*ctx, "env1_sustain", 1.0f);
  // The cutoff moves every block, as under an envelope.
  ctx->envelope_needed = {true, true, false, false};
  ctx->voice_rows.rows[0] = hm::VoiceModRow{0.3f, static_cast<std::uint16_t>(hm::orvo_param_index("filter1_cutoff").value()),
                                            2, 0};
  ctx->voice_rows.count = 1;

  auto voice = std::make_unique<hm::OrvoVoice>();
  voice->prepare(48000.0f);
  voice->start(*ctx, 48, 0, 0.8f, 48.0f, 1, 0xBEEFu);
  float left[kBlock], right[kBlock];
  for (auto _ : state) {
    voice->render(*ctx, left, right);
    benchmark::DoNotOptimize(left);
    benchmark::DoNotOptimize(right);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
  // Seconds of audio per second of one core, for this one voice.
  state.counters["realtime_x"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kBlock) / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(voice_block);

}  // namespace

BENCHMARK_MAIN();
