#pragma once
// Murmel's own drawing pieces and words: the mark, the letter-spaced caption, the status line
// that says what the carrier plays, and the panel's geometry.
#include <imgui.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "panels/theme/draw_list.h"
#include "panels/widgets/text.h"

namespace hm {

// [gui-thread] The device mark: a dot and three fading arcs opening to the right.
void murmel_mark(ImDrawList* dl, float x, float y, Rgba colour);
// [gui-thread] One row at 8.8 px with 1.5 px letter spacing, placed by the anchor.
Rect murmel_caption(ImDrawList* dl, float x, float y, Anchor anchor, std::string_view text, Rgba colour);

// What the status line reads from: the rounded `carrier`, `notes` and `chord` values, the key
// and scale in force and the `root` value.
struct MurmelModes {
  std::uint64_t carrier_raw = 0, notes_raw = 0, chord_raw = 0;
  int key = 0, scale = 0;
  double root = 60;
};
// [any-thread] "Triads on every sung note, from A minor", "One held chord on C3", ...
std::string murmel_status_text(const MurmelModes& m);
// [any-thread] A parameter value as the panel counts modes: rounded half away from zero,
// negative as 0, saturating.
std::uint64_t mode_count(double v);

// The panel's areas for a panel rectangle.
struct MurmelLayout {
  bool wide = false, tall = false;
  float pad = 0, Li = 0, Ti = 0, Ri = 0, Bi = 0, Wi = 0;
  float Hh = 0, y_mid = 0, y_end = 0;
  Rect display;
  Rect selector;  // the row's full width; controls sit in it by `u`
  float u = 0;
  float separator_y = 0, d = 0, yc = 0, K = 0, s = 0;
  std::array<float, 6> knob_x{};
  Rect freeze;
  float yr = 0;  // top of the detail row (wide and tall only)

  // [any-thread] Cell i (0..11) of the NOTES grid of the wide layout.
  Rect notes_cell(int i) const;
  // [any-thread] Field j (0..10) of the detail row, caption included.
  Rect detail_field(int j) const;
};

// [any-thread]
MurmelLayout murmel_layout(const Rect& rect);

}  // namespace hm
