#include "engine/dsp/voltarn/rig/chain_params.h"

#include <algorithm>
#include <cmath>

#include "engine/util/sound_limits.h"

namespace hm::voltarn {

namespace {

// A rig text's numbers play within these; the text keeps what it says. Built-in voicings stay
// inside (gain 8 to 46 dB, push 0 to 7 dB, sag 0.1 to 0.3, low clean 0 or 0.5); the drive has a
// range of its own below; a matched capture's level moves at most 36 dB.
constexpr double kMaxGainDb = 80.0, kMaxPushDb = 24.0, kMaxSag = 1.0, kMaxLevelDb = 36.0;

}  // namespace

ChainParams chain_params_of(const Rig& rig, const LiveControls& live) {
  // With a capture or a solo learned amp, tight only tightens; otherwise it moves the corner both
  // ways around the rig's.
  const bool model_amp = rig.nam.has_value() || (rig.learned && rig.learned->solo);
  const float t = model_amp ? 4.0f * std::max(live.tight, 0.0f) : 1.5f * live.tight;
  const float drive = live.gain + static_cast<float>(limited(rig.gain_db, -kMaxGainDb, kMaxGainDb, 0.0));
  ChainParams p{};
  p[0] = std::pow(10.0f, live.input_db / 20.0f);
  p[1] = std::clamp(drive, -12.0f, 80.0f);
  p[2] = std::clamp(std::exp2(t) * static_cast<float>(limited(rig.tight_hz, 15.0, 500.0, 15.0)), 15.0f, 500.0f);
  p[3] = static_cast<float>(limited(rig.push_db, -kMaxPushDb, kMaxPushDb, 0.0));
  p[4] = static_cast<float>(limited(rig.sag, 0.0, kMaxSag, 0.0));
  p[5] = static_cast<float>(limited(rig.low_clean, 0.0, 1.0, 0.0));
  p[6] = live.bass;
  p[7] = live.mid;
  p[8] = live.treble;
  p[9] = live.presence;
  p[10] = std::clamp(live.cab_blend, 0.0f, 1.0f);
  p[11] = std::pow(10.0f, (live.level_db + static_cast<float>(limited(rig.level_db, -kMaxLevelDb, kMaxLevelDb, 0.0))) / 20.0f);
  p[12] = std::pow(10.0f, std::clamp(drive, -24.0f, 36.0f) / 20.0f);
  return p;
}

}  // namespace hm::voltarn
