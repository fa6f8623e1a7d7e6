/*
 * Wraps a capture into a rig and finds the output level that makes it land at a common loudness.
 * capture_rig_with_cabinet sets neutral controls, then either takes levels from an earlier match
 * or has match_cab_levels play a synthetic DI through the rig and a twin with the opposite cabinet
 * choice. Both go through render_rig_offline, which also serves as a general offline renderer. The
 * rig must be complete, with its level at 0, before the match starts.
 */
#include "engine/dsp/voltarn/capture/capture_rig.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <mutex>

#include "engine/dsp/voltarn/cab/cab.h"
#include "engine/dsp/voltarn/excite/di_performance.h"
#include "engine/dsp/voltarn/rig/model_runtime.h"
#include "engine/jobs/helper_threads.h"
#include "engine/util/unicode_text.h"

namespace hm::voltarn {

bool capture_has_cabinet(const Capture& c) {
  const std::string gear = to_lower_unicode(c.gear_type);
  return gear.find("cab") != std::string::npos || gear == "studio" || gear == "full_rig";
}

std::vector<float> render_rig_offline(const Rig& rig, const LiveControls& controls, std::span<const float> input,
                                      float rate) {
  if (input.empty()) return {};
  const Voicing& v = find_voicing(rig.instrument, rig.voicing);
  const ChainParams p = chain_params_of(rig, controls);
  // With a model runtime the chain runs sample by sample. Feeding latency extra zeros and dropping
  // as many first outputs lines the result up with the input: 1000 samples at a latency of 30 take
  // 1030 steps and return 1000.
  if (auto rt = build_model_runtime(rig, rate)) {
    RigChain& chain = rt->chains[0];
    auto& conv = rt->converters[0];
    const std::size_t latency = rt->latency();
    std::vector<float> out;
    out.reserve(input.size());
    for (std::size_t i = 0; i < input.size() + latency; ++i) {
      const float x = i < input.size() ? input[i] : 0.0f;
      chain.configure(p, v, rig.instrument);
      const float y = conv ? conv->process(x, chain, p, v) : chain.step(x, p, v);
      if (i >= latency) out.push_back(y);
    }
    return out;
  }
  RigChain chain(rate);
  chain.configure(p, v, rig.instrument);
  std::vector<float> out = chain.amp_block(input, p, v);
  const float blend = p[kCabBlend];
  // A negligible blend skips building the response and the convolution, the costly part of this
  // path.
  if (blend > 0.0005f) {
    const auto ir = build_cab_ir(rig.cab_db, rate, cab_ir_len(rig.instrument, rate));
    const auto wet = convolve_ir(out, ir);
    for (std::size_t i = 0; i < std::min(out.size(), wet.size()); ++i)
      out[i] = out[i] * (1.0f - blend) + wet[i] * blend;
  }
  for (float& s : out) s *= p[11];
  return out;
}

namespace {

// No cabinet is a flat 0 dB curve, not an empty one; build_cab_ir needs at least two points and
// turns a flat curve into a single unit impulse.
std::vector<float> cab_curve(RigInstrument instrument, bool cabinet) {
  return cabinet ? stock_cab_curve(instrument) : std::vector<float>(kCabPoints, 0.0f);
}

// A render measured at -30 dB gets +10. One at -70 would need +50 and is held to +36, and a level
// that is not finite gets no correction.
double matched_level(const Rig& rig, std::span<const float> di) {
  const float level = gated_level_db(render_rig_offline(rig, LiveControls{}, di, 48000.0f));
  return std::isfinite(level) ? std::clamp(kMatchOutputDb - level, -kMatchLimitDb, kMatchLimitDb) : 0.0;
}

struct LevelMatchHook {
  std::mutex mutex;
  std::function<void()> run;
};

LevelMatchHook& level_match_hook() {
  static LevelMatchHook* const hook = new LevelMatchHook;  // outlives the workers that call it
  return *hook;
}

void run_level_match_hook() {
  std::function<void()> run;
  {
    std::lock_guard lock(level_match_hook().mutex);
    // Copied under the lock but called after it is released, so a hook may block or replace itself
    // without deadlocking.
    run = level_match_hook().run;
  }
  if (run) run();
}

// The rig (its level still 0) and its twin with the other cabinet choice, rendered side by side:
// each render builds its own model, so the two share only the DI.
CabLevels match_cab_levels(const Rig& rig, bool cabinet) {
  run_level_match_hook();
  Rig twin = rig;
  twin.cab_db = cab_curve(rig.instrument, !cabinet);
  auto di = synth_di_performance(rig.instrument, 48000.0f, {}).samples;
  // Pins the input to kMatchInputDb here, even though the performance arrives already levelled, so
  // the match does not depend on the synthesizer's own target.
  const float gain = std::pow(10.0f, (kMatchInputDb - gated_level_db(di)) / 20.0f);
  for (float& s : di) s *= gain;
  CabLevels levels;
  // own and other point at different fields, so the two jobs can write their results without a
  // lock.
  double& own = cabinet ? levels.with_cab_db : levels.without_cab_db;
  double& other = cabinet ? levels.without_cab_db : levels.with_cab_db;
  const std::pair<const Rig*, double*> jobs[] = {{&rig, &own}, {&twin, &other}};
  // Each index is handed out once, so no render runs twice however many threads call work.
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < std::size(jobs);) *jobs[i].second = matched_level(*jobs[i].first, di);
  };
  run_helpers(helper_count(2, 2), work);
  work();  // whatever no helper could be started for
  return levels;
}

}  // namespace

void set_level_match_hook(std::function<void()> hook) {
  std::lock_guard lock(level_match_hook().mutex);
  level_match_hook().run = std::move(hook);
}

Rig capture_rig_with_cabinet(Capture capture, RigInstrument instrument, bool cabinet,
                             const std::optional<CabLevels>& known) {
  Rig r = Rig::from_voicing(instrument, "clean");
  // The name has to be copied before the capture is moved into the rig further down.
  r.name = capture.name;
  r.voicing = "linear";
  r.gain_db = 0.0;
  r.tight_hz = 15.0;
  r.push_db = 0.0;
  r.sag = 0.0;
  r.low_clean = 0.0;
  // Any level left from the clean voicing would be measured as part of the capture and skew the
  // match.
  r.level_db = 0.0;
  r.cab_db = cab_curve(instrument, cabinet);
  r.nam = std::move(capture);
  const CabLevels levels = known ? *known : match_cab_levels(r, cabinet);
  // Limited again because known levels come from the caller and may not have passed through
  // matched_level.
  r.level_db = std::clamp(cabinet ? levels.with_cab_db : levels.without_cab_db, -double{kMatchLimitDb},
                          double{kMatchLimitDb});
  r.cab_levels = levels;
  return r;
}

Rig Rig::from_capture(Capture capture, RigInstrument instrument, CabChoice choice) {
  // Decided before the move below, since the automatic choice reads the capture's gear type.
  const bool cabinet =
      choice == CabChoice::on || (choice == CabChoice::automatic && !capture_has_cabinet(capture));
  return capture_rig_with_cabinet(std::move(capture), instrument, cabinet, std::nullopt);
}

}  // namespace hm::voltarn
