/*
 * Stores presets as JSON files, one folder per device id, and rereads them from disk on each
 * lookup. Ids and names pass through a stem filter before they become path parts, while matching
 * goes by the lower-cased name inside the file, not by the file name. Listing, finding and saving
 * first run the installed migrations, so presets they move are seen. Saving looks for the preset's
 * older file, checks what sits at the target, writes atomically and only then drops the older
 * file.
 */
#include "engine/presets/user_presets.h"

#include <algorithm>
#include <system_error>

#include "engine/presets/preset_files.h"
#include "engine/presets/settings.h"
#include "engine/util/atomic_file.h"
#include "engine/util/json_record.h"
#include "engine/util/json_strict.h"
#include "engine/util/json_write.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace fs = std::filesystem;
namespace {

bool keeps_in_stem(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view(" &'+-._").find(c) != std::string_view::npos;
}

// A device id names a folder: "." and ".." would leave the presets folder.
std::string folder_stem(std::string_view device_id) {
  // Dots survive the stem filter, so ".." arrives here unchanged and becomes "__". An id such as
  // "a..b" keeps its dots, being an ordinary folder name.
  std::string stem = preset_file_stem(device_id);
  if (stem == "." || stem == "..") std::replace(stem.begin(), stem.end(), '.', '_');
  return stem;
}

std::string field_error(std::string_view key, std::string_view what) {
  return "'" + std::string(key) + "' must be " + std::string(what);
}

std::vector<PresetFile> read_folder(const fs::path& dir) {
  std::vector<PresetFile> out;
  std::error_code ec;
  // The error_code forms report instead of throwing: a missing folder gives an empty list, and an
  // error midway ends the loop with what was read so far.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    // Exactly ".json": "notes.JSON", ".json" and leftover "x.json.tmp" are not presets.
    if (p.extension() != ".json") continue;
    if (auto preset = read_user_preset(p)) out.push_back({p, std::move(*preset)});
  }
  return out;
}

}  // namespace

std::string preset_name_key(std::string_view name) { return to_lower_unicode(trim_unicode(name)); }

// Works per character, not per byte, so a multi-byte letter is kept whole. "A/B" gives "A_B", and
// so does "A:B": different texts can share a stem, which save_user_preset has to check for.
std::string preset_file_stem(std::string_view text) {
  std::string stem = map_characters(text, [](long code, std::string_view bytes) -> std::string {
    if (code >= 0 && code < 0x80) return keeps_in_stem(static_cast<char>(code)) ? std::string(bytes) : "_";
    if (code >= 0x80 && is_unicode_alphanumeric(static_cast<char32_t>(code))) return std::string(bytes);
    return "_";
  });
  return stem.empty() ? "preset" : stem;
}

fs::path presets_root() { return settings_dir() / "presets"; }

fs::path user_presets_dir(std::string_view device_id) {
  migrate_legacy_presets();
  return presets_root() / folder_stem(device_id);
}

fs::path user_preset_path(std::string_view device_id, std::string_view name) {
  return user_presets_dir(device_id) / (preset_file_stem(name) + ".json");
}

std::vector<PresetFile> list_user_preset_files(std::optional<std::string_view> device_id) {
  // Migrating once here and then building paths from presets_root() avoids the second run that
  // user_presets_dir would cause.
  migrate_legacy_presets();
  std::vector<PresetFile> out;
  if (device_id) {
    out = read_folder(presets_root() / folder_stem(*device_id));
  } else {
    std::error_code ec;
    for (fs::directory_iterator it(presets_root(), ec), end; !ec && it != end; it.increment(ec)) {
      auto part = read_folder(it->path());
      std::move(part.begin(), part.end(), std::back_inserter(out));
    }
  }
  std::vector<std::pair<std::string, std::size_t>> keys;  // lower-cased names, computed once
  for (std::size_t i = 0; i < out.size(); ++i) keys.emplace_back(to_lower_unicode(out[i].preset.name), i);
  // Sorts indexes, not presets, so keys[a] and out[a] stay paired while comparing. Presets equal
  // in type and name keep the order they were read in.
  std::vector<std::size_t> order(out.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (out[a].preset.type != out[b].preset.type) return out[a].preset.type < out[b].preset.type;
    return keys[a].first < keys[b].first;
  });
  std::vector<PresetFile> sorted;
  sorted.reserve(out.size());
  for (std::size_t i : order) sorted.push_back(std::move(out[i]));
  return sorted;
}

std::vector<UserPreset> list_user_presets(std::optional<std::string_view> device_id) {
  std::vector<UserPreset> out;
  for (auto& f : list_user_preset_files(device_id)) out.push_back(std::move(f.preset));
  return out;
}

std::optional<PresetFile> find_user_preset_file(std::string_view device_id, std::string_view name) {
  std::string key = preset_name_key(name);
  for (auto& f : list_user_preset_files(device_id))
    if (to_lower_unicode(f.preset.name) == key) return std::move(f);
  return std::nullopt;
}

std::optional<UserPreset> find_user_preset(std::string_view device_id, std::string_view name) {
  if (auto f = find_user_preset_file(device_id, name)) return std::move(f->preset);
  return std::nullopt;
}

PresetSaveResult save_user_preset(const UserPreset& preset) {
  if (trim_unicode(preset.name).empty()) return {{}, "the preset needs a name"};
  fs::path dir = user_presets_dir(preset.type);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return {{}, "could not create " + dir.string() + ": " + ec.message()};

  // Looked up before the write: afterwards the new file matches the same name and could be found
  // instead of the older one.
  auto older = find_user_preset_file(preset.type, preset.name);
  fs::path path = dir / (preset_file_stem(preset.name) + ".json");
  // Different names can share a file name ("A/B", "A:B"): never replace another preset's file,
  // and keep a file that is no preset at all aside rather than write over it.
  if (fs::exists(fs::symlink_status(path, ec))) {
    // A file whose text can't be read gets an empty result, so it is moved aside like one holding
    // no preset. A dangling link comes here too, as symlink_status does not follow links.
    auto text = read_file_text(path);
    auto there = text ? parse_user_preset(*text) : PresetReadResult{};
    if (there.preset) {
      // Saving "A:B" where "A/B" exists targets the same A_B.json, compares "a/b" with "a:b" and
      // refuses.
      if (to_lower_unicode(there.preset->name) != preset_name_key(preset.name))
        return {{}, "'" + echoed_text(preset.name) + "' would replace the preset '" + echoed_text(there.preset->name) +
                        "' (same file name); choose another name"};
    } else if (!keep_aside(path)) {
      return {{}, "could not write " + echoed_text(path.string()) + ": it holds no preset and could not be moved aside"};
    }
  }

  if (auto err = write_file_atomically(path, write_user_preset_json(preset)))
    return {{}, "could not write " + echoed_text(err->path.string()) + ": " + err->reason};
  // Only now that the new file is in place does an older file of the same preset go (one whose
  // name differs in letter case has another file name).
  if (older && older->path != path) fs::remove(older->path, ec);
  return {path, {}};
}

std::optional<UserPreset> read_user_preset(const fs::path& path) {
  auto text = read_file_text(path);
  if (!text) return std::nullopt;
  return parse_user_preset(*text).preset;
}

// Stops at the first fault and returns its text without a partly filled preset. Unknown keys are
// ignored, as only the named fields are looked up.
PresetReadResult parse_user_preset(std::string_view text) {
  auto r = read_json_strict(text);
  if (!r.ok()) return {std::nullopt, json_fault_text(text, r)};
  const Json& j = r.value;
  if (!j.is_object()) return {std::nullopt, "a preset is a JSON object"};
  UserPreset p;
  struct TextField { const char* key; std::string* out; bool required; };
  const TextField texts[] = {{"name", &p.name, true}, {"type", &p.type, true},
                             {"category", &p.category, false}, {"about", &p.about, false}};
  for (auto [key, out, required] : texts) {
    auto it = j.find(key);
    if (it == j.end()) {
      if (required) return {std::nullopt, "missing '" + std::string(key) + "'"};
      continue;
    }
    if (!it->is_string()) return {std::nullopt, field_error(key, "a text")};
    *out = it->get<std::string>();
  }
  if (auto it = j.find("tags"); it != j.end()) {
    if (!it->is_array()) return {std::nullopt, field_error("tags", "a list of texts")};
    for (const auto& t : *it) {
      if (!t.is_string()) return {std::nullopt, field_error("tags", "a list of texts")};
      p.tags.push_back(t.get<std::string>());
    }
  }
  auto params = j.find("params");
  if (params == j.end()) return {std::nullopt, "missing 'params'"};
  if (!params->is_object()) return {std::nullopt, field_error("params", "an object of numbers")};
  for (auto it = params->begin(); it != params->end(); ++it) {
    if (!it->is_number()) return {std::nullopt, field_error("params", "an object of numbers")};
    // Integers pass the number test too, so 3 is stored as 3.0.
    p.params.emplace(it.key(), it->get<double>());
  }
  // A missing key and an explicit null both leave the state unset, while an empty string counts as
  // a set state.
  if (auto it = j.find("state"); it != j.end() && !it->is_null()) {
    if (!it->is_string()) return {std::nullopt, field_error("state", "a text or null")};
    p.state = it->get<std::string>();
  }
  return {std::move(p), {}};
}

// OrderedJson keeps insertion order, so the assignments fix the order of fields in the file. Empty
// optional fields are written as well, and an unset state becomes null, which parse_user_preset
// reads back as unset.
std::string write_user_preset_json(const UserPreset& preset) {
  OrderedJson params = OrderedJson::object();
  for (const auto& [name, value] : preset.params) params[name] = value;  // ascending byte order
  OrderedJson j;
  j["name"] = preset.name;
  j["type"] = preset.type;
  j["category"] = preset.category;
  j["about"] = preset.about;
  j["tags"] = preset.tags;
  j["params"] = std::move(params);
  j["state"] = preset.state ? OrderedJson(*preset.state) : OrderedJson(nullptr);
  return write_json_pretty(j);
}

namespace {
// The function-local static is built on first use, so it exists even when moves are installed
// during static initialization.
std::vector<PresetMigration>& preset_migrations() {
  static std::vector<PresetMigration> moves;
  return moves;
}
}  // namespace

// Replaces the earlier list instead of adding to it, and takes no lock while doing so.
void set_preset_migrations(std::span<const PresetMigration> moves) {
  preset_migrations().assign(moves.begin(), moves.end());
}

void migrate_legacy_presets() {
  // Must come from presets_root(): user_presets_dir calls this function and would recurse without
  // end. The moves run in installed order, and again on each listing or save, so a move has to
  // cope with its work being done already.
  const fs::path root = presets_root();
  for (PresetMigration move : preset_migrations()) move(root);
}

}  // namespace hm
