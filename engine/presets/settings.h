#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace hm {

// [any-thread] the settings folder: QUORVANE_SETTINGS_DIR when set and not empty (used
// unchanged), else the user's configuration folder ($XDG_CONFIG_HOME, default ~/.config)
// joined with "Quorvane".
std::filesystem::path settings_dir();

// [any-thread] the user's home folder ($HOME, else the password database); none when unknown.
std::optional<std::filesystem::path> home_dir();

// [any-thread] the user's Music folder: XDG's music folder ($XDG_MUSIC_DIR, else the one named
// in user-dirs.dirs), else ~/Music; none without a home folder. Not created here.
std::optional<std::filesystem::path> music_dir();

// [any-thread] a path argument with a leading "~/" replaced by the home folder; any other text
// ("~\", a lone "~") and every text when the home folder is unknown is given back unchanged.
std::string expand_home_path(std::string_view text);

}  // namespace hm
