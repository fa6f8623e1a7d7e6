#include "engine/presets/settings.h"

#include <cstdlib>

namespace hm {

std::filesystem::path settings_dir() {
  if (const char* dir = std::getenv("QUORVANE_SETTINGS_DIR")) return dir;
  // The configuration folder must be absolute to count; a relative one is ignored.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
    return std::filesystem::path(xdg) / "Quorvane";
  if (const char* home = std::getenv("HOME"); home && home[0] != '\0')
    return std::filesystem::path(home) / ".config" / "Quorvane";
  return std::filesystem::path(".") / "Quorvane";
}

}  // namespace hm
