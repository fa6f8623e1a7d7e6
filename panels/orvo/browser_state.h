#pragma once
// What Orvo's preset browser keeps between frames: the list model's fields and the browser's
// own. The editor's panel state holds one; only the browser's code reads and writes it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hm {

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
  std::string text() const {
    switch (kind) {
      case FilterKind::All: return "All";
      case FilterKind::Fav: return "Fav";
      case FilterKind::Recent: return "Recent";
      case FilterKind::User: return "User";
      case FilterKind::Factory: break;
    }
    return "Factory(" + std::to_string(category) + ")";
  }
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

}  // namespace hm
