#pragma once
// User presets of any device: one JSON file per preset in a folder per device id under the
// settings folder. Nothing is kept in memory: every list reads the folders again.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/params.h"

namespace hm {

struct UserPreset {
  std::string name{};  // as typed
  std::string type{};  // device id, also the folder it lives in
  std::string category{};
  std::string about{};
  std::vector<std::string> tags{};
  ParamMap params{};
  std::optional<std::string> state{};
};

struct PresetSaveResult {
  std::filesystem::path path;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

struct PresetReadResult {
  std::optional<UserPreset> preset;
  std::string error;  // why the text is not a preset
};

// [any-thread] a file name stem for a name: letters, digits, space and & ' + - . _ stay,
// everything else becomes _; "preset" for an empty result.
std::string preset_file_stem(std::string_view text);

// [any-thread] <settings>/presets/<stem of device id>; runs the legacy migration first.
std::filesystem::path user_presets_dir(std::string_view device_id);
// [any-thread] <preset folder>/<stem of name>.json
std::filesystem::path user_preset_path(std::string_view device_id, std::string_view name);

// [any-thread] writes the preset to a temporary file and moves it into place; never replaces the
// file of a preset with another name.
PresetSaveResult save_user_preset(const UserPreset& preset);
// [any-thread] every preset of the device (or of all devices), sorted by type, then by the name
// lower-cased; unreadable files are skipped.
std::vector<UserPreset> list_user_presets(std::optional<std::string_view> device_id);
// [any-thread] the first listed preset whose lower-cased name equals the trimmed, lower-cased name
std::optional<UserPreset> find_user_preset(std::string_view device_id, std::string_view name);
// [any-thread]
std::optional<UserPreset> read_user_preset(const std::filesystem::path& path);
// [any-thread] a preset from its file text, or why it is not one
PresetReadResult parse_user_preset(std::string_view text);
// [any-thread] the pretty file text
std::string write_user_preset_json(const UserPreset& preset);

// A device's move of the presets it saved under an older id, given the presets folder.
using PresetMigration = void (*)(const std::filesystem::path& presets_root);
// [main-thread, before any other call of the store] the moves migrate_legacy_presets runs; the
// catalog installs those its device records name.
void set_preset_migrations(std::span<const PresetMigration> moves);
// [any-thread] runs the installed moves.
void migrate_legacy_presets();

// The name comparison of the store: trimmed and lower-cased.
std::string preset_name_key(std::string_view name);

}  // namespace hm
