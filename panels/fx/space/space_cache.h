#pragma once
// The one cache of the space panels' pictures (the delay picture, the reverb decay picture):
// each picture is drawn once into a mesh and kept with the few numbers its per-frame overlays
// need, and painted again from the mesh while its inputs stay the same. One map per thread,
// so no locking; at most 97 entries, after which the next store empties it.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "panels/kit/picture_mesh.h"

namespace hm {

// The rect of a drawn element and one value of it (the delay picture: an echo's level in dB).
struct PictureMark {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float value = 0;
};

struct SpacePicture {
  std::vector<PictureMark> marks;
  std::vector<std::pair<float, float>> points;
  std::shared_ptr<const PictureMesh> mesh;
  std::uint64_t key = 0;
};

// What a picture's generator fills: its shapes go to `shapes` (a private draw list), the
// numbers for its overlays to `marks` and `points`.
struct PictureBuild {
  ImDrawList* shapes;
  std::vector<PictureMark>& marks;
  std::vector<std::pair<float, float>>& points;
};
using PictureGenerator = std::function<void(PictureBuild&)>;

inline constexpr std::size_t kSpaceCacheLimit = 96;  // more entries than this empty the map

struct SpaceCacheValue {
  bool found = false;
  float a = 1.0f, b = 1.0f, c = 0.0f;
};

// [gui-thread] 2 without an entry for the id, 1 when its key differs, 0 when equal.
int space_cache_is_stale(std::uint64_t id, std::uint64_t key);
// [gui-thread] The first pair and the first value of the second pair of the entry's points.
SpaceCacheValue space_cache_value(std::uint64_t id);
// [gui-thread] The entry of an id, for overlays; null without one. Valid until the next store.
const SpacePicture* space_cache_find(std::uint64_t id);
// [gui-thread] Paints the picture of (id, key): from the stored mesh when the key matches,
// else after running the generator and storing what it built. True when it ran the generator.
bool cached_space_picture(ImDrawList* dl, std::uint64_t id, std::uint64_t key, const PictureGenerator& generate);
// [gui-thread] Entries held by this thread's map.
std::size_t space_cache_size();
// [gui-thread] Empties this thread's map.
void space_cache_clear();

}  // namespace hm
