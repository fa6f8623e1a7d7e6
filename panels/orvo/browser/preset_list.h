#pragma once
// The model behind Orvo's PRESETS view: factory and user presets in one list, narrowed by a
// library filter, a search query and tags, with the counts the sidebar shows. The browser's
// fields between frames live here; the view only draws them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/dsp/orvo/presets/factory_presets.h"
#include "engine/presets/user_presets.h"

namespace hm {

inline constexpr std::array<std::string_view, 23> kOrvoPresetCategories = {
    "bass", "lead", "supersaw", "pluck", "keys",    "pad",     "strings", "brass", "bell", "arp",  "fx",       "drums",
    "vocal", "texture", "huge", "funk", "house", "electro", "dubstep", "dnb", "drone", "edm", "synthwave"};

struct PresetEntry {
  std::string name;
  std::string description;  // factory: the description; user: its "about"
  std::string category;     // user: its own, or "user" when it has none
  std::string tags;         // joined with one space
  std::string search_text;  // lower case
  std::uint32_t osc1_table = 0;
  bool is_user = false;
};

enum class FilterKind : std::uint8_t { All, Fav, Recent, User, Factory };

struct BrowserFilter {
  FilterKind kind = FilterKind::All;
  std::size_t category = 0;  // with Factory only, 0..22

  static BrowserFilter factory(std::size_t i) { return {FilterKind::Factory, i}; }
  bool operator==(const BrowserFilter& o) const {
    return kind == o.kind && (kind != FilterKind::Factory || category == o.category);
  }
  // "All", "Fav", ..., "Factory(3)": the filter's part of widget ids.
  std::string text() const;
};

struct PresetListKey {
  BrowserFilter filter;
  std::string query;
  std::size_t favourites = 0;
  std::size_t entries_and_recents = 0;  // entries x 1000 + recents
  bool operator==(const PresetListKey&) const = default;
};

struct PresetList {
  std::optional<std::size_t> selected;  // into `filtered`
  BrowserFilter filter;
  std::optional<PresetListKey> cache_key;  // none: refilter on the next frame
  std::vector<PresetEntry> entries;        // factory presets, then the user's
  std::string query;
  std::vector<std::size_t> filtered;  // into `entries`, in display order
  std::vector<std::pair<std::string, std::size_t>> tag_counts;
  std::vector<std::string> favourites;
  std::vector<std::string> recents;  // newest first
};

struct PendingAudition {
  std::string name;
  double time = 0.0;  // frame time it was queued at
};

// Everything the browser keeps between frames besides the main page's own fields.
struct OrvoBrowserState {
  PresetList list;
  float scroll = 0.0f;
  bool built = false;
  bool focus_search = false;
  bool audition_off = false;
  bool preview_playing = false;
  bool preview_in_flight = false;
  std::optional<PendingAudition> pending_audition;
  std::string save_name;
  bool favourites_requested = false;
  bool recents_loaded = false;
  std::optional<std::string> last_seen_preset;  // none until the first frame
};

// [gui-thread] entries from the given factory presets and user presets; built set, key cleared.
void orvo_build_preset_list(OrvoBrowserState& state, std::span<const FactoryPreset> factory,
                            std::span<const UserPreset> user);
// [gui-thread] the same from the factory list and the store's Orvo presets.
void orvo_build_preset_list(OrvoBrowserState& state);

// [any-thread] the query split at Unicode white space, each word lower-cased.
std::vector<std::string> orvo_query_words(std::string_view query);

// [gui-thread] filter and query test of entry `index`.
bool orvo_preset_matches(const PresetList& list, std::span<const std::string> words, std::size_t index);

// [gui-thread] recomputes `filtered` and the tag counts when the key changed.
void orvo_refilter_presets(PresetList& list);

// [gui-thread] the count a sidebar row shows (the query plays no part).
std::size_t orvo_browser_filter_count(const PresetList& list, const BrowserFilter& filter);

// [any-thread] a sidebar label: the category with its first ASCII letter upper-cased.
std::string orvo_category_label(std::string_view category);

}  // namespace hm
