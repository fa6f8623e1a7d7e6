// Presets saved under Calmyr's legacy id move into Calmyr's place through the preset store, which
// knows the move only from Calmyr's record.
#include <gtest/gtest.h>

#include "engine/catalog/catalog.h"
#include "engine/presets/temp_settings_dir.h"
#include "engine/presets/user_presets.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

class CalmyrLegacyPresets : public testing::TempSettingsDir {};

TEST_F(CalmyrLegacyPresets, TheRecordNamesTheMove) {
  const DeviceRecord* calmyr = nullptr;
  for (const DeviceRecord* r : device_records()) {
    // Every other record must leave the hook null, so that no second device moves presets.
    if (r->id() == "calmyr") calmyr = r;
    else EXPECT_EQ(r->migrate_presets, nullptr) << r->id();
  }
  ASSERT_NE(calmyr, nullptr);
  EXPECT_NE(calmyr->migrate_presets, nullptr);
}

TEST_F(CalmyrLegacyPresets, LegacyPresetsMoveIntoCalmyr) {
  fs::path legacy = presets() / "galdren";
  write_text(legacy / "Old.json", R"({"name":"Old","type":"galdren","params":{"osc2_octave":3}})");
  write_text(legacy / "Taken.json", R"({"name":"Taken","type":"galdren","params":{}})");
  write_text(presets() / "calmyr" / "Taken.json", R"({"name":"Taken","type":"calmyr","params":{"q":1}})");
  // Listing alone brings the legacy files over; no separate migration call is needed first.
  auto list = list_user_presets("calmyr");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "Old");
  EXPECT_EQ(list[0].type, "calmyr");
  // osc2_octave keeps its saved 3, while the two octaves the file didn't name are written out as
  // 1.
  EXPECT_EQ(list[0].params, (ParamMap{{"osc1_octave", 1}, {"osc2_octave", 3}, {"osc3_octave", 1}}));
  EXPECT_FALSE(fs::exists(legacy / "Old.json"));
  EXPECT_TRUE(fs::exists(legacy / "Taken.json"));  // its target exists: it stays, so does the folder
  fs::remove(legacy / "Taken.json");
  // With the last file gone, the next pass also removes the empty folder.
  migrate_legacy_presets();
  EXPECT_FALSE(fs::exists(legacy));
}

TEST_F(CalmyrLegacyPresets, LegacyFavouritesMergeOnceWithPresentNames) {
  write_text(presets() / "calmyr-favourites.txt", "Keep\n");
  // Covers Windows line ends, a blank line, a name already present and one name in two spellings.
  // The old organ name matches whatever its case, becomes Hearth Organ and is added once, after
  // the existing Keep.
  write_text(presets() / "galdren-favourites.txt", "calmyr organ\r\nKeep\n  \nCALMYR ORGAN\nNew");
  migrate_legacy_presets();
  EXPECT_EQ(read_text(presets() / "calmyr-favourites.txt"), "Keep\nHearth Organ\nNew\n");
  EXPECT_FALSE(fs::exists(presets() / "galdren-favourites.txt"));
}

}  // namespace
}  // namespace hm
