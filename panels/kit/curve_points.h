#pragma once
// Point builders of small curve pictures other panels stroke or fill: the chorus panel's
// delay-time curves and the wave and string drawn inside the Orvo and Voltarn round icons.
// Pure; 32-bit arithmetic; a count N gives N + 1 points with both ends, and none for N = 0
// (there is no curve to draw without a span).
#include <imgui.h>

#include <cstdint>
#include <vector>

#include "panels/theme/draw_list.h"

namespace hm {

// [any-thread] The delay in ms (never below 0.5) over `cycles` cycles of the modulation across
// the plot; lo and hi are the delays at its bottom and top edges.
std::vector<ImVec2> chorus_delay_points(const Rect& plot, float lo, float hi, float delay_ms, float depth_ms,
                                        float cycles, float phase, std::uint64_t n);
// [any-thread] Wave k of the Orvo mark around the centre line yc, hw either side of cx.
std::vector<ImVec2> orvo_mark_wave_points(float cx, float yc, float hw, int k, float phase, float radius, int n);
// [any-thread] The plucked string of the Voltarn mark: it rises over its first sixth and dies
// away to the right end, with its first and largest swing upwards.
std::vector<ImVec2> voltarn_string_points(float cx, float cy, float radius, int n);

}  // namespace hm
