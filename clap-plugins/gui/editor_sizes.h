#pragma once
// Editor sizes per device in logical points, their limits, the last size the host set for
// each device in this process, and the point-to-pixel arithmetic of "clap.gui".
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/device/device_record.h"

namespace hm {

inline constexpr std::uint32_t kEditorMaxWidth = 2400;
inline constexpr std::uint32_t kEditorMaxHeight = 1500;

// [any-thread] the size the device's record names, else that of its editor kind: the effect
// panels' or the large editors'.
EditorSize editor_size(std::string_view device_id);
// [any-thread] (clamp(w, min, 2400), clamp(h, min, 1500))
std::pair<std::uint32_t, std::uint32_t> clamp_editor_size(std::string_view device_id, std::uint32_t w,
                                                          std::uint32_t h);

// [any-thread] Process-wide, behind one lock: the clamped logical size `set_size` stored last.
void remember_editor_size(std::string_view device_id, std::uint32_t w, std::uint32_t h);
std::optional<std::pair<std::uint32_t, std::uint32_t>> remembered_editor_size(std::string_view device_id);

// [any-thread] round(v / scale) and round(v * scale), limited to 0 .. 4294967295.
std::uint32_t logical_from_physical(std::uint32_t physical, double scale);
std::uint32_t physical_from_logical(std::uint32_t logical, double scale);

}  // namespace hm
