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
#include "panels/orvo/browser_state.h"
#include "panels/orvo/modview/source_texts.h"

namespace hm {

inline constexpr std::array<std::string_view, 23> kOrvoPresetCategories = {
    "bass", "lead", "supersaw", "pluck", "keys",    "pad",     "strings", "brass", "bell", "arp",  "fx",       "drums",
    "vocal", "texture", "huge", "funk", "house", "electro", "dubstep", "dnb", "drone", "edm", "synthwave"};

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
