#pragma once
// The one knob painter of the editor and the captioned knob widgets built on it.
#include <imgui.h>

#include <cstdint>
#include <functional>
#include <numbers>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "panels/theme/draw_list.h"

namespace hm {

// The knob scale: 3π/4 (position 0, lower left) clockwise through the top to 9π/4.
// [any-thread]
constexpr float knob_angle(float p) {
  const float c = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
  return 0.75f * std::numbers::pi_v<float> + c * 1.5f * std::numbers::pi_v<float>;
}

// The point at `angle` (radians, clockwise on screen) on a circle.
// [any-thread]
ImVec2 point_on_circle(ImVec2 centre, float radius, float angle);

// n + 1 points on a circle from a0 to a1 (radians, clockwise on screen).
// [any-thread]
std::vector<ImVec2> arc_points(ImVec2 centre, float radius, float a0, float a1, int n);

// [gui-thread] Paints a knob: track, value arc from the origin (or a tick at the origin),
// body and pointer. Positions are 0..1.
void draw_knob(ImDrawList* dl, float cx, float cy, float diameter, float position, float origin,
               Rgba accent, bool hot);

// The position knobs fill from: that of 0 for a range across 0, else the start.
// [any-thread]
double knob_origin(double min, double max, double position_of_zero);

}  // namespace hm
