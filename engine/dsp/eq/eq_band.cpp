/*
 * Turns the loosely typed values of a parameter map into one EqBandParams, snapping the slope,
 * rounding the enums and reading switches as on above 0.5.
 */
#include "engine/dsp/eq/eq_band.h"

#include <cmath>

#include "engine/util/numerics.h"

namespace hm {

double snap_eq_slope(double slope) {
  double best = 6;
  // The strict < over ascending candidates settles ties downwards: 15 is 3 away from both 12 and
  // 18 and stays at 12. A NaN is never closer, so it ends as 6.
  for (double candidate : {12.0, 18.0, 24.0, 36.0, 48.0, 72.0, 96.0})
    if (std::fabs(candidate - slope) < std::fabs(best - slope)) best = candidate;
  return best;
}

std::uint8_t eq_enum_index(double value, std::uint8_t max) {
  const double r = round_half_away(value);
  if (!(r > 0)) return 0;
  return r >= max ? max : static_cast<std::uint8_t>(r);
}

EqBandParams read_eq_band(const ParamMap& map, std::size_t band) {
  const auto value = [&](std::size_t field) {
    const ParamSpec& row = eq_band_spec(band, field);
    return param_or(map, row.name, row.default_value);
  };
  EqBandParams b;
  b.freq = value(kEqFreq);
  b.gain = value(kEqGain);
  b.q = value(kEqQ);
  b.slope = snap_eq_slope(value(kEqSlope));
  b.dyn_thresh = value(kEqDynThresh);
  b.dyn_range = value(kEqDynRange);
  b.type = eq_enum_index(value(kEqType), kEqMaxType);
  b.place = eq_enum_index(value(kEqPlace), kEqMaxPlace);
  b.on = value(kEqOn) > 0.5;
  b.bypass = value(kEqBypass) > 0.5;
  return b;
}

}  // namespace hm
