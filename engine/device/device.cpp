/*
 * Passes events through by default: the context's first, then the input's, each loop stopping when
 * out refuses one.
 */
#include "engine/device/device.h"

namespace hm {

void Device::process_events(std::size_t, const ProcessContext& ctx,
                            std::span<const NoteEvent> input, bool, EventBuffer& out) {
  for (const auto& e : ctx.events)
    if (!out.push(e)) break;
  for (const auto& e : input)
    if (!out.push(e)) break;
}

}  // namespace hm
