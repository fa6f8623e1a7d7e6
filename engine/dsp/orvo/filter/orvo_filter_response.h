#pragma once
// The magnitude response of the Orvo multimode filter in closed form, for pictures: each type
// as the ideal analogue prototype on the bilinear-warped axis, so a curve can be drawn without
// running the filter. It follows the filter's character, not its exact output.
#include "engine/dsp/orvo/filter/orvo_filter.h"

namespace hm {

// [any-thread] The level in dB of `s` at `freq` Hz for a filter running at `sample_rate`
// (callers pass 48000; at least 67 Hz keeps every clamp range non-empty). Drive is not part of
// the model. Mix blends the dry signal back in, so mix 0 reads 0 dB everywhere; the floor is
// -180 dB (a notch at its own cutoff).
float orvo_filter_response_db(const OrvoFilterSettings& s, float sample_rate, float freq);

}  // namespace hm
