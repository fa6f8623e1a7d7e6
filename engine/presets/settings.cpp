/*
 * Works out per-user folders from the environment, asking again on each call and caching nothing.
 * Environment variables come first; the home folder can fall back on the password database, and
 * the Music folder builds on the home folder and on user-dirs.dirs. These lookups only compute
 * paths, so a returned folder may not exist.
 */
#include "engine/presets/settings.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "engine/util/atomic_file.h"

namespace hm {

namespace fs = std::filesystem;

namespace {

// An empty variable counts as unset: a folder named "" would be the working folder.
const char* nonempty_env(const char* name) {
  const char* v = std::getenv(name);
  return v && v[0] != '\0' ? v : nullptr;
}

// The value of XDG_MUSIC_DIR in user-dirs.dirs: `XDG_MUSIC_DIR="$HOME/Music"`; the format only
// allows an absolute path or one starting with $HOME.
std::optional<fs::path> music_dir_from_user_dirs(const fs::path& config, const fs::path& home) {
  // A file that gives no text is read as an empty one, so the loop finds no line and the result is
  // none.
  std::istringstream in(read_file_text(config / "user-dirs.dirs").value_or(std::string()));
  std::string line;
  std::optional<fs::path> found;
  // Reads to the end instead of stopping at the first hit, so the last usable line wins. A
  // commented-out line fails the key test because its '#' comes first.
  while (std::getline(in, line)) {
    constexpr std::string_view key = "XDG_MUSIC_DIR=";
    std::string_view rest(line);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    if (rest.substr(0, key.size()) != key) continue;
    rest.remove_prefix(key.size());
    if (rest.size() < 2 || rest.front() != '"') continue;
    const std::size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) continue;
    std::string_view value = rest.substr(1, close - 1);
    constexpr std::string_view home_var = "$HOME";
    if (value.substr(0, home_var.size()) == home_var) {
      // "$HOME/Music" loses "$HOME", then its slash, leaving "Music". The slash must go because
      // joining an absolute path with / would discard the home folder.
      value.remove_prefix(home_var.size());
      while (!value.empty() && value.front() == '/') value.remove_prefix(1);
      // "$HOME/" alone names the home folder itself, which XDG readers take as "disabled".
      if (value.empty()) continue;
      found = home / std::string(value);
    } else if (!value.empty() && value.front() == '/') {
      found = fs::path(std::string(value));
    }
  }
  return found;
}

}  // namespace

fs::path settings_dir() {
  if (const char* dir = nonempty_env("QUORVANE_SETTINGS_DIR")) return dir;
  // The configuration folder must be absolute to count; a relative one is ignored.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
    return fs::path(xdg) / "Quorvane";
  if (const char* home = std::getenv("HOME"); home && home[0] != '\0')
    return fs::path(home) / ".config" / "Quorvane";
  return fs::path(".") / "Quorvane";
}

std::optional<fs::path> home_dir() {
  if (const char* home = nonempty_env("HOME")) return fs::path(home);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when it has no limit to give, hence the fallback size. The entry's strings
  // live in this buffer, so pw_dir is copied into a path before the buffer goes.
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw{};
  passwd* result = nullptr;
  // A user without an entry also returns 0, with `result` left null, so both are tested.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result &&
      result->pw_dir && result->pw_dir[0] != '\0')
    return fs::path(result->pw_dir);
  return std::nullopt;
}

std::optional<fs::path> music_dir() {
  if (const char* dir = std::getenv("XDG_MUSIC_DIR"); dir && dir[0] == '/') return fs::path(dir);
  const std::optional<fs::path> home = home_dir();
  if (!home) return std::nullopt;
  fs::path config = *home / ".config";
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') config = xdg;
  if (auto named = music_dir_from_user_dirs(config, *home)) return named;
  return *home / "Music";
}

std::string expand_home_path(std::string_view text) {
  if (text.size() < 2 || text.substr(0, 2) != "~/") return std::string(text);
  const std::optional<fs::path> home = home_dir();
  if (!home) return std::string(text);
  return (*home / fs::path(std::string(text.substr(2)))).string();
}

}  // namespace hm
