/*
 * Keeps one tessellated mesh per widget and replays it until its key changes. Callers fold a
 * picture's inputs into a PictureKey; `shape` mixes in the display scale and either returns the
 * kept mesh or runs the draw callback into a reused scratch list. An input left out of the key
 * therefore changes nothing on screen until another input does.
 */
#include "panels/orvo/picture_cache.h"

#include <bit>
#include <utility>

#include "engine/util/siphash.h"

namespace hm {

PictureCache::PictureCache() = default;
PictureCache::~PictureCache() = default;
PictureCache::PictureCache(PictureCache&&) noexcept = default;
PictureCache& PictureCache::operator=(PictureCache&&) noexcept = default;

// The length goes in first, so "ab" then "c" gives other bytes than "a" then "bc".
PictureKey& PictureKey::add(std::string_view text) {
  add(static_cast<std::uint64_t>(text.size()));
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  return *this;
}

PictureKey& PictureKey::add(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return *this;
}

// Compares bits, not values: 0.0 and -0.0 make different keys.
PictureKey& PictureKey::add(float v) { return add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(v))); }

PictureKey& PictureKey::add(Rgba c) {
  bytes_.insert(bytes_.end(), {c.r, c.g, c.b, c.a});
  return *this;
}

std::uint64_t PictureKey::value() const { return siphash13(bytes_); }

std::uint64_t scaled_picture_key(std::uint64_t content_key, float pixels_per_point) {
  return content_key ^ (static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(pixels_per_point)) << 17);
}

PictureShape PictureCache::shape(const ImDrawList& painter, float pixels_per_point, std::uint64_t widget_id,
                                 std::uint64_t content_key, Draw draw) {
  const std::uint64_t key = scaled_picture_key(content_key, pixels_per_point);
  if (auto it = entries_.find(widget_id); it != entries_.end() && it->second.key == key) {
    ++hits_;
    return it->second.shape;
  }
  ++misses_;
  // Allocated on the first miss, then reset before each drawing so no shapes carry over.
  if (!scratch_) scratch_ = std::make_unique<ImDrawList>(painter._Data);
  reset_picture_list(*scratch_, painter);
  draw(*scratch_);
  PictureShape made = picture_mesh_of(*scratch_);
  // Flat memory however many pictures pass through: a full map is emptied, not trimmed.
  if (entries_.size() > kPictureCacheLimit) entries_.clear();
  // Replaces the widget's earlier mesh. Meshes are shared, so one a caller still holds outlives
  // its entry.
  entries_.insert_or_assign(widget_id, Entry{key, made});
  return made;
}

void PictureCache::paint(ImDrawList& painter, std::uint64_t widget_id, std::uint64_t content_key, Draw draw) {
  const PictureShape made =
      shape(painter, ImGui::GetIO().DisplayFramebufferScale.x, widget_id, content_key, draw);
  if (made) paint_picture_mesh(&painter, *made);
}

}  // namespace hm
