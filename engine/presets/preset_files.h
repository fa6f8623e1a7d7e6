#pragma once
// The store's own view of preset files: where each listed preset was read from.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/presets/user_presets.h"

namespace hm {

struct PresetFile {
  std::filesystem::path path;
  UserPreset preset;
};

// [any-thread] <settings>/presets
std::filesystem::path presets_root();
// [any-thread] as list_user_presets, with each preset's file
std::vector<PresetFile> list_user_preset_files(std::optional<std::string_view> device_id);
// [any-thread] as find_user_preset, with the preset's file
std::optional<PresetFile> find_user_preset_file(std::string_view device_id, std::string_view name);

}  // namespace hm
