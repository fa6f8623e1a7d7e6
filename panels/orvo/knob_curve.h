#pragma once
// Orvo's knobs turn on Orvo's own curve while the host-facing parameter moves on the generic
// one; this turns a position on the first into the position on the second.
#include <cstddef>

#include "engine/device/params.h"

namespace hm {

// [gui-thread, no alloc] the generic knob position that `spec` gives for the value at Orvo
// position p (clamped to 0..1) of `row`.
float orvo_norm_to_spec_norm(const ParamSpec& spec, std::size_t row, float p);

}  // namespace hm
