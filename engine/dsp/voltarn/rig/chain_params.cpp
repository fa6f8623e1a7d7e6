#include "engine/dsp/voltarn/rig/chain_params.h"

#include <algorithm>
#include <cmath>

namespace hm::voltarn {

ChainParams chain_params_of(const Rig& rig, const LiveControls& live) {
  // With a capture or a solo learned amp, tight only tightens; otherwise it moves the corner both
  // ways around the rig's.
  const bool model_amp = rig.nam.has_value() || (rig.learned && rig.learned->solo);
  const float t = model_amp ? 4.0f * std::max(live.tight, 0.0f) : 1.5f * live.tight;
  const float drive = live.gain + static_cast<float>(rig.gain_db);
  ChainParams p{};
  p[0] = std::pow(10.0f, live.input_db / 20.0f);
  p[1] = std::clamp(drive, -12.0f, 80.0f);
  p[2] = std::clamp(std::exp2(t) * static_cast<float>(rig.tight_hz), 15.0f, 500.0f);
  p[3] = static_cast<float>(rig.push_db);
  p[4] = static_cast<float>(rig.sag);
  p[5] = static_cast<float>(rig.low_clean);
  p[6] = live.bass;
  p[7] = live.mid;
  p[8] = live.treble;
  p[9] = live.presence;
  p[10] = std::clamp(live.cab_blend, 0.0f, 1.0f);
  p[11] = std::pow(10.0f, (live.level_db + static_cast<float>(rig.level_db)) / 20.0f);
  p[12] = std::pow(10.0f, std::clamp(drive, -24.0f, 36.0f) / 20.0f);
  return p;
}

}  // namespace hm::voltarn
