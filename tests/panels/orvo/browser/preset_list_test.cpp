// The PRESETS list model: entries from factory and user presets, the filters, the query, tag
// counts and the refilter's key.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "panels/orvo/browser/preset_list.h"

namespace hm {
namespace {

// Builds a list from four factory and two user presets, then checks what the filters, the query
// and the tag counts make of it. Most checks go through shown(), which sets the filter and the
// query, refilters, and turns the indices in filtered into names, with a star on user entries.
// Each call replaces both filter and query, while favourites, recents and the selection stay in
// state from one call to the next. One user preset repeats the factory name Dark Pad, so lookups
// by name meet a duplicate.
struct Fixture {
  std::vector<FactoryPreset> factory = {
      {"Dark Pad", "pad", "slow and deep", {"dark", "wide"}, {{"osc1_table", 161.0}}},
      {"Warm Pad", "pad", "soft", {"warm", "wide"}, {}},
      {"Dark Bass", "bass", "gritty", {"dark"}, {}},
      {"Pad Pluck", "pluck", "a dark little thing", {}, {}},
  };
  std::vector<UserPreset> user = {
      {"Mine", "orvo", "", "", {"dark"}, {{"osc1_table", -3.0}}, std::nullopt},
      {"Dark Pad", "orvo", "pad", "my take", {}, {}, std::nullopt},
  };
  OrvoBrowserState state;
  Fixture() { orvo_build_preset_list(state, factory, user); }

  std::vector<std::string> shown(BrowserFilter filter, std::string query = {}) {
    state.list.filter = filter;
    state.list.query = std::move(query);
    orvo_refilter_presets(state.list);
    std::vector<std::string> out;
    for (std::size_t i : state.list.filtered)
      out.push_back(state.list.entries[i].name + (state.list.entries[i].is_user ? "*" : ""));
    return out;
  }
};

using Names = std::vector<std::string>;

TEST(OrvoPresetList, BuildsEntriesWithSearchTextsAndTables) {
  Fixture f;
  const auto& e = f.state.list.entries;
  ASSERT_EQ(e.size(), 6u);
  EXPECT_TRUE(f.state.built);
  // Name, category, tags and description are joined in this order in lower case; the query looks
  // for its words in this text.
  EXPECT_EQ(e[0].search_text, "dark pad pad dark wide slow and deep");
  EXPECT_EQ(e[0].tags, "dark wide");
  EXPECT_EQ(e[0].osc1_table, 161u);
  EXPECT_EQ(e[1].osc1_table, 0u);
  EXPECT_EQ(e[4].category, "user");
  // The empty category and notes still leave their separators, hence the double spaces. The
  // closing word lets the query "user" find these entries.
  EXPECT_EQ(e[4].search_text, "mine  dark  user");
  EXPECT_EQ(e[4].osc1_table, 0u);
  EXPECT_TRUE(e[4].is_user);

  // Casting NaN, -3 or 1e12 straight to an unsigned 32-bit integer is undefined in C++, so the
  // build has to pin them: the first two become 0, the last 4294967295.
  UserPreset odd{"Odd", "orvo", "", "", {}, {{"osc1_table", std::nan("")}}, std::nullopt};
  UserPreset huge{"Huge", "orvo", "", "", {}, {{"osc1_table", 1e12}}, std::nullopt};
  // A second build replaces the old entries, so Odd sits at index 0 and not behind the first six.
  orvo_build_preset_list(f.state, {}, std::vector<UserPreset>{odd, huge});
  EXPECT_EQ(f.state.list.entries[0].osc1_table, 0u);
  EXPECT_EQ(f.state.list.entries[1].osc1_table, std::numeric_limits<std::uint32_t>::max());
}

TEST(OrvoPresetList, QueryNeedsEveryWordInAnyCase) {
  Fixture f;
  // The words may match in different fields: Pad Pluck has "pad" in its name and "dark" in its
  // description, while Warm Pad lacks "dark".
  EXPECT_EQ(f.shown({}, "dark pad"), (Names{"Dark Pad", "Pad Pluck", "Dark Pad*"}));
  EXPECT_EQ(f.shown({}, "  PAD\t"), f.shown({}, "pad"));
  EXPECT_EQ(f.shown({}, "user"), (Names{"Mine*", "Dark Pad*"}));
  EXPECT_EQ(f.shown({}, "nothing"), Names{});
}

TEST(OrvoPresetList, FiltersByLibraryRow) {
  Fixture f;
  // Both lists hold names and not indices, so one name can match two entries and "Gone" matches
  // none.
  f.state.list.favourites = {"Dark Pad", "Gone"};
  f.state.list.recents = {"Pad Pluck", "Gone", "Dark Pad"};
  EXPECT_EQ(f.shown({FilterKind::Fav}), (Names{"Dark Pad", "Dark Pad*"}));
  EXPECT_EQ(f.shown({FilterKind::User}), (Names{"Mine*", "Dark Pad*"}));
  EXPECT_EQ(f.shown(BrowserFilter::factory(5)), (Names{"Dark Pad", "Warm Pad"}));  // pad: user presets stay out
  EXPECT_EQ(f.shown({FilterKind::Recent}), (Names{"Pad Pluck", "Dark Pad"}));      // first entry of a name
  EXPECT_EQ(f.shown({FilterKind::Recent}, "deep"), (Names{"Dark Pad"}));

  const PresetList& l = f.state.list;
  // The counts ignore the query: "deep" is still set and left one row, yet All gives 6. Recent
  // counts its three stored names although two have an entry.
  EXPECT_EQ(orvo_browser_filter_count(l, {FilterKind::All}), 6u);
  EXPECT_EQ(orvo_browser_filter_count(l, {FilterKind::Fav}), 2u);  // "Gone" counts too
  EXPECT_EQ(orvo_browser_filter_count(l, {FilterKind::Recent}), 3u);
  EXPECT_EQ(orvo_browser_filter_count(l, {FilterKind::User}), 2u);
  EXPECT_EQ(orvo_browser_filter_count(l, BrowserFilter::factory(5)), 2u);
  EXPECT_EQ(orvo_browser_filter_count(l, BrowserFilter::factory(0)), 1u);
  EXPECT_EQ(BrowserFilter::factory(3).text(), "Factory(3)");
  EXPECT_EQ(BrowserFilter{FilterKind::Fav}.text(), "Fav");
  EXPECT_EQ(orvo_category_label("dnb"), "Dnb");
}

TEST(OrvoPresetList, CountsTagsAndLeavesOutTheQueryWords) {
  Fixture f;
  f.shown({});
  using Counts = std::vector<std::pair<std::string, std::size_t>>;
  EXPECT_EQ(f.state.list.tag_counts, (Counts{{"dark", 3}, {"wide", 2}, {"warm", 1}}));
  f.shown({}, "DARK");
  // Five entries match "dark". Their tags are dark three times and wide once, and dark drops out
  // as a query word.
  EXPECT_EQ(f.state.list.tag_counts, (Counts{{"wide", 1}}));

  OrvoBrowserState many;
  // Fifteen tags with equal counts: ties sort by character code, so W comes before a, and the cut
  // at fourteen drops n.
  static const std::vector<std::string> tags = {"d", "c", "W", "b", "a", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n"};
  FactoryPreset one{"One", "pad", "", {}, {}};
  for (const std::string& t : tags) one.tags.push_back(t);
  orvo_build_preset_list(many, std::vector<FactoryPreset>{one}, {});
  orvo_refilter_presets(many.list);
  ASSERT_EQ(many.list.tag_counts.size(), 14u);
  EXPECT_EQ(many.list.tag_counts.front().first, "W");
  EXPECT_EQ(many.list.tag_counts.back().first, "m");
}

TEST(OrvoPresetList, RefiltersOnlyWhenItsKeyChanges) {
  Fixture f;
  f.shown({});
  // The selection is a position in filtered, not an index into entries; 5 is the last of six.
  f.state.list.selected = 5;
  f.state.list.entries[0].search_text = "changed";  // not part of the key: no refilter
  f.state.list.query = "";
  orvo_refilter_presets(f.state.list);
  EXPECT_EQ(f.state.list.filtered.size(), 6u);
  EXPECT_EQ(f.state.list.selected, 5u);
  f.shown({}, "dark");  // four left: position 5 is gone
  // Entry 0 now reads "changed", so the query misses it and leaves Dark Bass, Pad Pluck, Mine and
  // the user's Dark Pad.
  EXPECT_EQ(f.state.list.filtered.size(), 4u);
  EXPECT_FALSE(f.state.list.selected);
  f.state.list.selected = 0;
  f.shown({}, "dark gritty");
  EXPECT_EQ(f.state.list.selected, 0u);  // the same position stays while it exists
}

}  // namespace
}  // namespace hm
