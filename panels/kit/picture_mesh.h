#pragma once
// Pictures drawn once into a private shape list, kept as one ready mesh and replayed into a
// painter for as long as their inputs stay the same.
#include <imgui.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace hm {

// A tessellated picture in screen coordinates; indices point into `vertices`.
struct PictureMesh {
  std::vector<ImDrawVert> vertices;
  std::vector<std::uint32_t> indices;
};

// [gui-thread] Empties `shapes` and sets it up to tessellate as `painter` does (its shared
// data, anti-aliasing feather and font texture), with no clipping of its own.
void reset_picture_list(ImDrawList& shapes, const ImDrawList& painter);
// [gui-thread] What was drawn into `shapes` as one mesh (empty when nothing was).
std::shared_ptr<const PictureMesh> picture_mesh_of(const ImDrawList& shapes);
// [gui-thread] Appends a stored mesh to a draw list (the draw list's clip rect applies).
void paint_picture_mesh(ImDrawList* dl, const PictureMesh& mesh);

}  // namespace hm
