#pragma once
// The kit browser: installed kits and downloadable packs in two tabs, narrowed by a category
// column and a search box, a details strip with one action, and a block that saves the playing
// kit under a new name. It reads the kit list document of `druvon_kits` and changes the device
// only through kit commands.
#include <imgui.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/util/json_strict.h"
#include "panels/druvon/druvon_panel_state.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {

// The category column's labels, "All kits" first and "Yours" last.
inline constexpr std::string_view kKitCategoryLabels[] = {"All kits", "Acoustic", "Electronic", "Percussion",
                                                          "Lo-fi",    "Hybrid",   "Yours"};
inline constexpr std::size_t kKitCategories = std::size(kKitCategoryLabels);

// [any-thread] Whether a row of the kit list passes the category (an index of the column) and
// every lower-cased word of the search, anywhere in its name, category, tags and about.
bool kit_list_filter(const Json& row, std::size_t category, std::string_view search);

// [any-thread] A row's second line: its tags joined with " · ", then "  —  " and its about when it
// has tags, else the about alone.
std::string kit_row_second_line(const Json& row);
// [any-thread] A row's size line: "12 pads  ·  " when it counts pads, then whole megabytes of the
// tab's size ("download_mb" on the download tab, else "disk_mb").
std::string kit_row_size_line(const Json& row, bool download_tab);
// [any-thread] The details strip's credits line from "credit" and "license".
std::string kit_credits_line(const Json& row);

// How far a pack's install has got, from the list's "installing" entry for its id.
struct KitInstall {
  bool running = false;  // downloading, verifying or unpacking
  float share = 0.0f;    // of the download, 0..1
  std::optional<std::string> error;  // a failed install's error text
};
// [any-thread] The first "installing" entry of the document with this id; none when there is none.
std::optional<KitInstall> kit_install(const std::optional<Json>& kit_list, std::string_view id);
// [any-thread] Whether some install listed in the document still runs.
bool any_kit_install_running(const std::optional<Json>& kit_list);

// [gui-thread] One frame of the browser in `rect`. `loaded_id` is the id of the loaded kit, empty
// when none; "Close" works while a kit is loaded or `can_close_empty` says the panel has
// something else to show.
void draw_kit_browser(PanelCtx& ctx, ImDrawList* dl, DruvonPanelState& st, const Rect& rect, std::string_view track,
                      std::string_view loaded_id, bool can_close_empty = false);

// [gui-thread] Applies a finished kit save's answer to the state as it is now: the state moves to
// the saved kit and drops the samples the save took in, unless another kit was loaded meanwhile.
void apply_kit_save(PanelCtx& ctx, DruvonPanelState& st, const Json& answer);

// What the search box did this frame.
struct SearchFieldResult {
  bool changed = false;  // typed or cleared
  bool focused = false;
};
// [gui-thread] A one-line search box: icon, text, a hint while empty, a focus ring and a clear
// button while it holds text.
SearchFieldResult search_field(ImDrawList* dl, const Rect& r, ImGuiID id, std::string& text, const char* hint);

}  // namespace hm
