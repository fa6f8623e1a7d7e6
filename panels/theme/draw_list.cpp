/*
 * Adds colour arithmetic and the shapes and text that the toolkit's draw list is given here:
 * coloured meshes, dashed lines, filled concave outlines and letter-spaced text. Concave outlines
 * are cut into triangles and handed to add_mesh, which writes directly into the draw list's
 * buffers. Spaced text is measured and drawn by separate functions that must agree on the spacing
 * after each character.
 */
#include "panels/theme/draw_list.h"

#include <cmath>
#include <vector>

#include <imgui_internal.h>

#include "engine/util/numerics.h"

namespace hm {
namespace {

std::uint8_t channel(float v) { return static_cast<std::uint8_t>(clamp_to(std::round(v), 0.0f, 255.0f)); }

// Twice the signed area of triangle o, a, b; the sign tells which way the corner turns.
float cross(ImVec2 o, ImVec2 a, ImVec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Works for either winding, because only mixed signs put p outside. A point exactly on an edge
// counts as inside.
bool inside_triangle(ImVec2 p, ImVec2 a, ImVec2 b, ImVec2 c) {
  const float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
  const bool neg = d1 < 0 || d2 < 0 || d3 < 0;
  const bool pos = d1 > 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

}  // namespace

Rgba lighten(Rgba c, float f) {
  // Moves each component the fraction f of its way to 255: 100 at 0.5 becomes 177.5, rounded to
  // 178. The result is opaque whatever alpha came in.
  auto up = [f](std::uint8_t x) { return channel(x + (255.0f - x) * f); };
  return {up(c.r), up(c.g), up(c.b), 255};
}

Rgba mix_toward(Rgba c, Rgba t, float f) {
  auto mix = [f](std::uint8_t x, std::uint8_t y) { return channel(x + (static_cast<float>(y) - x) * f); };
  return {mix(c.r, t.r), mix(c.g, t.g), mix(c.b, t.b), 255};
}

Rgba scale_rgb(Rgba c, float f) {
  return {channel(c.r * f), channel(c.g * f), channel(c.b * f), c.a};
}

void add_mesh(ImDrawList* dl, std::span<const MeshVertex> vertices,
              std::span<const std::uint32_t> indices) {
  if (vertices.empty() || indices.empty()) return;
  const ImVec2 uv = dl->_Data->TexUvWhitePixel;
  // Reserves exactly what the two loops write; the counts must match or the buffers end up
  // inconsistent.
  dl->PrimReserve(static_cast<int>(indices.size()), static_cast<int>(vertices.size()));
  // Read after PrimReserve, which can restart the numbering when 16-bit indices run out, and
  // before the loop, since each vertex written advances it.
  const auto base = static_cast<std::uint32_t>(dl->_VtxCurrentIdx);
  // Meshes mostly repeat a colour from vertex to vertex; convert only when it changes.
  Rgba last = vertices.front().color;
  ImU32 packed = im(last);
  for (const auto& v : vertices) {
    if (!(v.color == last)) {
      last = v.color;
      packed = im(last);
    }
    dl->PrimWriteVtx(v.pos, uv, packed);
  }
  for (std::uint32_t i : indices) dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
}

void add_dashed_line(ImDrawList* dl, ImVec2 a, ImVec2 b, Rgba color, float thickness, float dash,
                     float gap) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  // Written as negated comparisons so NaN is refused too. A positive dash also guarantees that the
  // loop moves forward when the gap is 0.
  if (!(length > 0.0f) || !(dash > 0.0f)) return;
  const float ux = dx / length, uy = dy / length;
  const float period = dash + std::fmax(gap, 0.0f);
  for (float s = 0.0f; s < length; s += period) {
    // The last dash is cut at the end point: length 9 with dash 4 and gap 2 draws 0 to 4 and 6 to
    // 9.
    const float e = std::fmin(s + dash, length);
    dl->AddLine({a.x + ux * s, a.y + uy * s}, {a.x + ux * e, a.y + uy * e}, im(color), thickness);
  }
}

void add_concave_fill(ImDrawList* dl, std::span<const ImVec2> points, Rgba color) {
  const std::size_t n = points.size();
  if (n < 3) return;
  float area = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const ImVec2 p = points[i], q = points[(i + 1) % n];
    area += p.x * q.y - q.x * p.y;
  }
  // The sign of the summed area gives the outline's direction, so the corner test below accepts
  // points listed either way round.
  const float orientation = area < 0.0f ? -1.0f : 1.0f;
  std::vector<std::uint32_t> left(n);
  for (std::size_t i = 0; i < n; ++i) left[i] = static_cast<std::uint32_t>(i);
  std::vector<MeshVertex> vertices;
  vertices.reserve(n);
  for (const auto& p : points) vertices.push_back({p, color});
  std::vector<std::uint32_t> indices;
  indices.reserve(3 * (n - 2));
  std::size_t guard = 0;
  // Ear clipping: each round cuts off one corner whose triangle contains no other remaining point.
  // A pentagon loses two corners here and the fan below adds the last triangle, 9 indices in all.
  while (left.size() > 3 && guard < 2 * n * n) {
    bool clipped = false;
    for (std::size_t i = 0; i < left.size(); ++i) {
      const std::uint32_t ia = left[(i + left.size() - 1) % left.size()], ib = left[i],
                          ic = left[(i + 1) % left.size()];
      const ImVec2 a = points[ia], b = points[ib], c = points[ic];
      // Corners on a straight line give 0 and are skipped as well, as their triangle would have no
      // area.
      if (cross(a, b, c) * orientation <= 0.0f) continue;  // reflex corner
      bool empty = true;
      for (std::uint32_t j : left) {
        if (j != ia && j != ib && j != ic && inside_triangle(points[j], a, b, c)) {
          empty = false;
          break;
        }
      }
      if (!empty) continue;
      indices.insert(indices.end(), {ia, ib, ic});
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      break;
    }
    if (!clipped) break;  // degenerate outline: fill what is left as a fan
    ++guard;
  }
  for (std::size_t i = 1; i + 1 < left.size(); ++i) indices.insert(indices.end(), {left[0], left[i], left[i + 1]});
  add_mesh(dl, vertices, indices);
}

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  // Counts every byte except UTF-8 continuation bytes, so a two-byte letter adds 1.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

float spaced_width(const ImFont* font, float size, std::string_view text, float spacing) {
  if (text.empty()) return 0.0f;  // an empty view may have no data, which the toolkit reads up to a NUL
  const float natural =
      font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
  // Spacing is counted after the last character too, matching how far add_spaced_text advances:
  // three characters at spacing 2 add 6.
  return natural + spacing * static_cast<float>(char_count(text));
}

void add_spaced_text(ImDrawList* dl, const ImFont* font, float size, ImVec2 pos, Rgba color,
                     std::string_view text, float spacing) {
  const char* s = text.data();
  const char* end = s + text.size();
  float x = pos.x;
  // Character advances are stored for the font's own size; drawing at 12 from a font of 24 halves
  // them.
  const float scale = size / font->FontSize;
  while (s < end) {
    unsigned int c = 0;
    const int len = ImTextCharFromUtf8(&c, s, end);
    // Stops when nothing could be decoded, as s would otherwise never move on.
    if (len <= 0) break;
    dl->AddText(font, size, {x, pos.y}, im(color), s, s + len);
    x += font->GetCharAdvance(static_cast<ImWchar>(c)) * scale + spacing;
    s += len;
  }
}

}  // namespace hm
