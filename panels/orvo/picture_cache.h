#pragma once
// The Orvo editor's one picture cache: every cached picture (wavetable stacks, LFO shapes,
// envelope curves, previews) is drawn once into a scratch shape list, tessellated into a mesh
// and replayed while its content key stays the same. One per open editor; past 160 entries the
// next store starts it over empty.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "panels/kit/picture_mesh.h"
#include "panels/theme/palette.h"
#include "panels/widgets/drag_state.h"

namespace hm {

inline constexpr std::size_t kPictureCacheLimit = 160;

using PictureShape = std::shared_ptr<const PictureMesh>;

class PictureCache {
 public:
  using Draw = FunctionRef<void(ImDrawList&)>;

  PictureCache();
  ~PictureCache();
  PictureCache(PictureCache&&) noexcept;
  PictureCache& operator=(PictureCache&&) noexcept;

  // [gui-thread] The picture of `widget_id` drawn for `content_key` at `pixels_per_point`:
  // the kept mesh when the key is unchanged, else `draw` run into the scratch list (set up as
  // `painter` tessellates) and kept.
  PictureShape shape(const ImDrawList& painter, float pixels_per_point, std::uint64_t widget_id,
                     std::uint64_t content_key, Draw draw);
  // [gui-thread] The same at the toolkit's present display scale, painted into `painter`.
  void paint(ImDrawList& painter, std::uint64_t widget_id, std::uint64_t content_key, Draw draw);

  std::uint64_t hits() const { return hits_; }
  std::uint64_t misses() const { return misses_; }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::uint64_t key = 0;
    PictureShape shape;
  };
  std::unordered_map<std::uint64_t, Entry> entries_;
  std::unique_ptr<ImDrawList> scratch_;
  std::uint64_t hits_ = 0;
  std::uint64_t misses_ = 0;
};

// The same cache under the name the browser and picker pictures know it by.
using ShapeMeshCache = PictureCache;

// The bytes of a picture's inputs, hashed into one content key.
class PictureKey {
 public:
  explicit PictureKey(std::string_view salt) { add(salt); }
  PictureKey& add(std::string_view text);
  PictureKey& add(std::uint64_t v);
  PictureKey& add(float v);
  PictureKey& add(Rgba c);
  std::uint64_t value() const;

 private:
  std::vector<std::uint8_t> bytes_;
};

// [gui-thread] The check of a content key at a display scale: a change of scale redraws.
std::uint64_t scaled_picture_key(std::uint64_t content_key, float pixels_per_point);

}  // namespace hm
