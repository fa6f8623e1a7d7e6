/*
 * Captures shapes tessellated into a private draw list as a plain mesh and copies that mesh into
 * another list later. The private list is first reset to match the painter, then drawn into, then
 * flattened; replaying only shifts the indices.
 */
#include "panels/kit/picture_mesh.h"

namespace hm {

void reset_picture_list(ImDrawList& shapes, const ImDrawList& painter) {
  // The shared data must be set before the reset, which reads its defaults from there; flags and
  // feather follow because the reset overwrites them.
  shapes._Data = painter._Data;
  shapes._ResetForNewFrame();
  shapes.Flags = painter.Flags | ImDrawListFlags_AllowVtxOffset;
  shapes._FringeScale = painter._FringeScale;
  shapes.PushClipRectFullScreen();
  shapes.PushTextureID(painter._CmdHeader.TextureId);
}

std::shared_ptr<const PictureMesh> picture_mesh_of(const ImDrawList& shapes) {
  auto mesh = std::make_shared<PictureMesh>();
  mesh->vertices.assign(shapes.VtxBuffer.begin(), shapes.VtxBuffer.end());
  for (const ImDrawCmd& cmd : shapes.CmdBuffer) {
    if (cmd.UserCallback) continue;
    // Indices count from their command's vertex offset, so adding it makes them absolute: index 5
    // at offset 60000 becomes 60005.
    for (unsigned i = 0; i < cmd.ElemCount; ++i)
      mesh->indices.push_back(static_cast<std::uint32_t>(shapes.IdxBuffer[static_cast<int>(cmd.IdxOffset + i)]) +
                              cmd.VtxOffset);
  }
  return mesh;
}

void paint_picture_mesh(ImDrawList* dl, const PictureMesh& mesh) {
  if (mesh.vertices.empty() || mesh.indices.empty()) return;
  // The pictures stay far below the 65536 vertices a draw list can index (a full delay picture
  // of 158 haloed repeats takes a few thousand).
  dl->PrimReserve(static_cast<int>(mesh.indices.size()), static_cast<int>(mesh.vertices.size()));
  // Read after PrimReserve, which may start a new vertex offset, and before PrimWriteVtx, which
  // advances the counter.
  const auto base = static_cast<std::uint32_t>(dl->_VtxCurrentIdx);
  for (const ImDrawVert& v : mesh.vertices) dl->PrimWriteVtx(v.pos, v.uv, v.col);
  for (std::uint32_t i : mesh.indices) dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
}

}  // namespace hm
