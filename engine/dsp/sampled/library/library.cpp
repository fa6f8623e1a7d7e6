/*
 * Finds instrument folders up to two levels below the library folder, turns each readable manifest
 * into a LibraryEntry and resolves a typed reference to one of them. find_instrument first tries
 * the reference as a folder and only then searches the sorted result of scan_instrument_folders.
 * Directory errors arrive as error codes, so a folder that cannot be listed adds nothing instead
 * of ending the scan.
 */
#include "engine/dsp/sampled/library/library.h"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

#include <system_error>

#include "engine/presets/settings.h"
#include "engine/util/unicode_text.h"

namespace hm::sampled {

namespace fs = std::filesystem;

namespace {

bool has_manifest_file(const fs::path& folder) {
  std::error_code ec;
  return fs::is_regular_file(folder / kManifestFile, ec);
}

// Component by component, each by its bytes (code-point order for UTF-8).
bool path_less(const fs::path& a, const fs::path& b) {
  // Comparing whole strings would put "a-b" before "a/b", as '-' is below '/'. By components "a"
  // precedes "a-b", so "a/b" comes first.
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [](const fs::path& x, const fs::path& y) { return x.native() < y.native(); });
}

std::vector<fs::path> sub_folders(const fs::path& folder, bool need_manifest) {
  std::vector<fs::path> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) return out;
  // increment(ec) stands in for ++, which throws on a read error; the folders found up to then are
  // kept.
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code item_ec;
    if (!it->is_directory(item_ec) || item_ec) continue;  // follows links to folders
    if (need_manifest && !has_manifest_file(it->path())) continue;
    out.push_back(it->path());
  }
  // Directory order is unspecified; sorting here also settles the order of instruments with equal
  // names later on.
  std::sort(out.begin(), out.end(), path_less);
  return out;
}

std::uint64_t folder_bytes(const fs::path& root) {
  std::uint64_t total = 0;
  std::vector<fs::path> todo{root};
  while (!todo.empty()) {
    const fs::path folder = std::move(todo.back());
    todo.pop_back();
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    if (ec) continue;
    for (; it != end; it.increment(ec)) {
      if (ec) break;
      std::error_code item_ec;
      // The status of the link itself is asked for, so a link back to a parent folder cannot make
      // the walk endless.
      const fs::file_status link = it->symlink_status(item_ec);
      if (item_ec) continue;
      if (fs::is_directory(link)) {
        todo.push_back(it->path());
        continue;
      }
      // Files and links alike count with their own size; links are not followed.
      struct stat st {};
      if (::lstat(it->path().c_str(), &st) == 0) total += static_cast<std::uint64_t>(st.st_size);
    }
  }
  return total;
}

void append_if_read(std::vector<LibraryEntry>& out, const fs::path& folder) {
  auto read = read_manifest(folder);
  if (auto* m = std::get_if<Manifest>(&read)) out.push_back(build_library_entry(folder, *m));
}

}  // namespace

std::string match_key(std::string_view text) {
  // "Nylon Guitar-2" becomes "nylonguitar2"; text made of punctuation alone becomes empty.
  return map_characters(to_lower_unicode(text), [](long code, std::string_view bytes) {
    return code >= 0 && is_unicode_alphanumeric(static_cast<char32_t>(code)) ? std::string(bytes)
                                                                              : std::string();
  });
}

fs::path instruments_dir() {
  // An empty value counts as unset: the working folder would otherwise become the library and
  // imports would write into the host's working folder.
  const char* env = std::getenv("QUORVANE_INSTRUMENTS_DIR");
  if (env && *env) return fs::path(env);
  fs::path base;
  if (auto music = music_dir()) {
    base = *music;
  } else {
    std::error_code ec;
    base = fs::current_path(ec);
  }
  return base / "Quorvane" / "Instruments";
}

LibraryEntry build_library_entry(const fs::path& folder, const Manifest& m) {
  LibraryEntry e;
  e.id = m.id;
  e.name = m.name;
  e.family = m.family;
  e.profile = m.profile;
  e.about = m.about;
  e.tags = m.tags;
  e.license = m.license;
  e.credit = m.credit;
  e.outputs = m.outputs;
  e.range = m.range;
  for (const Articulation& a : m.articulations)
    if ((a.kind == "sustain" || a.kind == "oneshot") && a.mode != "stack")
      e.articulations.push_back(a.id);
  if (m.fretted)
    for (const StringDef& s : m.fretted->strings) e.strings.push_back(s.name);
  // Counts samples, not files: one with a file for each of two outputs counts once.
  for (const Articulation& a : m.articulations)
    for (const Zone& z : a.zones)
      for (const Layer& l : z.layers) e.samples += l.rr.size();
  e.disk_bytes = folder_bytes(folder);
  // Without a folder the check for missing sample files is left out, so the count covers the
  // document's content alone.
  e.problems = validate_manifest(m, std::nullopt).size();
  if (m.art && !m.art->thumb.empty()) {
    fs::path thumb = folder / fs::path(m.art->thumb);
    std::error_code ec;
    if (fs::exists(thumb, ec) && !fs::is_directory(thumb, ec)) e.thumb = std::move(thumb);
  }
  e.path = folder;
  return e;
}

std::vector<LibraryEntry> scan_instrument_folders(const fs::path& library) {
  std::vector<LibraryEntry> out;
  // A folder with a manifest is an instrument and is not searched further; one without is a group
  // whose direct sub-folders are tried. "Guitars/Nylon" is found, "Guitars/Old/Nylon" is not.
  for (const fs::path& folder : sub_folders(library, false)) {
    if (has_manifest_file(folder)) {
      append_if_read(out, folder);
      continue;
    }
    for (const fs::path& item : sub_folders(folder, true)) append_if_read(out, item);
  }
  // Indices are sorted so that each name is lower-cased once and the keys keep matching their
  // entries.
  std::vector<std::string> keys;
  std::vector<std::size_t> order(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    order[i] = i;
    keys.push_back(to_lower_unicode(out[i].name));
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<LibraryEntry> sorted;
  sorted.reserve(out.size());
  for (std::size_t i : order) sorted.push_back(std::move(out[i]));
  return sorted;
}

std::optional<LibraryEntry> find_instrument(const fs::path& library, std::string_view reference) {
  const fs::path direct{std::string(reference)};
  // An empty reference would test the working folder itself. A direct folder whose manifest cannot
  // be read ends the search without trying names.
  if (!reference.empty() && has_manifest_file(direct)) {
    auto read = read_manifest(direct);
    if (auto* m = std::get_if<Manifest>(&read)) return build_library_entry(direct, *m);
    return std::nullopt;
  }
  const std::string key = match_key(reference);
  // An empty key is contained in any text and would match each entry below.
  if (key.empty()) return std::nullopt;
  std::vector<LibraryEntry> entries = scan_instrument_folders(library);
  for (LibraryEntry& e : entries)
    if (match_key(e.id) == key || match_key(e.name) == key) return std::move(e);
  // A partial match counts only when it is unique: "nylon" finds nothing beside "Nylon Guitar" and
  // "Nylon Bass", but an entry named just "Nylon" was already returned above.
  std::optional<LibraryEntry> only;
  for (LibraryEntry& e : entries) {
    if (match_key(e.id).find(key) == std::string::npos &&
        match_key(e.name).find(key) == std::string::npos)
      continue;
    if (only) return std::nullopt;
    only = std::move(e);
  }
  return only;
}

}  // namespace hm::sampled
