/*
 * Holds an ordered list of favourite sound ids and a list of folder names in memory and mirrors
 * both to one JSON file. A command enters through run, which reads the file on first use, brings
 * the id to its canonical spelling, edits the list and saves it. load and save expect their caller
 * to hold mutex_, while load_once and favourites take it themselves and are called before run
 * locks.
 */
#include "engine/sounds/sound_store.h"

#include <algorithm>
#include <system_error>

#include "engine/dsp/calmyr/calmyr_presets.h"
#include "engine/dsp/orvo/preset_names.h"
#include "engine/presets/settings.h"
#include "engine/util/atomic_file.h"
#include "engine/util/json_write.h"

namespace hm {
namespace fs = std::filesystem;
namespace {

// Collects the strings of one array member. A missing key or a value that is no array gives an
// empty list, and entries that are not strings are dropped.
std::vector<std::string> texts_of(const Json& doc, const char* key) {
  std::vector<std::string> out;
  auto it = doc.find(key);
  if (it == doc.end() || !it->is_array()) return out;
  for (const auto& e : *it)
    if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}

}  // namespace

// Folds the galdren spelling into the calmyr one, so "preset:galdren:X" and "preset:calmyr:X" end
// as the same text. Ids pass through here both when loaded and when given in a command; without
// that, comparing them as plain text would miss a favourite stored under the other spelling.
std::string canonical_sound_id(std::string_view id) {
  constexpr std::string_view kGaldren = "preset:galdren:", kCalmyr = "preset:calmyr:",
                             kOrvo = "preset:orvo:";
  if (id == "inst:galdren") return "inst:calmyr";
  if (id.starts_with(kGaldren)) return std::string(kCalmyr) + canonical_preset_name(id.substr(kGaldren.size()));
  if (id.starts_with(kCalmyr)) return std::string(kCalmyr) + canonical_preset_name(id.substr(kCalmyr.size()));
  if (id.starts_with(kOrvo)) return std::string(kOrvo) + orvo_canonical_preset_name(id.substr(kOrvo.size()));
  return std::string(id);
}

void SoundStore::load_once() {
  std::lock_guard lock(mutex_);
  // path_ doubles as the mark that loading has been tried, so it is checked and set under the
  // lock.
  if (path_) return;
  load(fixed_path_ ? *fixed_path_ : settings_dir() / "sounds.json");
}

void SoundStore::load(const fs::path& file) {
  path_ = file;  // read at most once per process, whatever the outcome
  std::error_code ec;
  // A file that does not exist is no fault: the lists stay empty and the first save creates it.
  // The link itself is tested, so a dangling link counts as existing and goes on to the failed
  // read below.
  if (!fs::exists(fs::symlink_status(file, ec))) return;
  auto text = read_file_text(file);
  auto doc = text ? read_json_strict(*text) : JsonReadResult{{}, "unreadable", {}};
  if (!doc.ok() || !doc.value.is_object()) {
    // The file holds something that could not be understood. The flag makes the next save move it
    // aside before a new file takes its name.
    keep_old_file_ = true;
    return;
  }
  favourites_.clear();
  for (auto& id : texts_of(doc.value, "favorites")) favourites_.push_back(canonical_sound_id(id));
  folders_ = texts_of(doc.value, "folders");
}

void SoundStore::save() {
  std::error_code ec;
  fs::create_directories(path_->parent_path(), ec);
  if (keep_old_file_) {
    // The user's file is kept beside the new one, never silently overwritten.
    if (fs::exists(fs::symlink_status(*path_, ec)) && !keep_aside(*path_)) return;
    // Cleared only once the old file is out of the way. When keep_aside fails, save returns
    // without writing and the flag stays set, so the next save tries again.
    keep_old_file_ = false;
  }
  Json doc = {{"favorites", favourites_}, {"folders", folders_}};
  write_file_atomically(*path_, write_json_pretty(doc));  // a failed write keeps the store in memory
}

std::vector<std::string> SoundStore::favourites() {
  load_once();
  std::lock_guard lock(mutex_);
  return favourites_;
}

CommandResult SoundStore::run(std::string_view name, const Json& args) {
  if (name != "sound_list" && name != "sound_favorite") return CommandResult::not_handled();
  load_once();
  if (name == "sound_list") {
    Json items = Json::array();
    // favourites() returns a copy made under the lock, so the answer is built without holding it.
    for (const auto& id : favourites()) items.push_back(Json{{"id", id}});
    return CommandResult::value(Json{{"items", std::move(items)}});
  }
  auto id_arg = args.is_object() ? args.find("id") : args.end();
  if (!args.is_object() || id_arg == args.end() || !id_arg->is_string())
    return CommandResult::error("missing 'id'");
  std::string id = canonical_sound_id(id_arg->get<std::string>());
  auto on_arg = args.find("on");
  // A missing or non-boolean "on" counts as true; only an explicit false removes the favourite.
  bool on = on_arg == args.end() || !on_arg->is_boolean() || on_arg->get<bool>();
  {
    std::lock_guard lock(mutex_);
    // Erasing first keeps the id from appearing twice and moves a favourite that is set again to
    // the end: with a, b stored, setting a gives b, a.
    std::erase(favourites_, id);
    if (on) favourites_.push_back(id);
    if (path_) save();
  }
  return CommandResult::value(Json{{"favorite", on}, {"id", id}});
}

CommandResult run_sound_command(std::string_view name, const Json& args) {
  // Never destroyed: a background command may still be using it while the process exits.
  static SoundStore* store = new SoundStore;
  return store->run(name, args);
}

}  // namespace hm
