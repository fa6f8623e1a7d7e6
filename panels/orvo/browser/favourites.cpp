/*
 * Keeps the favourites and the recent presets in the list state and carries them to where they are
 * stored: favourites through sound commands, recents through a JSON file. A star click edits the
 * local favourites first and then sends the change, while the reply to the one request replaces
 * them whole. Recents are read on the first call and written again when a newly loaded preset is
 * recorded.
 */
#include "panels/orvo/browser/favourites.h"

#include <algorithm>

#include "engine/presets/settings.h"
#include "engine/util/atomic_file.h"
#include "engine/util/json_write.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace {

constexpr std::string_view kRecentFile = "orvo-recent.json";
constexpr std::string_view kFavsJob = "orvo_favs";

std::optional<std::string> recent_path(PanelCtx& ctx) {
  // Without a string answer there is no path, and the caller skips its read or write.
  const std::optional<Json> answer = orvo_panel_query(ctx, "orvo_recent_path", Json::object());
  if (answer && answer->is_string()) return answer->get<std::string>();
  return std::nullopt;
}

}  // namespace

std::vector<std::string> orvo_favourite_names(const Json* items) {
  std::vector<std::string> out;
  if (!items || !items->is_array()) return out;
  for (const Json& item : *items) {
    if (!item.is_object()) continue;
    const auto id = item.find("id");
    // A malformed item is passed over alone; the rest of the reply still counts.
    if (id == item.end() || !id->is_string()) continue;
    const std::string& text = id->get_ref<const std::string&>();
    // "preset:orvo:Glass" yields "Glass"; ids with another prefix are left out.
    if (text.starts_with(kOrvoFavouritePrefix)) out.push_back(text.substr(kOrvoFavouritePrefix.size()));
  }
  return out;
}

void orvo_set_favourite(PanelCtx& ctx, OrvoBrowserState& state, std::string_view name, bool on) {
  std::vector<std::string>& favs = state.list.favourites;
  // Erasing first prevents duplicates. The name must not view a string inside this list, since
  // erasing moves or destroys its elements.
  std::erase(favs, name);
  if (on) favs.emplace_back(name);
  state.list.cache_key.reset();
  ctx.run_command_sync("sound_favorite", Json{{"id", std::string(kOrvoFavouritePrefix) + std::string(name)}, {"on", on}});
}

void orvo_request_favourites(PanelCtx& ctx, OrvoBrowserState& state) {
  if (state.favourites_requested) return;
  // Stays up after an error reply, so calling this every frame never repeats the request.
  state.favourites_requested = true;
  ctx.run_command_async(kFavsJob, "sound_list", Json{{"favorites", true}, {"kind", "preset"}, {"limit", 2000}});
}

void orvo_take_favourites_reply(PanelCtx& ctx, OrvoBrowserState& state) {
  const std::optional<CommandResult> reply = ctx.take_job_result(kFavsJob);
  if (!reply || !reply->is_value()) return;
  const Json& v = reply->json();
  // Stays null when the reply has no "items", and the favourites then become empty.
  const Json* items = nullptr;
  if (v.is_object())
    if (const auto it = v.find("items"); it != v.end()) items = &*it;
  state.list.favourites = orvo_favourite_names(items);
  state.list.cache_key.reset();
}

std::optional<Json> orvo_panel_query(PanelCtx&, std::string_view name, const Json&) {
  if (name != "orvo_recent_path") return std::nullopt;
  const std::string raw = (settings_dir() / kRecentFile).string();
  // Characters reported with a negative code become U+FFFD, so the path can be held as JSON text.
  return Json(map_characters(raw, [](long code, std::string_view bytes) {
    return code < 0 ? std::string("\xEF\xBF\xBD") : std::string(bytes);
  }));
}

std::optional<std::vector<std::string>> orvo_parse_recents(std::string_view text) {
  const JsonReadResult r = read_json_strict(text);
  if (!r.ok() || !r.value.is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const Json& v : r.value) {
    // One wrong element rejects the whole text: ["A", 3] gives none, not a list with "A".
    if (!v.is_string()) return std::nullopt;
    out.push_back(v.get<std::string>());
  }
  return out;
}

std::string orvo_recents_text(const std::vector<std::string>& names) { return write_json(Json(names)); }

void orvo_load_recent(PanelCtx& ctx, OrvoBrowserState& state, std::string_view loaded_preset) {
  std::vector<std::string>& recents = state.list.recents;
  if (!state.recents_loaded) {
    // Set before the read, so a missing or malformed file is not tried again every frame.
    state.recents_loaded = true;
    if (const auto path = recent_path(ctx))
      if (const auto text = read_file_text(*path))
        if (auto names = orvo_parse_recents(*text)) recents = std::move(*names);
  }
  if (state.last_seen_preset == loaded_preset) return;
  const bool first_frame = !state.last_seen_preset;
  // Updated before the "Init" test, so going from "B" to "Init" and back to "B" counts as a new
  // load of "B".
  state.last_seen_preset = std::string(loaded_preset);
  if (first_frame || loaded_preset == "Init") return;
  // Moves a known name to the front: A, B, C with C loaded becomes C, A, B. Past the limit the
  // oldest drops off the end.
  std::erase(recents, loaded_preset);
  recents.insert(recents.begin(), std::string(loaded_preset));
  if (recents.size() > kOrvoRecentMax) recents.resize(kOrvoRecentMax);
  state.list.cache_key.reset();
  // Written beside the file and renamed over it, so a crash mid-write never leaves half a list.
  if (const auto path = recent_path(ctx)) write_file_atomically(*path, orvo_recents_text(recents));
}

}  // namespace hm
