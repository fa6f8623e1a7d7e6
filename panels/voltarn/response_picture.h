#pragma once
// Voltarn's tone picture: the record's and the captured tone's curves with the band between them
// for a learned rig, else the rig's cabinet curve, over the instrument's matched range; in a full
// form (grid, labels, legend) and a compact one.
#include <imgui.h>

#include <array>
#include <span>
#include <vector>

#include "panels/theme/draw_list.h"
#include "panels/voltarn/voltarn_state.h"

namespace hm {

inline constexpr double kPictureLowHz = 30.0;
inline constexpr double kPictureHighHz = 16000.0;

struct DbScale {
  double top = 0.0;
  double bottom = 0.0;
};

struct MatchedRange {
  double lo = 0.0;
  double hi = 0.0;
};

// [any-thread] The frequency of band i of the 60-point grid: 25 x 2^(i/6) Hz.
double band_hz(std::size_t i);
// [any-thread] The bands whose frequency lies within lo..hi (both ends), rising.
std::vector<std::size_t> match_band_indices(double lo, double hi);
// [any-thread] Guitar 75 Hz to 9 kHz, bass 30 Hz to 5 kHz.
MatchedRange matched_range(const RigView& view);
// [any-thread] The report carries learn curves: target and result envelopes of 60 values each.
bool has_learn_curves(const RigView& view);
// [any-thread] The picture's dB scale: top from the largest finite value over the matched bands
// (0 when none is finite), 54 dB deep for learn curves, else 42.
DbScale picture_scale(const RigView& view);
// [any-thread] The x of a frequency on the 30 Hz - 16 kHz axis.
float picture_x(double hz, float x0, float x1);
// [any-thread] Points of the bands of a 60-value curve in the plot (y limited to 5 % past the edges).
std::vector<ImVec2> band_points(std::span<const float> values, std::span<const std::size_t> bands, DbScale scale,
                                float x0, float x1, float plot_top, float plot_bottom);
// [any-thread] "MATCHED 75 HZ – 9 KHZ" and the like.
std::string matched_range_text(MatchedRange range);

// [gui-thread] Copies of a polyline raised by k x step px (k = count..1), fading with k.
void curve_echo(ImDrawList* dl, std::span<const ImVec2> points, Rgba colour, float step, int count);
// [gui-thread] A polyline with two soft passes under it.
void glow_line(ImDrawList* dl, std::span<const ImVec2> points, Rgba colour, float width);

// [gui-thread] The picture in rect, full or compact.
void draw_response_picture(ImDrawList* dl, const Rect& rect, const RigView& view, bool full);

}  // namespace hm
