/*
 * Finds a disk entry in two tries: the whole name joined to its start folder, then a walk that
 * rebuilds the path one component at a time. The walk lists a folder only when the exact component
 * is absent there, so names written with the right case need no directory scan. Nothing is cached,
 * so a result reflects the disk at the time of the call.
 */
#include "engine/dsp/sampled/sfz/sfz_paths.h"

#include <string>
#include <system_error>

#include "engine/dsp/sampled/library/manifest.h"
#include "engine/util/unicode_text.h"
#include "engine/util/user_files.h"

namespace hm::sfz {
namespace {

namespace fs = std::filesystem;

bool entry_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

bool is_platform_absolute(std::string_view name) {
  if (!name.empty() && name.front() == '/') return true;
  const bool drive = name.size() >= 3 &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) &&
                     name[1] == ':' && name[2] == '/';
  return drive;
}

}  // namespace

std::optional<fs::path> resolve_sfz_path(const fs::path& base_folder, std::string_view name) {
  if (holds_nul(name) || holds_nul(base_folder)) return std::nullopt;
  std::string_view trimmed = trim_unicode(name);
  while (!trimmed.empty() && trimmed.front() == '"') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == '"') trimmed.remove_suffix(1);
  if (trimmed.empty()) return std::nullopt;
  std::string written(trimmed);
  for (char& ch : written) {
    if (ch == '\\') ch = '/';
  }

  // A drive letter means nothing here, so such a name is looked up from the root by its folders.
  const bool absolute = is_platform_absolute(written);
  const fs::path start = absolute ? fs::path("/") : base_folder;
  std::string_view rest = written;
  // "C:/Kits/a.wav" becomes "/Kits/a.wav"; the slash after the colon stays.
  if (absolute && rest.front() != '/') rest.remove_prefix(2);

  const fs::path direct = start / fs::path(std::string(rest));
  if (entry_exists(direct)) return direct;

  // Trailing slashes must go first, or a leading ".." would strip only the slash: "kits/" becomes
  // "kits" here.
  fs::path present = start;
  while (!present.empty() && present != present.root_path() && !present.has_filename()) {
    present = present.parent_path();
  }
  std::size_t pos = 0;
  while (pos <= rest.size()) {
    std::size_t slash = rest.find('/', pos);
    if (slash == std::string_view::npos) slash = rest.size();
    const std::string_view component = rest.substr(pos, slash - pos);
    pos = slash + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      // Climbing works on the path's text and stops at the root or at an empty path.
      if (present.has_filename()) present = present.parent_path();
      continue;
    }
    const fs::path joined = present / std::string(component);
    if (entry_exists(joined)) {
      present = joined;
      continue;
    }
    std::error_code ec;
    fs::directory_iterator it(present.empty() ? fs::path(".") : present, ec);
    if (ec) return std::nullopt;
    bool matched = false;
    // Listing order is unspecified, so among entries that differ only in case the first one listed
    // wins.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const fs::path entry_name = it->path().filename();
      if (equals_ignoring_ascii_case(sampled::path_text(entry_name), component)) {
        present = present / entry_name;
        matched = true;
        break;
      }
    }
    if (!matched) return std::nullopt;
  }
  // Steps through ".." were not checked against the disk, so the final path is.
  if (entry_exists(present)) return present;
  return std::nullopt;
}

}  // namespace hm::sfz
