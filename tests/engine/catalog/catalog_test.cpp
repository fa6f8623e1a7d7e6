/*
 * Holds the device catalog to a hand-kept table of ids, names, kinds and parameter counts, then
 * checks that the device records and the registry fit the same set of devices. The table fixes
 * order as well as content: row i of kExpected must be entry i of catalog_entries(), and
 * device_info() must return that very pointer. A new, moved or removed device therefore needs its
 * row changed here, and the position and row counts in the record test changed with it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>
#include <string_view>

#include "engine/catalog/catalog.h"
#include "engine/device/device.h"
#include "engine/registry/registry.h"

namespace hm {
namespace {

// params is the exact number of parameter rows, not a minimum, so adding or dropping a single
// parameter of a device fails until its number here is changed too.
struct Expected {
  std::string_view id;
  std::string_view name;
  bool instrument;
  std::size_t params;
};

// Every entry in lookup order: the 38-row table, then the 8 kept apart.
constexpr std::array<Expected, 46> kExpected{{
    {"eq", "EQ", false, 244},
    {"compressor", "Compressor", false, 10},
    {"gate", "Gate", false, 5},
    {"deesser", "De-esser", false, 3},
    {"saturator", "Saturator", false, 10},
    {"limiter", "Limiter", false, 3},
    {"delay", "Delay", false, 14},
    {"reverb", "Reverb", false, 14},
    {"amp", "Amp", false, 8},
    {"voltarn", "Voltarn", false, 10},
    {"multiband", "Multiband Compressor", false, 13},
    {"imager", "Stereo Imager", false, 3},
    {"transient", "Transient Shaper", false, 2},
    {"chorus", "Chorus", false, 5},
    {"tune", "Vocal Tune", false, 37},
    {"synth", "Basic Synth", true, 8},
    {"orvo", "Orvo", true, 495},
    {"drums", "Drum Kit", true, 12},
    {"druvon", "Druvon", true, 16},
    {"snib", "Snib", true, 30},
    {"sampled", "Pellum", true, 12},
    {"calmyr", "Calmyr", true, 195},
    {"click", "Click", true, 5},
    {"fet", "FET Compressor", false, 7},
    {"opto", "Opto Compressor", false, 5},
    {"buscomp", "Bus Compressor", false, 8},
    {"clipper", "Clipper", false, 5},
    {"tubeeq", "Tube EQ", false, 10},
    {"retro", "Retro", false, 14},
    {"bassenh", "Bass Enhancer", false, 4},
    {"voice", "Voice Shifter", false, 13},
    {"resonance", "Sothren", false, 11},
    {"rider", "Vocal Rider", false, 6},
    {"halftime", "Halftime / Stutter", false, 7},
    {"vocoder", "Murmel", false, 28},
    {"phaser", "Phaser", false, 8},
    {"flanger", "Flanger", false, 8},
    {"tremolo", "Tremolo / Auto-pan", false, 7},
    {"ott", "Multiband Squash", false, 5},
    {"gater", "Gater", false, 5},
    {"pump", "Pump", false, 6},
    {"harlune", "Harlune", false, 27},
    {"shimmer", "Shimmer Reverb", false, 10},
    {"distortion", "Distortion", false, 6},
    {"shifter", "Frequency Shifter", false, 5},
    {"autowah", "Auto-Wah", false, 8},
}};

// Entries whose parameter list has not landed yet. This list only shrinks: an entry listed
// here that turns out complete fails the test, so whoever completes one removes it.
constexpr std::array<std::string_view, 0> kStillShort{};

// Compares whole ids, case included. While kStillShort is empty this returns false for every id,
// so the table test takes its strict branch and the click and resonance tests run instead of
// skipping.
bool still_short(std::string_view id) {
  return std::find(kStillShort.begin(), kStillShort.end(), id) != kStillShort.end();
}

}  // namespace

TEST(Catalog, LookupOrderAndAlias) {
  ASSERT_NE(device_info("calmyr"), nullptr);
  // The alias is found in lower, upper and mixed case, but it must be the whole word: a trailing
  // space or a missing last letter finds nothing. Real ids are matched with their case, so
  // "CALMYR" fails where "GALDREN" succeeds.
  EXPECT_EQ(device_info("galdren"), device_info("calmyr"));
  EXPECT_EQ(device_info("GALDREN"), device_info("calmyr"));
  EXPECT_EQ(device_info("GalDren"), device_info("calmyr"));
  EXPECT_EQ(device_info("galdren "), nullptr);
  EXPECT_EQ(device_info("galdre"), nullptr);
  EXPECT_EQ(device_info("Orvo"), nullptr);
  EXPECT_EQ(device_info("CALMYR"), nullptr);
  EXPECT_EQ(device_info("eq "), nullptr);
  EXPECT_EQ(device_info(""), nullptr);
  // Fatal on purpose: the loop below indexes catalog_entries() by positions of kExpected, so a
  // shorter catalog would be read past its end.
  ASSERT_EQ(catalog_entries().size(), kExpected.size());
  for (std::size_t i = 0; i < kExpected.size(); ++i) {
    EXPECT_EQ(catalog_entries()[i]->id, kExpected[i].id) << i;
    // Compares addresses, so an equal copy of the entry would not pass: lookup and listing must
    // share one object per device.
    EXPECT_EQ(device_info(kExpected[i].id), catalog_entries()[i]) << kExpected[i].id;
  }
}

TEST(Catalog, EntriesMatchTheirTable) {
  for (const auto& want : kExpected) {
    const DeviceInfo* e = device_info(want.id);
    ASSERT_NE(e, nullptr) << want.id;
    // Gathers all four conditions in one flag because a listed entry has to miss at least one of
    // them, whichever it is, while an unlisted entry is checked condition by condition below to
    // name the one that failed.
    const bool complete = e->name == want.name && e->is_instrument == want.instrument &&
                          !e->description.empty() && e->params.size() == want.params;
    if (still_short(want.id)) {
      EXPECT_FALSE(complete) << want.id << " is complete now: take it off kStillShort";
      // Stricter than the flag above: a listed entry must lack parameter rows. One with all its
      // rows and just an empty description would pass the line before and fail here.
      EXPECT_LT(e->params.size(), want.params) << want.id;
    } else {
      EXPECT_EQ(e->name, want.name) << want.id;
      EXPECT_EQ(e->is_instrument, want.instrument) << want.id;
      EXPECT_FALSE(e->description.empty()) << want.id;
      EXPECT_EQ(e->params.size(), want.params) << want.id;
    }
    // An entry that already carries its text must carry the right name and kind too.
    if (!e->description.empty()) {
      EXPECT_EQ(e->name, want.name) << want.id;
      EXPECT_EQ(e->is_instrument, want.instrument) << want.id;
    }
  }
}

TEST(Catalog, ClickIsAnInstrumentOutsideThePluginRows) {
  const DeviceInfo* click = device_info("click");
  ASSERT_NE(click, nullptr);
  // A listed device skips its detailed test, so the missing rows are reported by the table test
  // alone.
  if (still_short("click")) GTEST_SKIP() << "click rows not landed yet";
  EXPECT_TRUE(click->is_instrument);
  EXPECT_EQ(click->params.size(), 5u);
}

TEST(Catalog, DefaultMapOfAWholeList) {
  const DeviceInfo* e = device_info("resonance");
  ASSERT_NE(e, nullptr);
  if (still_short("resonance")) GTEST_SKIP() << "resonance rows not landed yet";
  const ParamMap m = default_param_map(e->params);
  // The map is keyed by parameter name, so 11 entries from 11 rows also shows that no two rows
  // share a name.
  EXPECT_EQ(m.size(), 11u);
  // The fallback -1 differs from the expected default 6, so a missing key cannot pass for a right
  // value.
  EXPECT_EQ(param_or(m, "depth_db", -1), 6);
}

TEST(Catalog, ParamIndexFindsRowsByWholeName) {
  const DeviceInfo* gate = device_info("gate");
  ASSERT_NE(gate, nullptr);
  // The result is a zero-based position: gate has five rows, so "release_ms" at 4 is the last. A
  // prefix, another letter case or an empty list gives nullopt rather than a position.
  EXPECT_EQ(param_index(gate->params, "threshold_db"), 0u);
  EXPECT_EQ(param_index(gate->params, "release_ms"), 4u);
  EXPECT_EQ(param_index(gate->params, "release"), std::nullopt);
  EXPECT_EQ(param_index(gate->params, "RELEASE_MS"), std::nullopt);
  EXPECT_EQ(param_index({}, "x"), std::nullopt);
}

// The records are the one place a device's facts live, so their places must not collide: one
// catalog position each (the table's 38, then the 8 kept apart), one plug-in row each, one
// place in the command order each, one panel each.
TEST(DeviceRecords, EachPlaceHoldsOneDevice) {
  std::set<std::string_view> ids, panels;
  std::set<int> rows, orders;
  std::vector<int> table, apart;
  for (const DeviceRecord* r : device_records()) {
    // Adds the device id to every failure reported inside the loop, since the checks themselves
    // print just a value or a bool.
    SCOPED_TRACE(std::string(r->id()));
    ASSERT_NE(r->info, nullptr);
    // insert().second is false when the value was already in the set, which is how a collision
    // shows here and in the checks below.
    EXPECT_TRUE(ids.insert(r->id()).second);
    (r->catalog_kept_apart ? apart : table).push_back(r->catalog_position);
    // A negative row or command order means the device has no such place. Those are left out, or
    // several devices without a place would count as colliding.
    if (r->plugin.row >= 0) { EXPECT_TRUE(rows.insert(r->plugin.row).second); }
    if (r->command_order >= 0) { EXPECT_TRUE(orders.insert(r->command_order).second); }
    if (!r->editor.panel.empty()) { EXPECT_TRUE(panels.insert(r->editor.panel).second); }
    if (r->editor.panel_pending) { EXPECT_FALSE(r->editor.panel.empty()) << "a pending panel has its name already"; }
    if (r->second_input != SecondInput::none) { EXPECT_EQ(r->plugin.kind, DeviceKind::AudioEffect); }
  }
  EXPECT_EQ(table.size(), 38u);
  EXPECT_EQ(apart.size(), 8u);
  // Compares in the order the records come, so device_records() must list each group by rising
  // catalog position. The table fills 0 to 37 and the group kept apart goes on from 38 to 45,
  // without gaps.
  for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i], static_cast<int>(i));
  for (std::size_t i = 0; i < apart.size(); ++i) EXPECT_EQ(apart[i], static_cast<int>(38 + i));
  // 45 distinct rows, none negative and the highest 44, can only be 0 to 44 without a gap. With 46
  // records that leaves one device without a row, the click.
  EXPECT_EQ(rows.size(), 45u);
  EXPECT_EQ(*rows.rbegin(), 44);
  EXPECT_EQ(find_device_record("click")->plugin.row, -1);
}

TEST(Registry, BuildsEveryIdAndNothingElse) {
  for (const auto* e : catalog_entries()) EXPECT_NE(create_device(e->id), nullptr) << e->id;
  EXPECT_NE(create_device("galdren"), nullptr);
  // The registry takes the alias in lower case, but not with a capital, unlike device_info(),
  // which finds it in mixed case too.
  EXPECT_EQ(create_device("Galdren"), nullptr);
  EXPECT_EQ(create_device(""), nullptr);
}

}  // namespace hm
