#pragma once
// Response curves of the synthesizer filter on a frequency axis, evaluated at 48 kHz: the
// Orvo filter cards and the auto-wah picture draw them.
#include <imgui.h>

#include <vector>

#include "engine/dsp/orvo/filter/orvo_filter.h"
#include "panels/kit/spectrum_display.h"
#include "panels/theme/draw_list.h"

namespace hm {

// [any-thread] 121 points, 20 Hz to 20 kHz: x on the axis, the level between lo (4 points
// above the rect's bottom) and hi (4 points below its top); lo must not be above hi.
std::vector<ImVec2> filter_curve_points(const FreqAxis& axis, const OrvoFilterSettings& setting, float lo, float hi,
                                        const Rect& rect);
// [any-thread] 141 points of the setting with morph 0 and mix 1: -36 dB at the rect's bottom,
// +24 dB at its top.
std::vector<ImVec2> filter_curve_points_fixed(const FreqAxis& axis, const OrvoFilterSettings& setting,
                                              const Rect& rect);

}  // namespace hm
