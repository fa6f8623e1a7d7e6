#pragma once
// Level and gain-reduction histories of one meter tap, drawn on one dB scale: levels rise from
// the floor, the reduction hangs from the top edge, so their distance shows at a glance. Also
// the colours of those traces and the history card the compressor panels share.
#include <imgui.h>

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "engine/dsp/tap/tap.h"
#include "panels/theme/draw_list.h"
#include "panels/theme/palette.h"

namespace hm {

// Colours the dynamics panels share: captions, input, output, gain reduction and key traces.
namespace dynamics_colors {
inline constexpr Rgba caption = rgb(0x6E757F);
inline constexpr Rgba light = rgb(0x9AA0A9);
inline constexpr Rgba input = rgb(0x6F7886);
inline constexpr Rgba output = rgb(0x4FB3C8);
inline constexpr Rgba reduction = rgb(0xE06A4A);
inline constexpr Rgba key = rgb(0xA98BE6);
}  // namespace dynamics_colors

struct TraceView {
  std::shared_ptr<TapSet> taps;
  Rect rect;
  std::size_t points = 240;
  float db_min = -60.0f;  // the level at the bottom edge
  float db_max = 6.0f;    // the level at the top edge
};

// [any-thread] Screen points of a level history (linear values, oldest first).
std::vector<ImVec2> level_trace_points(const TraceView& view, std::span<const float> values);
// [any-thread] Screen points of a reduction history in dB; negative values count as 0.
std::vector<ImVec2> reduction_trace_points(const TraceView& view, std::span<const float> values);
// [any-thread] The alpha of a fill or line amount 0..1: trunc(clamp(255 x amount, 0, 255)).
float trace_alpha(float amount);

// [gui-thread] The newest view.points values of a tap as a level line with an optional fill.
// The tap index must be below the set's tap count.
void draw_level_trace(const TraceView& view, ImDrawList* dl, std::size_t tap, Rgba color, float fill, float line);
// [gui-thread] The newest view.points values of a tap as a reduction hanging from the top edge.
void draw_reduction_trace(const TraceView& view, ImDrawList* dl, std::size_t tap, Rgba color);

// [gui-thread] Opens a display of traces: its well, a clip to the well inset by 1 px and the
// header line; answers the trace area below the header. The caller pops the clip.
Rect open_trace_well(ImDrawList* dl, const Rect& well);

// [gui-thread] Level and gain-reduction history of taps 0 (in), 1 (out), 2 (reduction) and,
// with `keyed` and a fourth tap, 3 (key), from `floor_db` to +6 dB.
void level_history_card(ImDrawList* dl, const Rect& rect, const std::shared_ptr<TapSet>& meters, float floor_db,
                        bool keyed);

// [any-thread] The scale drag's value: the start value lowered by the downward travel times
// (top - bottom) / height, a quarter of that with Shift.
double scale_drag_value(double start, float dy, bool fine, float height, double top, double bottom);

}  // namespace hm
