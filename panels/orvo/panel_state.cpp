/*
 * Gathers the modulation rows, live source values and readouts of one frame into a snapshot.
 */
#include "panels/orvo/panel_state.h"

#include <algorithm>
#include <cmath>

namespace hm {

ModSnapshot build_mod_snapshot(const ParamMap& params, std::span<const float, kOrvoSourceCount> values,
                               float voices, float cpu, double frame_time) {
  ModSnapshot s;
  s.rows = orvo_mod_rows(params, 0, kOrvoModSlots);
  std::copy(values.begin(), values.end(), s.values.begin());
  s.voices = voices;
  s.cpu = cpu;
  // Cut down, not rounded: 1.234 s gives 24 / 20 = 1.2.
  s.time = static_cast<float>(std::floor(frame_time * 20.0) / 20.0);
  s.valid = true;
  return s;
}

}  // namespace hm
