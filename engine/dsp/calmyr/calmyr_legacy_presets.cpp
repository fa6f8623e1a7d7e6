// Presets and favourites saved under Calmyr's legacy alias id move into Calmyr's place once;
// a file that fails to move stays and is tried again at the next list or save.
#include <algorithm>
#include <system_error>

#include "engine/dsp/calmyr/calmyr_legacy_presets.h"
#include "engine/dsp/calmyr/calmyr_presets.h"
#include "engine/presets/preset_files.h"
#include "engine/presets/user_presets.h"
#include "engine/util/atomic_file.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace fs = std::filesystem;
namespace {

// Lines end at a line feed; a carriage return before it is dropped.
std::vector<std::string> text_lines(std::string_view text) {
  // The carriage return is dropped only where a line feed follows, so a last line without a line
  // feed keeps its own. "a\r\n\nb" gives "a", "" and "b"; text that ends in a line feed gives no
  // extra empty line.
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.emplace_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

void migrate_folder(const fs::path& legacy, const fs::path& target_dir) {
  std::error_code ec;
  fs::create_directories(target_dir, ec);
  // The paths are gathered before the move, because the loop below removes files from the folder
  // that is being listed.
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(legacy, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(it->path());
  for (const auto& from : entries) {
    auto text = read_file_text(from);
    if (!text) continue;
    auto parsed = parse_user_preset(*text);
    // What can't be read or parsed as a user preset stays put, and then the folder isn't empty and
    // stays too.
    if (!parsed.preset) continue;
    fs::path to = target_dir / from.filename();
    // symlink_status doesn't follow links, so even a dangling link counts as a taken name and
    // isn't overwritten.
    if (fs::exists(fs::symlink_status(to, ec))) continue;
    parsed.preset->type = "calmyr";
    add_missing_osc_octaves(parsed.preset->params);
    if (!write_file_atomically(to, write_user_preset_json(*parsed.preset))) fs::remove(from, ec);
  }
  fs::remove(legacy, ec);  // only an emptied folder goes
}

// The target's own lines come first and keep their order. Legacy names follow, brought to their
// present spelling and skipped if already listed, so a repeated run adds none twice.
void migrate_favourites(const fs::path& legacy, const fs::path& target) {
  std::vector<std::string> kept;
  if (auto text = read_file_text(target)) kept = text_lines(*text);
  auto legacy_text = read_file_text(legacy);
  if (!legacy_text) return;
  for (const auto& line : text_lines(*legacy_text)) {
    std::string name = canonical_preset_name(line);
    if (trim_unicode(name).empty()) continue;
    if (std::find(kept.begin(), kept.end(), name) == kept.end()) kept.push_back(std::move(name));
  }
  std::string out;
  for (const auto& line : kept) out += line + "\n";
  std::error_code ec;
  if (!write_file_atomically(target, out)) fs::remove(legacy, ec);
}

}  // namespace

// try_emplace leaves a value that is already there alone. As a position in kFootage, 1 is "16".
void add_missing_osc_octaves(ParamMap& params) {
  for (const char* name : {"osc1_octave", "osc2_octave", "osc3_octave"}) params.try_emplace(name, 1.0);
}

void migrate_calmyr_legacy_presets(const fs::path& root) {
  std::error_code ec;
  fs::path legacy = root / "galdren";
  if (fs::symlink_status(legacy, ec).type() == fs::file_type::directory)  // a link does not count
    migrate_folder(legacy, root / "calmyr");
  fs::path favourites = root / "galdren-favourites.txt";
  // Unlike the folder check above, status follows links, so a link to a favourites file is moved.
  auto st = fs::status(favourites, ec);
  if (fs::exists(st) && !fs::is_directory(st))
    migrate_favourites(favourites, root / "calmyr-favourites.txt");
}

}  // namespace hm
