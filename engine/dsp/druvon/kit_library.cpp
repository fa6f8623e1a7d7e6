/*
 * Finds kits on disk, describes them and picks one out by a text or a saved state. A scan looks at
 * the direct children of a root, keeps those that hold a kit.json, and builds each entry from the
 * manifest reader and a walk over its samples. find_kit tries its text as a folder first and
 * searches a fresh scan after that; resolve_kit_dir reduces a state to a folder or to a text for
 * find_kit. File system errors mostly shorten or empty a result instead of being reported, while a
 * kit whose manifest does not read stays in the list with its error.
 */
#include "engine/dsp/druvon/kit_library.h"

#include <algorithm>
#include <cstdlib>

#include "engine/dsp/druvon/druvon_state.h"
#include "engine/dsp/druvon/kit_manifest.h"
#include "engine/dsp/druvon/library_sweep.h"
#include "engine/presets/settings.h"
#include "engine/util/unicode_text.h"
#include "engine/util/user_files.h"

#ifndef HUSHMERE_PACKS_URL
#define HUSHMERE_PACKS_URL "https://packs.quorvane.invalid/packs/"
#endif

namespace hm {

namespace fs = std::filesystem;

namespace {

// Tests presence and not content, so a kit with a broken kit.json still passes and can be listed
// with its error. fs::status follows links, so a linked kit.json counts, while a directory of that
// name does not.
bool holds_kit_file(const fs::path& folder) {
  if (holds_nul(folder)) return false;  // the file system would look at the text before the NUL
  std::error_code ec;
  const fs::file_status st = fs::status(folder / "kit.json", ec);
  return !ec && fs::exists(st) && !fs::is_directory(st);
}

// Whether `path` lies inside `folder`, component by component.
bool inside(const fs::path& path, const fs::path& folder) {
  // Whole components are compared, so /k/user2/a is not inside /k/user, as a plain text prefix
  // test would claim. A path equal to the folder counts as inside.
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty() && std::next(f) == folder.end()) break;  // a trailing separator
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

}  // namespace

fs::path kits_dir() {
  if (const char* dir = std::getenv("QUORVANE_KITS_DIR"); dir && dir[0] != '\0') return dir;
  std::optional<fs::path> base = music_dir();
  if (!base) {
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    base = ec ? fs::path("/tmp") : tmp;
  }
  return *base / "Quorvane" / "Kits";
}

std::string packs_url() {
  std::string url = HUSHMERE_PACKS_URL;
  if (const char* env = std::getenv("QUORVANE_PACKS_URL"); env && is_valid_utf8(env)) url = env;
  if (url.empty() || url.back() != '/') url += '/';
  return url;
}

bool less_ignore_case(std::string_view a, std::string_view b) {
  return to_lower_unicode(a) < to_lower_unicode(b);
}

std::uint64_t folder_size(const fs::path& folder) {
  // A link is never walked, the folder itself included: a kit's samples linked to "/" would make
  // every scan read the whole file system. Links count as nothing; their targets are not the kit's.
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(folder, ec)) || ec) return 0;
  std::uint64_t total = 0;
  fs::directory_iterator it(folder, ec), end;
  if (ec) return 0;
  for (; it != end; it.increment(ec)) {
    // An error while stepping ends the walk but keeps the sum so far, so the result can be lower
    // than the real size.
    if (ec) break;
    const fs::directory_entry& entry = *it;
    std::error_code sec;
    // A link reports its own type here, which is neither directory nor regular file, so both
    // branches below pass it by.
    const fs::file_status own = entry.symlink_status(sec);
    if (sec) continue;
    if (fs::is_directory(own)) {
      total += folder_size(entry.path());
    } else if (fs::is_regular_file(own)) {
      const auto size = entry.file_size(sec);
      if (!sec) total += size;
    }
  }
  return total;
}

InstalledKit kit_from_folder(const fs::path& folder, bool user) {
  ManifestRead read = read_kit_manifest(folder);
  InstalledKit kit;
  kit.path = folder;
  kit.user = user;
  kit.category = user ? "user" : "electronic";  // unless the kit names its own
  // This early return leaves pads and disk_bytes at 0 and the mics empty; only a readable kit has
  // its samples measured.
  if (!read.manifest) {
    kit.id = kit_folder_id(folder);
    kit.name = kit.id;
    kit.error = std::move(read.error);
    return kit;
  }
  KitManifest& m = *read.manifest;
  kit.id = m.id;
  kit.name = m.name;
  if (std::string category = to_lower_unicode(m.category); !category.empty()) kit.category = std::move(category);
  kit.tags = m.tags;
  kit.about = m.about;
  kit.license = m.license;
  kit.credit = m.credit;
  kit.source = m.source;
  kit.mics = m.mics;
  // The manifest is already normalised, so this counts distinct notes and cannot exceed 128.
  kit.pads = m.pads.size();
  kit.disk_bytes = folder_size(folder / "samples");
  return kit;
}

void scan_kit_root(std::vector<InstalledKit>& list, const fs::path& root, bool user) {
  std::error_code ec;
  fs::directory_iterator it(root, ec), end;
  if (ec) return;
  std::vector<InstalledKit> found;
  const auto scan_start = fs::file_time_type::clock::now();
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path folder = it->path();
    // Comes before the directory test so that dot-named plain files are offered to the sweep too.
    // A dot-named entry the sweep does not take goes on and is turned away by the name test below.
    if (folder.filename().string().starts_with('.') && sweep_leftover(folder, scan_start, user)) continue;
    std::error_code sec;
    if (!fs::is_directory(fs::status(folder, sec)) || sec) continue;
    if (!holds_kit_file(folder)) continue;
    const std::string name = folder.filename().string();
    // Work folders of the installer and the kit save (".installing-", ".saving-") never list.
    if (name.empty() || name[0] == '.') continue;
    found.push_back(kit_from_folder(folder, user));
  }
  // Only this root's kits are sorted, so entries already in the list keep their place in front.
  // Names equal but for case stay in the order the directory gave them.
  std::stable_sort(found.begin(), found.end(), [](const InstalledKit& a, const InstalledKit& b) {
    return less_ignore_case(a.name, b.name);
  });
  for (InstalledKit& k : found) list.push_back(std::move(k));
}

std::vector<InstalledKit> kit_roots(const fs::path& kits_folder) {
  std::vector<InstalledKit> list;
  scan_kit_root(list, kits_folder, false);
  scan_kit_root(list, kits_folder / "user", true);
  return list;
}

std::optional<InstalledKit> find_kit(const fs::path& kits_folder, std::string_view query) {
  // An empty query would name the working folder; it asks for the first kit instead.
  if (!query.empty()) {
    const fs::path folder(expand_home_path(query));
    if (holds_kit_file(folder)) return kit_from_folder(folder, inside(folder, kits_folder / "user"));
  }
  const std::vector<InstalledKit> kits = kit_roots(kits_folder);
  const std::string q = to_lower_unicode(trim_unicode(query));
  const std::string s = slugify(q);
  // Each pass covers the whole list before a looser one starts. With kits named "Big Jazz" and
  // "Jazz" and no matching id, "jazz" finds the second by its full name, although the first sorts
  // earlier and contains the text.
  for (const InstalledKit& k : kits)
    if (to_lower_unicode(k.id) == q || (!s.empty() && k.id == s)) return k;
  for (const InstalledKit& k : kits)
    if (to_lower_unicode(k.name) == q) return k;
  // Searching for an empty q succeeds at position 0, which is how a blank query gets the first
  // kit. The test on s keeps an empty slug from matching every id in the same way.
  for (const InstalledKit& k : kits)
    if (to_lower_unicode(k.name).find(q) != std::string::npos ||
        (!s.empty() && k.id.find(s) != std::string::npos))
      return k;
  return std::nullopt;
}

std::optional<fs::path> resolve_kit_dir(const DruvonState& state) {
  std::string id;
  if (state.kit) {
    const fs::path folder(*state.kit);
    if (holds_kit_file(folder)) return folder;
    if (state.kit_id) {
      id = *state.kit_id;
    } else {
      fs::path last = folder.filename();
      // "/k/jazz/" has an empty last component, so its parent "/k/jazz" supplies "jazz".
      if (last.empty() && folder.has_parent_path()) last = folder.parent_path().filename();
      const std::string text = last.string();
      // "." and ".." would make find_kit test folders relative to the working folder, and an empty
      // text would pick the first kit, so none of them may stand for a missing kit.
      if (text.empty() || text == "." || text == ".." || !is_valid_utf8(text)) return std::nullopt;
      id = text;
    }
  } else if (state.kit_id) {
    id = *state.kit_id;
  } else {
    return std::nullopt;
  }
  if (auto kit = find_kit(kits_dir(), id)) return kit->path;
  return std::nullopt;
}

}  // namespace hm
