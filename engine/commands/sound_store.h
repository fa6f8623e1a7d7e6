#pragma once
// The user's favourite sounds (factory presets, user presets, instruments of any device) and a
// list of folders, kept for the whole process in sounds.json of the settings folder.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/commands/command.h"

namespace hm {

// [any-thread] the present form of a sound id ("preset:galdren:..." -> "preset:calmyr:...").
std::string canonical_sound_id(std::string_view id);

class SoundStore {
 public:
  // The file is found in the settings folder at the first command.
  SoundStore() = default;
  // A store kept in the given file.
  explicit SoundStore(std::filesystem::path file) : fixed_path_(std::move(file)) {}

  // [any-thread] "sound_list" and "sound_favorite"; other names are not handled.
  CommandResult run(std::string_view name, const Json& args);
  // [any-thread]
  std::vector<std::string> favourites();

 private:
  void load_once();
  void load(const std::filesystem::path& file);
  void save();

  std::mutex mutex_;
  std::optional<std::filesystem::path> fixed_path_;
  std::optional<std::filesystem::path> path_;
  std::vector<std::string> favourites_;
  std::vector<std::string> folders_;
  bool keep_old_file_ = false;  // the file there could not be read: move it aside before writing
};

// [any-thread] the process-wide store; the last command domain of the dispatcher.
CommandResult run_sound_command(std::string_view name, const Json& args);

}  // namespace hm
