#pragma once
// The modulation matrix as the engine plays it: the 32 slots turned into the rows every voice
// applies to its own copy of the parameters and the rows the device applies to its output level
// and the effects rack, plus which envelopes, LFOs and warp modulators anything uses.
#include <span>

#include "engine/dsp/orvo/rack/rack.h"
#include "engine/dsp/orvo/voice/voice_context.h"

namespace hm {

// [audio-thread, no alloc] rebuilds ctx's voice rows and needed flags and `global_rows` from
// ctx.values. Malformed slots (no source, zero amount, no destination) are left out.
void orvo_route_modulation(OrvoVoiceContext& ctx, OrvoModRows& global_rows);

// [any-thread, no alloc] the rack's order from all 495 values.
RackOrder rack_order_from_values(std::span<const float, kOrvoParamCount> values);

}  // namespace hm
