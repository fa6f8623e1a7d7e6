#pragma once
// The 57 single-colour vector icons of the panels, drawn in a design box of icon units
// (about ±6.5 around the centre, y downwards) scaled to the caller's rectangle.
#include <imgui.h>

#include <cstdint>
#include <span>
#include <vector>

#include "panels/theme/palette.h"

namespace hm {

enum class IconKind : std::uint8_t {
  Play = 0, Stop, Record, SkipBack, Refresh, Metronome, Undo, Redo, Pointer, BlockBetweenBars,
  Split = 10, Pencil, CircleSlash, ZoomIn, Bars, Piano, Drum, Merge, SineScreen, Dial,
  ThreeBoxes = 20, StepGrid, EqCurve, Graph, Broadcast, Folder, Save, Upload, Search, Star,
  StarFilled = 30, Plus, Cross, ChevronRight, Microphone, Speaker, StepGrid2, Keyboard, CommandKey, Help,
  Sparkles = 40, Sliders, Drop, CrackedCircle, CalmyrMark, ArcOverWaves, WaveDots, PellumMark, Piano2, Sparkles2,
  FolderWave = 50, Download, Plug, Window, Expand, ChevronDownBar,
};
inline constexpr int kIconCount = 56;
// Callers with an optional icon pass this for none.
inline constexpr std::uint8_t kNoIcon = 255;

// [any-thread] Pixels per icon unit for a rectangle (NaN sides fall back on the other).
float icon_scale(float width, float height);
// [any-thread] The stroke width of every icon line at a scale.
float icon_stroke_width(float scale);
// [any-thread] Segments of an icon arc: at least 3, four per radian.
int icon_arc_segments(float start, float end);
// [any-thread] The points of an icon arc, in icon units.
std::vector<ImVec2> icon_arc_points(float cx, float cy, float radius, float start, float end);

// The drawing context of one icon.
struct IconPen {
  ImDrawList* dl;
  ImVec2 centre;
  float scale;
  Rgba colour;

  ImVec2 map(ImVec2 p) const { return {centre.x + scale * p.x, centre.y + scale * p.y}; }
  std::vector<ImVec2> map_points(std::span<const ImVec2> points) const;
  void polyline(std::span<const ImVec2> points) const;
  void closed_polyline(std::span<const ImVec2> points) const;
  void fill_polygon(std::span<const ImVec2> points) const;
  void rect_outline(float x0, float y0, float x1, float y1, float radius) const;
  void fill_rect(float x0, float y0, float x1, float y1, float radius) const;
  void centre_circle(float radius) const;
  void arc(float cx, float cy, float radius, float start, float end) const;
  // Helpers in the same units: a two-point line, a stroked and a filled circle.
  void line(ImVec2 a, ImVec2 b) const;
  void circle(float cx, float cy, float radius) const;
  void dot(float cx, float cy, float radius) const;
};

// [gui-thread] Draws one icon into the rectangle in the colour.
void draw_icon(ImDrawList* dl, ImVec2 min, ImVec2 max, IconKind kind, Rgba colour);
// [gui-thread] The instruments' logo images, stretched over the rectangle, untinted.
void draw_calmyr_mark(ImDrawList* dl, ImVec2 min, ImVec2 max);
void draw_pellum_mark(ImDrawList* dl, ImVec2 min, ImVec2 max);

}  // namespace hm
