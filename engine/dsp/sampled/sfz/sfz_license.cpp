/*
 * Looks for licence and read-me files in the given folder, then in up to two folders above it, and
 * stops at the first level that has any. Those files are all returned, and their upper-cased text
 * is searched for Creative Commons phrases. Files may be found without a licence being recognised.
 */
#include "engine/dsp/sampled/sfz/sfz_license.h"

#include <string_view>

#include "engine/dsp/sampled/library/manifest.h"
#include "engine/util/unicode_text.h"
#include "engine/util/user_files.h"

namespace hm::sfz {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> candidates_in(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  // An unreadable folder or a failing step ends the loop with what was collected so far.
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = to_lower_unicode(sampled::path_text(it->path().filename()));
    bool named = false;
    // A prefix is enough, so "README.md" and "License-CC0.txt" both match after lower-casing.
    for (std::string_view prefix : {"license", "licence", "copying", "readme"})
      named = named || name.rfind(prefix, 0) == 0;
    if (!named) continue;
    std::error_code kind;
    if (fs::is_regular_file(it->path(), kind)) out.push_back(it->path());
  }
  return out;
}

// The file's text upper-cased by the full Unicode rules; empty when unreadable or not UTF-8.
std::string upper_text(const fs::path& file) {
  auto read = read_regular_file(file);
  const std::string* text = std::get_if<std::string>(&read);
  if (!text || !is_valid_utf8(*text)) return {};
  return map_characters(*text, [](long, std::string_view bytes) { return upper_first_character(bytes); });
}

bool contains_any(const std::string& text, std::initializer_list<std::string_view> needles) {
  for (std::string_view n : needles)
    if (text.find(n) != std::string::npos) return true;
  return false;
}

}  // namespace

LicenseFinding detect_library_license(const fs::path& folder) {
  LicenseFinding out;
  fs::path at = folder;
  for (int level = 0; level < 3; ++level) {
    out.files = candidates_in(at);
    if (!out.files.empty()) break;
    const fs::path parent = at.parent_path();
    // Stops at the root, whose parent is itself, and at the end of a relative path.
    if (parent.empty() || parent == at) break;
    at = parent;
  }
  for (const fs::path& file : out.files) {
    const std::string text = upper_text(file);
    // CC0 settles the search whatever other files say.
    if (contains_any(text, {"CC0", "PUBLIC DOMAIN DEDICATION"})) {
      out.license = "CC0-1.0";
      break;
    }
    if (contains_any(text, {"ATTRIBUTION 4.0", "CC-BY 4.0", "CC BY 4.0"})) {
      out.license = "CC-BY-4.0";
    } else if (contains_any(text, {"ATTRIBUTION 3.0", "CC-BY 3.0", "CC BY 3.0"})) {
      // Version 3.0 only fills a gap, while 4.0 above replaces an earlier 3.0, so the order of the
      // files does not matter between them.
      if (!out.license) out.license = "CC-BY-3.0";
    }
  }
  return out;
}

}  // namespace hm::sfz
