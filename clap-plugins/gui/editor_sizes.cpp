/*
 * Chooses, limits and remembers editor sizes in logical points, and converts between points and
 * physical pixels. The remembered sizes sit in one process-wide list keyed by device id, so a new
 * editor can start at the size last stored for that device; the mutex beside the list is held for
 * each access.
 */
#include "clap-plugins/gui/editor_sizes.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

struct Remembered {
  std::mutex lock;
  std::vector<std::pair<std::string, std::pair<std::uint32_t, std::uint32_t>>> sizes;
};

Remembered& remembered() {
  static Remembered r;
  return r;
}

}  // namespace

EditorSize editor_size(std::string_view id) {
  const DeviceRecord* r = find_device_record(id);
  if (r && r->editor.size) return *r->editor.size;
  if (r && r->editor.kind == PanelKind::effect) return {1040, 640, 720, 480};
  return {1280, 800, 900, 560};
}

std::pair<std::uint32_t, std::uint32_t> clamp_editor_size(std::string_view id, std::uint32_t w,
                                                          std::uint32_t h) {
  const EditorSize s = editor_size(id);
  // std::clamp needs its low bound at or below its high one, so a device record's minimum must
  // stay within 2400 x 1500.
  return {std::clamp(w, s.min_width, kEditorMaxWidth), std::clamp(h, s.min_height, kEditorMaxHeight)};
}

void remember_editor_size(std::string_view id, std::uint32_t w, std::uint32_t h) {
  Remembered& r = remembered();
  std::lock_guard guard(r.lock);
  for (auto& [key, size] : r.sizes) {
    if (key == id) {
      size = {w, h};
      return;
    }
  }
  r.sizes.emplace_back(std::string(id), std::make_pair(w, h));
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> remembered_editor_size(std::string_view id) {
  Remembered& r = remembered();
  std::lock_guard guard(r.lock);
  for (auto& [key, size] : r.sizes)
    if (key == id) return size;
  return std::nullopt;
}

std::uint32_t logical_from_physical(std::uint32_t physical, double scale) {
  // The scale must be above zero. Rounding makes a round trip inexact: at scale 3, 1000 pixels
  // become 333 points, which convert back to 999 pixels.
  return round_to<std::uint32_t>(static_cast<double>(physical) / scale);
}

std::uint32_t physical_from_logical(std::uint32_t logical, double scale) {
  return round_to<std::uint32_t>(static_cast<double>(logical) * scale);
}

}  // namespace hm
