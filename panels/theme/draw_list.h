#pragma once
// Draw-list operations the toolkit lacks: colour meshes, dashed lines, concave fills and
// letter-spaced text, plus the kit's colour functions. Colours are premultiplied (`Rgba`);
// they are converted to the toolkit's straight-alpha colours here, once.
#include <imgui.h>

#include <cstdint>
#include <span>
#include <string_view>

#include "panels/theme/palette.h"

namespace hm {

// [any-thread]
inline ImU32 im(Rgba c) { return to_im_color(c); }

// Each of R, G, B moved toward 255 by the fraction f; rounded half away from zero, opaque.
// [any-thread]
Rgba lighten(Rgba c, float f);
// Each channel moved toward the target's by the fraction f; rounded, opaque.
// [any-thread]
Rgba mix_toward(Rgba c, Rgba target, float f);
// Each of R, G, B times f (a darker shade); rounded, alpha kept.
// [any-thread]
Rgba scale_rgb(Rgba c, float f);

struct Rect {
  ImVec2 min{}, max{};
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  ImVec2 centre() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
  bool contains(ImVec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
  Rect shrink(float l, float t, float r, float b) const { return {{min.x + l, min.y + t}, {max.x - r, max.y - b}}; }
  Rect expand(float d) const { return {{min.x - d, min.y - d}, {max.x + d, max.y + d}}; }
};

struct MeshVertex {
  ImVec2 pos;
  Rgba color;
};

// One triangle mesh; indices point into `vertices`.
// [gui-thread]
void add_mesh(ImDrawList* dl, std::span<const MeshVertex> vertices,
              std::span<const std::uint32_t> indices);
// [gui-thread]
void add_dashed_line(ImDrawList* dl, ImVec2 a, ImVec2 b, Rgba color, float thickness, float dash,
                     float gap);
// A simple polygon of any shape (the toolkit fills only convex ones), by ear clipping.
// [gui-thread]
void add_concave_fill(ImDrawList* dl, std::span<const ImVec2> points, Rgba color);

// Width of one row of text at `size` with `spacing` added after every character.
// [gui-thread]
float spaced_width(const ImFont* font, float size, std::string_view text, float spacing);
// One row of letter-spaced text with its top-left corner at `pos`.
// [gui-thread]
void add_spaced_text(ImDrawList* dl, const ImFont* font, float size, ImVec2 pos, Rgba color,
                     std::string_view text, float spacing);
// Number of characters (Unicode scalar values) of a UTF-8 text.
// [any-thread]
std::size_t char_count(std::string_view text);

}  // namespace hm
