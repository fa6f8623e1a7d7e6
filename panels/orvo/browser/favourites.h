#pragma once
// The browser's two name lists: favourites, kept in the process-wide sound store under
// "preset:orvo:<name>", and the presets loaded lately, kept in "orvo-recent.json" of the settings
// folder.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/util/json_strict.h"
#include "panels/orvo/browser/preset_list.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

inline constexpr std::string_view kOrvoFavouritePrefix = "preset:orvo:";
inline constexpr std::size_t kOrvoRecentMax = 30;

// [any-thread] the Orvo preset names among the ids of a sound-store reply's "items".
std::vector<std::string> orvo_favourite_names(const Json* items);

// [gui-thread] the favourites list set locally at once, then told to the store.
void orvo_set_favourite(PanelCtx& ctx, OrvoBrowserState& state, std::string_view name, bool on);
// [gui-thread] asks the store for the favourites, once per panel.
void orvo_request_favourites(PanelCtx& ctx, OrvoBrowserState& state);
// [gui-thread] takes the favourites reply when one waits: an error is dropped, anything else
// replaces the list.
void orvo_take_favourites_reply(PanelCtx& ctx, OrvoBrowserState& state);

// [gui-thread] answers "orvo_recent_path" with the recents file's path as text.
std::optional<Json> orvo_panel_query(PanelCtx& ctx, std::string_view name, const Json& args);

// [any-thread] a JSON array of strings (white space may follow), or none.
std::optional<std::vector<std::string>> orvo_parse_recents(std::string_view text);
// [any-thread] the compact array, no white space.
std::string orvo_recents_text(const std::vector<std::string>& names);

// [gui-thread] every frame: reads the file once, then records each change of the loaded preset
// (not the one the panel opened with, never "Init") and writes the file again.
void orvo_load_recent(PanelCtx& ctx, OrvoBrowserState& state, std::string_view loaded_preset);

}  // namespace hm
