/*
 * Turns factory and user presets into one flat entry list, then narrows it to `filtered`, a list
 * of indices into those entries, with tag counts taken from the result. A build clears the cache
 * key and leaves `filtered` as it was, so a refilter has to come before the indices are read
 * again. Both sides of a search are lower-cased by the same function, which is what lets a plain
 * substring test ignore case.
 */
#include "panels/orvo/browser/preset_list.h"

#include <algorithm>

#include "engine/util/numerics.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace {

template <class Range>
std::string joined(const Range& parts, std::string_view sep) {
  std::string out;
  // A flag and not a test for empty `out`, so an empty first part still gets its separator: {"",
  // "a"} gives " a".
  bool first = true;
  for (const auto& p : parts) {
    if (!first) out += sep;
    out += p;
    first = false;
  }
  return out;
}

bool contains(std::span<const std::string> list, std::string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// Each word must occur somewhere, in any order and also inside a longer word: "ass" finds "bass".
// No words match every entry.
bool query_matches(std::span<const std::string> words, const PresetEntry& e) {
  return std::all_of(words.begin(), words.end(),
                     [&](const std::string& w) { return e.search_text.find(w) != std::string::npos; });
}

// Favourites, entries and recents enter by count, not by content: 200 entries and 12 recents give
// 200012. A change that keeps the counts needs `cache_key` reset to take effect.
PresetListKey key_of(const PresetList& list) {
  return {list.filter, list.query, list.favourites.size(), list.entries.size() * 1000 + list.recents.size()};
}

}  // namespace

std::vector<std::string> orvo_query_words(std::string_view query) {
  std::vector<std::string> out;
  for (std::string_view w : unicode_words(query)) out.push_back(to_lower_unicode(w));
  return out;
}

void orvo_build_preset_list(OrvoBrowserState& state, std::span<const FactoryPreset> factory,
                            std::span<const UserPreset> user) {
  std::vector<PresetEntry>& entries = state.list.entries;
  entries.clear();
  entries.reserve(factory.size() + user.size());
  for (const FactoryPreset& f : factory) {
    PresetEntry e;
    e.name = f.name;
    e.description = f.description;
    e.category = f.category;
    e.tags = joined(f.tags, " ");
    e.search_text = to_lower_unicode(joined(std::array<std::string_view, 4>{f.name, f.category, e.tags, f.description}, " "));
    // A preset that does not set this parameter keeps table 0.
    if (const auto it = f.params.find("osc1_table"); it != f.params.end())
      e.osc1_table = saturating_cast<std::uint32_t>(it->second);
    entries.push_back(std::move(e));
  }
  for (const UserPreset& p : user) {
    PresetEntry e;
    e.name = p.name;
    e.description = p.about;
    e.category = p.category.empty() ? "user" : p.category;
    e.tags = joined(p.tags, " ");
    // The extra word lets the query "user" find a user preset that has a category of its own.
    e.search_text =
        to_lower_unicode(joined(std::array<std::string_view, 4>{p.name, p.category, e.tags, p.about}, " ") + " user");
    if (const auto it = p.params.find("osc1_table"); it != p.params.end())
      e.osc1_table = saturating_cast<std::uint32_t>(it->second);
    e.is_user = true;
    entries.push_back(std::move(e));
  }
  state.built = true;
  // A rebuild can end with the same counts and so an equal key; without the reset the old indices
  // would stay in use over new entries.
  state.list.cache_key.reset();
}

void orvo_build_preset_list(OrvoBrowserState& state) {
  const std::vector<UserPreset> user = list_user_presets("orvo");
  // The entries copy their strings, so the local `user` list may end with this call.
  orvo_build_preset_list(state, factory_presets(), user);
}

// `index` is not checked and must lie within `entries`. Recent passes here like All, because the
// refilter walks the recents itself.
bool orvo_preset_matches(const PresetList& list, std::span<const std::string> words, std::size_t index) {
  const PresetEntry& e = list.entries[index];
  bool in_filter = true;
  switch (list.filter.kind) {
    case FilterKind::All:
    case FilterKind::Recent: break;
    case FilterKind::Fav: in_filter = contains(list.favourites, e.name); break;
    case FilterKind::User: in_filter = e.is_user; break;
    case FilterKind::Factory:
      // The range test comes before the lookup, so an unknown category matches nothing. A user
      // preset in "bass" stays out of the factory bass row.
      in_filter = !e.is_user && list.filter.category < kOrvoPresetCategories.size() &&
                  e.category == kOrvoPresetCategories[list.filter.category];
      break;
  }
  return in_filter && query_matches(words, e);
}

void orvo_refilter_presets(PresetList& list) {
  PresetListKey key = key_of(list);
  if (list.cache_key == key) return;
  const std::vector<std::string> words = orvo_query_words(list.query);

  list.filtered.clear();
  if (list.filter.kind == FilterKind::Recent) {
    // Walking the recents keeps their order, newest first: recents {B, X, A} over entries {A, B}
    // give {1, 0}. A name without an entry is passed over.
    for (const std::string& name : list.recents) {
      const auto it = std::find_if(list.entries.begin(), list.entries.end(),
                                   [&](const PresetEntry& e) { return e.name == name; });
      if (it != list.entries.end() && query_matches(words, *it))
        list.filtered.push_back(static_cast<std::size_t>(it - list.entries.begin()));
    }
  } else {
    for (std::size_t i = 0; i < list.entries.size(); ++i)
      if (orvo_preset_matches(list, words, i)) list.filtered.push_back(i);
  }

  std::vector<std::pair<std::string, std::size_t>> counts;
  for (std::size_t i : list.filtered)
    for (std::string_view tag : unicode_words(list.entries[i].tags)) {
      const auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == tag; });
      if (it != counts.end())
        ++it->second;
      else
        counts.emplace_back(std::string(tag), 1);
    }
  // A tag that is already a whole query word would narrow nothing further. The query "war" still
  // leaves "warm" in the list.
  std::erase_if(counts, [&](const auto& c) { return contains(words, to_lower_unicode(c.first)); });
  // Most frequent first, ties by name: pad 3, warm 5, dark 3 become warm, dark, pad. The cut to 14
  // must follow the sort, or common tags could be lost.
  std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  if (counts.size() > 14) counts.resize(14);
  list.tag_counts = std::move(counts);

  // The selection is a position, not a preset: with 5 results, position 4 stays and position 5 is
  // dropped.
  if (list.selected && *list.selected >= list.filtered.size()) list.selected.reset();
  list.cache_key = std::move(key);
}

std::size_t orvo_browser_filter_count(const PresetList& list, const BrowserFilter& filter) {
  switch (filter.kind) {
    case FilterKind::All: return list.entries.size();
    case FilterKind::Fav: return list.favourites.size();
    case FilterKind::Recent: return list.recents.size();
    case FilterKind::User:
      return static_cast<std::size_t>(
          std::count_if(list.entries.begin(), list.entries.end(), [](const PresetEntry& e) { return e.is_user; }));
    case FilterKind::Factory: break;
  }
  // Only Factory gets this far.
  if (filter.category >= kOrvoPresetCategories.size()) return 0;
  const std::string_view cat = kOrvoPresetCategories[filter.category];
  return static_cast<std::size_t>(std::count_if(list.entries.begin(), list.entries.end(),
                                                [&](const PresetEntry& e) { return !e.is_user && e.category == cat; }));
}

std::string orvo_category_label(std::string_view category) {
  std::string out(category);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

}  // namespace hm
