/*
 * Keeps finished pictures as meshes per id, so that a picture is tessellated again only when its
 * key changes. A store runs the generator into a private draw list and saves the mesh with the
 * marks and points it filled in; later calls only paint. The lookups read the same per-thread map,
 * so an entry made on one thread is not seen on another.
 */
#include "panels/fx/space/space_cache.h"

#include <unordered_map>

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
  reset_picture_list(shapes, *painter);
  PictureBuild build{&shapes, marks, points};
  generate(build);
  return picture_mesh_of(shapes);
}

}  // namespace

// Never stores anything, so asking first does not stop the following cached_space_picture from
// rebuilding.
int space_cache_is_stale(std::uint64_t id, std::uint64_t key) {
  const auto it = cache().find(id);
  if (it == cache().end()) return 2;
  return it->second.key == key ? 0 : 1;
}

// Without an entry the defaults stay: found false, a and b 1, c 0.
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
    // Built completely before the map is touched, so a generator that throws leaves the old entry
    // in place.
    SpacePicture picture;
    picture.key = key;
    picture.mesh = tessellate(dl, generate, picture.marks, picture.points);
    // Flat memory however many ids pass through: a full map is emptied, not trimmed.
    if (map.size() > kSpaceCacheLimit) map.clear();
    // Fetches the iterator anew, since clearing the map or a failed lookup leaves none to use.
    it = map.insert_or_assign(id, std::move(picture)).first;
    built = true;
  }
  const std::shared_ptr<const PictureMesh> mesh = it->second.mesh;
  paint_picture_mesh(dl, *mesh);
  return built;
}

std::size_t space_cache_size() { return cache().size(); }

void space_cache_clear() { cache().clear(); }

}  // namespace hm
