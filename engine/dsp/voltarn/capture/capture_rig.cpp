#include "engine/dsp/voltarn/capture/capture_rig.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/voltarn/cab/cab.h"
#include "engine/dsp/voltarn/excite/di_performance.h"
#include "engine/dsp/voltarn/rig/model_runtime.h"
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
  if (blend > 0.0005f) {
    const auto ir = build_cab_ir(rig.cab_db, rate, cab_ir_len(rig.instrument, rate));
    const auto wet = convolve_ir(out, ir);
    for (std::size_t i = 0; i < std::min(out.size(), wet.size()); ++i)
      out[i] = out[i] * (1.0f - blend) + wet[i] * blend;
  }
  for (float& s : out) s *= p[11];
  return out;
}

Rig Rig::from_capture(Capture capture, RigInstrument instrument, CabChoice choice) {
  const bool cabinet =
      choice == CabChoice::on || (choice == CabChoice::automatic && !capture_has_cabinet(capture));
  Rig r = Rig::from_voicing(instrument, "clean");
  r.name = capture.name;
  r.voicing = "linear";
  r.gain_db = 0.0;
  r.tight_hz = 15.0;
  r.push_db = 0.0;
  r.sag = 0.0;
  r.low_clean = 0.0;
  r.level_db = 0.0;
  r.cab_db = cabinet ? stock_cab_curve(instrument) : std::vector<float>(kCabPoints, 0.0f);
  r.nam = std::move(capture);
  auto di = synth_di_performance(instrument, 48000.0f, {}).samples;
  const float gain = std::pow(10.0f, (kMatchInputDb - gated_level_db(di)) / 20.0f);
  for (float& s : di) s *= gain;
  const auto out = render_rig_offline(r, LiveControls{}, di, 48000.0f);
  const float level = gated_level_db(out);
  r.level_db = std::isfinite(level) ? std::clamp(kMatchOutputDb - level, -kMatchLimitDb, kMatchLimitDb) : 0.0;
  return r;
}

}  // namespace hm::voltarn
