/*
 * Turns the parameter table into one knob curve per row, built on first use and shared by every
 * context, and starts a context with its values, smoothed values and knob positions all at the
 * table's defaults.
 */
#include "engine/dsp/orvo/voice/voice_context.h"

#include <cmath>

namespace hm {

float OrvoRowCurve::at(float u) const {
  switch (kind) {
    case OrvoCurveKind::log:
      return min * std::pow(max / min, u);
    case OrvoCurveKind::cubic:
      return min + (max - min) * u * u * u;
    case OrvoCurveKind::linear:
      break;
  }
  return min + (max - min) * u;
}

const OrvoRowCurves& orvo_row_curves() {
  static const OrvoRowCurves table = [] {
    OrvoRowCurves t{};
    for (std::size_t row = 0; row < kOrvoParamCount; ++row) {
      const ParamSpec& spec = OrvoParamTable[row];
      OrvoRowCurve& c = t[row];
      c.min = static_cast<float>(spec.min);
      c.max = static_cast<float>(spec.max);
      // The log curve divides by min, so a range has to start above 0 to get it; 20 to 20000 gives
      // about 632 at u 0.5.
      if ((spec.unit == "Hz" || spec.unit == "s") && c.min > 0.0f)
        c.kind = OrvoCurveKind::log;
      else if (spec.unit == "ms")
        c.kind = OrvoCurveKind::cubic;
    }
    return t;
  }();
  return table;
}

OrvoVoiceContext::OrvoVoiceContext() : curves(&orvo_row_curves()) {
  for (std::size_t row = 0; row < kOrvoParamCount; ++row) {
    const float v = static_cast<float>(OrvoParamTable[row].default_value);
    values[row] = v;
    smoothed[row] = v;
    positions[row] = orvo_to_norm(row, v);
  }
}

}  // namespace hm
