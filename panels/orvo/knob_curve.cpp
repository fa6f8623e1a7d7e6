/*
 * Converts between the two knob curves by way of the real value: Orvo position to value, then
 * value to the position on `spec`'s curve.
 */
#include "panels/orvo/knob_curve.h"

#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/util/numerics.h"
#include "panels/widgets/value_format.h"

namespace hm {

float orvo_norm_to_spec_norm(const ParamSpec& spec, std::size_t row, float p) {
  const float position = nan_min(nan_max(p, 0.0f), 1.0f);
  return static_cast<float>(to_norm(spec, static_cast<double>(orvo_from_norm(row, position))));
}

}  // namespace hm
