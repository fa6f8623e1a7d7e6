#pragma once
#include <filesystem>

namespace hm {

// [any-thread] the settings folder: QUORVANE_SETTINGS_DIR when set (used unchanged), else the
// user's configuration folder ($XDG_CONFIG_HOME, default ~/.config) joined with "Quorvane".
std::filesystem::path settings_dir();

}  // namespace hm
