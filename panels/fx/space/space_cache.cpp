#include "panels/fx/space/space_cache.h"

#include <unordered_map>

#include <imgui_internal.h>

namespace hm {
namespace {

std::unordered_map<std::uint64_t, SpacePicture>& cache() {
  thread_local std::unordered_map<std::uint64_t, SpacePicture> map;
  return map;
}

// The toolkit tessellates while it draws; a private list with the painter's settings collects
// the result.
std::shared_ptr<const PictureMesh> tessellate(ImDrawList* painter, const PictureGenerator& generate,
                                              std::vector<PictureMark>& marks,
                                              std::vector<std::pair<float, float>>& points) {
  ImDrawList shapes(painter->_Data);
  shapes._ResetForNewFrame();
  shapes.Flags = painter->Flags | ImDrawListFlags_AllowVtxOffset;
  shapes._FringeScale = painter->_FringeScale;
  shapes.PushClipRectFullScreen();
  shapes.PushTextureID(painter->_CmdHeader.TextureId);
  PictureBuild build{&shapes, marks, points};
  generate(build);
  auto mesh = std::make_shared<PictureMesh>();
  mesh->vertices.assign(shapes.VtxBuffer.begin(), shapes.VtxBuffer.end());
  for (const ImDrawCmd& cmd : shapes.CmdBuffer) {
    if (cmd.UserCallback) continue;
    for (unsigned i = 0; i < cmd.ElemCount; ++i)
      mesh->indices.push_back(static_cast<std::uint32_t>(shapes.IdxBuffer[static_cast<int>(cmd.IdxOffset + i)]) +
                              cmd.VtxOffset);
  }
  return mesh;
}

}  // namespace

int space_cache_is_stale(std::uint64_t id, std::uint64_t key) {
  const auto it = cache().find(id);
  if (it == cache().end()) return 2;
  return it->second.key == key ? 0 : 1;
}

SpaceCacheValue space_cache_value(std::uint64_t id) {
  SpaceCacheValue out;
  const SpacePicture* p = space_cache_find(id);
  if (!p) return out;
  out.found = true;
  if (!p->points.empty()) {
    out.a = p->points[0].first;
    out.b = p->points[0].second;
  }
  if (p->points.size() > 1) out.c = p->points[1].first;
  return out;
}

const SpacePicture* space_cache_find(std::uint64_t id) {
  const auto it = cache().find(id);
  return it == cache().end() ? nullptr : &it->second;
}

bool cached_space_picture(ImDrawList* dl, std::uint64_t id, std::uint64_t key, const PictureGenerator& generate) {
  auto& map = cache();
  auto it = map.find(id);
  bool built = false;
  if (it == map.end() || it->second.key != key) {
    SpacePicture picture;
    picture.key = key;
    picture.mesh = tessellate(dl, generate, picture.marks, picture.points);
    // Flat memory however many ids pass through: a full map is emptied, not trimmed.
    if (map.size() > kSpaceCacheLimit) map.clear();
    it = map.insert_or_assign(id, std::move(picture)).first;
    built = true;
  }
  const std::shared_ptr<const PictureMesh> mesh = it->second.mesh;
  paint_picture_mesh(dl, *mesh);
  return built;
}

std::size_t space_cache_size() { return cache().size(); }

void space_cache_clear() { cache().clear(); }

void paint_picture_mesh(ImDrawList* dl, const PictureMesh& mesh) {
  if (mesh.vertices.empty() || mesh.indices.empty()) return;
  // The pictures stay far below the 65536 vertices a draw list can index (a full delay picture
  // of 158 haloed repeats takes a few thousand).
  dl->PrimReserve(static_cast<int>(mesh.indices.size()), static_cast<int>(mesh.vertices.size()));
  const auto base = static_cast<std::uint32_t>(dl->_VtxCurrentIdx);
  for (const ImDrawVert& v : mesh.vertices) dl->PrimWriteVtx(v.pos, v.uv, v.col);
  for (std::uint32_t i : mesh.indices) dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
}

}  // namespace hm
