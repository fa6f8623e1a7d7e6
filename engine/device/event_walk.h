#pragma once
// The render loop every instrument shares: audio rendered in pieces cut where note events
// fall, each event applied at its own frame.
#include <algorithm>
#include <cstddef>
#include <span>

#include "engine/device/events.h"

namespace hm {

// Calls render(a, b) for every non-empty piece of [0, frames) and apply(event) at each
// event's frame, in the order given. Offsets past the block apply after the whole block,
// so such a note starts with the next one.
// [audio-thread, no alloc]
template <class Render, class Apply>
void walk_events(std::span<const NoteEvent> events, std::size_t frames, Render&& render, Apply&& apply) {
  std::size_t pos = 0;
  for (const auto& e : events) {
    const std::size_t t = std::min<std::size_t>(e.offset, frames);
    if (t > pos) {
      render(pos, t);
      pos = t;
    }
    apply(e);
  }
  if (frames > pos) render(pos, frames);
}

// The usual instrument block: both outputs cleared (the input in them is ignored), then
// rendered around the events. Returns the frame count, the shorter buffer's length.
// [audio-thread, no alloc]
template <class Render, class Apply>
std::size_t render_around_events(std::span<float> left, std::span<float> right,
                                 std::span<const NoteEvent> events, Render&& render, Apply&& apply) {
  const std::size_t frames = std::min(left.size(), right.size());
  std::fill(left.begin(), left.end(), 0.0f);
  std::fill(right.begin(), right.end(), 0.0f);
  walk_events(events, frames, render, apply);
  return frames;
}

}  // namespace hm
