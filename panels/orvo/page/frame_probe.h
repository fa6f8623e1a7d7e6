#pragma once
// The Orvo editor's own frame timer: with QUORVANE_ORVO_TIMING set it prints one line per 240
// frames with the mean, median, 95th percentile and longest frame.
#include <cstdint>
#include <string>
#include <vector>

#include "panels/orvo/panel_state.h"

namespace hm {

// [any-thread] the report line of 240 sorted frame times and the picture cache's counts.
std::string orvo_frame_report(const std::vector<float>& sorted_ms, std::uint64_t built, std::uint64_t reused);

// [gui-thread] adds one frame time when on and `record` is set, prints and empties the list at 240;
// whether the probe is on.
bool orvo_frame_probe(FrameProbe& probe, float frame_ms, bool record, std::uint64_t built, std::uint64_t reused);

}  // namespace hm
