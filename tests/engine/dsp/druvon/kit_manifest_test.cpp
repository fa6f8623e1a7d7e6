/*
 * Feeds kit.json texts to the manifest reader and pins what comes back: the defaults, the refusals
 * with their wording and place, and the order and ranges the reader settles. The writer is checked
 * by reading its text back into an equal manifest. The cached reader is judged by pointer
 * identity, by the file's write time and by the entry count. That cache outlives a single test, so
 * its tests work from the count they find and not from an assumed empty cache.
 */
#include "engine/dsp/druvon/kit_manifest.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/dsp/druvon/kit_fixture.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_kit;

// A failed read is recorded without ending the test, and an empty manifest is returned so that an
// empty optional is not dereferenced.
KitManifest read_ok(const fs::path& folder) {
  ManifestRead r = read_kit_manifest(folder);
  EXPECT_TRUE(r.manifest) << r.error;
  return r.manifest ? *r.manifest : KitManifest{};
}

TEST(KitManifestRead, EmptyDocumentTakesItsFolderName) {
  TempFolder tmp;
  // Whitespace after the document is accepted, unlike the second object in the refused cases
  // below.
  const KitManifest m = read_ok(write_kit(tmp.path(), "boom-room", "{}\n\t "));
  EXPECT_EQ(m.format, 1u);
  EXPECT_EQ(m.id, "boom-room");
  EXPECT_EQ(m.name, "boom-room");
  EXPECT_EQ(m.mics, std::vector<std::string>{"main"});
  EXPECT_TRUE(m.pads.empty());
  EXPECT_TRUE(m.mixes.empty());
  EXPECT_EQ(m.level_db, 0.0f);
  // A trailing separator on the folder still names the kit.
  EXPECT_EQ(read_ok(tmp.path() / "boom-room/").id, "boom-room");
  // A given name stands; an empty id still comes from the folder.
  EXPECT_EQ(read_ok(write_kit(tmp.path(), "k2", R"({"id":"","name":"Two"})")).id, "k2");
}

TEST(KitManifestRead, RefusedDocumentsNameTheirFault) {
  // Columns count from 1: in the two-object text the second brace is character 4, and in the text
  // with a missing comma the quote that opens pads is character 14. The trailing comma case holds
  // a bare 1 where a pad belongs, yet the syntax fault at column 13 is the one to be reported.
  struct Case {
    const char* json;
    const char* reason;
  } cases[] = {
      {R"({"pads":[{"name":"Kick"}]})", "missing field `note`"},
      {R"({"mixes":[{"about":"x"}]})", "missing field `name`"},
      {R"({"pads":[{"note":36,"layers":[{"rr":[]}]}]})", "missing field `vel`"},
      {R"({"pads":[{"note":36.0}]})", "invalid type: floating point `36.0`, expected u8"},
      {R"({"pads":[{"note":-1}]})", "expected u8"},
      {R"({"pads":[{"note":36,"layers":[{"vel":[1,256]}]}]})", "expected u8"},
      {R"({"pads":[{"note":36,"layers":[{"vel":[1]}]}]})", "invalid length 1"},
      {R"({"pads":[[]]})", "invalid length 0, expected struct PadDef with 6 elements"},
      {R"({"mixes":[[]]})", "invalid length 0, expected struct MixDef with 5 elements"},
      {R"({"pads":[{"note":1,"layers":[[]]}]})", "invalid length 0, expected struct LayerDef with 2 elements"},
      {R"({"pads":[[36,"a","g",null,[],{},7]]})", "invalid length 7"},
      {R"({"pads":[{"note":36,"settings":{},"settings":{}}]})", "duplicate field `settings`"},
      {R"({"name":"a","name":"b"})", "duplicate field `name`"},
      {R"({"about":null})", "invalid type: null, expected a string"},
      {R"({"format":1.5})", "expected u32"},
      {R"({"pads":[{"note":36,"choke":0.5}]})", "expected i64"},
      {R"({} {})", "trailing characters at line 1 column 4"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {R"({"name": "K" "pads": []})", "expected `,` or `}` at line 1 column 14"},
      {R"({"pads": [1,]})", "trailing comma at line 1 column 13"},
  };
  TempFolder tmp;
  int i = 0;
  for (const Case& c : cases) {
    // A folder per case, k0 to k19, so no case reads a document left by another.
    const fs::path folder = write_kit(tmp.path(), "k" + std::to_string(i++), c.json);
    ManifestRead r = read_kit_manifest(folder);
    ASSERT_FALSE(r.manifest) << c.json;
    const std::string prefix = (folder / "kit.json").string() + " is not a valid kit: ";
    EXPECT_EQ(r.error.substr(0, prefix.size()), prefix) << r.error;
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.json << " -> " << r.error;
    EXPECT_NE(r.error.find("line"), std::string::npos) << r.error;
  }
}

TEST(KitManifestRead, FaultsNameTheLineOfTheValue) {
  TempFolder tmp;
  ManifestRead r = read_kit_manifest(
      write_kit(tmp.path(), "k", "{\n  \"pads\": [\n    {\"note\": 36.0}\n  ]\n}"));
  // The float sits on the third line of the text. The column is left open, so only the line is
  // pinned.
  EXPECT_NE(r.error.find("at line 3 column"), std::string::npos) << r.error;
}

TEST(KitManifestRead, UnreadableFilesAreCannotRead) {
  TempFolder tmp;
  // The byte E9 opens a three-byte UTF-8 sequence, but a quote follows it, so the text cannot be
  // decoded. That counts as unreadable, not as an invalid kit.
  const fs::path latin1 = write_kit(tmp.path(), "latin", "{\"name\":\"Caf\xE9\"}");
  EXPECT_EQ(read_kit_manifest(latin1).error,
            "cannot read " + (latin1 / "kit.json").string() +
                ": stream did not contain valid UTF-8");
  const fs::path missing = tmp.path() / "none";
  EXPECT_EQ(read_kit_manifest(missing).error,
            "cannot read " + (missing / "kit.json").string() + ": No such file or directory");
  // Here kit.json is itself a folder, which has to give its own reason and not the one for a
  // missing file.
  fs::create_directories(tmp / "dir/kit.json");
  EXPECT_EQ(read_kit_manifest(tmp / "dir").error,
            "cannot read " + (tmp / "dir/kit.json").string() + ": Is a directory");
}

TEST(KitManifestRead, CompletesAndNormalises) {
  TempFolder tmp;
  // Pads come in out of order, with note 38 twice and note 200 beyond the range, in both object
  // and array form. The unknown field is passed over, however deep its value.
  const KitManifest m = read_ok(write_kit(tmp.path(), "k", R"({
    "mics": ["a","b","c","d","e","f","g","h","i","j"],
    "unknown": {"deep": [1, {"x": null}]},
    "pads": [
      {"note": 200, "name": "Gone"},
      {"note": 42, "layers": [{"vel": [64, 127], "rr": [{"files": {"a": "hi.wav"}}]},
                              {"vel": [0, 200], "rr": [{"files": {"a": "all.wav"}}]},
                              {"vel": [100, 20], "rr": [{"files": {"a": "mid.wav"}}]},
                              {"vel": [1, 63], "rr": []}]},
      {"note": 38, "name": "Snare A", "choke": null, "settings": {"level_db": 1, "level_db": -2}},
      [38, "Snare B"],
      [36, "Kick"]
    ]})"));
  // Ten mics are given and the first eight are kept.
  EXPECT_EQ(m.mics, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"}));
  // Of five pads, note 200 is dropped and the second 38 gives way to the first, which leaves 36,
  // 38 and 42 in note order.
  ASSERT_EQ(m.pads.size(), 3u);
  EXPECT_EQ(m.pads[0].note, 36);
  EXPECT_EQ(m.pads[0].name, "Kick");
  EXPECT_EQ(m.pads[1].name, "Snare A");
  EXPECT_FALSE(m.pads[1].choke);
  // Inside settings a repeated key is no fault and the last value stands, whereas a repeated field
  // of the pad itself is refused.
  EXPECT_EQ(m.pads[1].settings.at("level_db"), -2.0);
  const PadDef& hat = m.pads[2];
  EXPECT_EQ(hat.name, "Pad 42");
  // The layer with an empty rr list is dropped. The others are sorted by their lower bound: 0 to
  // 200 is clamped to 1 to 127, 100 to 20 is turned round, and 64 to 127 stays as given.
  ASSERT_EQ(hat.layers.size(), 3u);
  EXPECT_EQ(hat.layers[0].vel[0], 1);
  EXPECT_EQ(hat.layers[0].vel[1], 127);
  EXPECT_EQ(hat.layers[1].vel[0], 20);
  EXPECT_EQ(hat.layers[1].vel[1], 100);
  EXPECT_EQ(hat.layers[2].vel[0], 64);
}

TEST(KitManifestWrite, OmitsDefaultsAndReadsBack) {
  KitManifest m;
  m.id = "mine";
  m.name = "Mine";
  m.mics = {"main"};
  PadDef kick;
  kick.note = 36;
  kick.name = "Kick";
  kick.group = "kick";
  LayerDef layer;
  layer.rr.push_back(RrDef{{{"main", "samples/k.flac"}}, -3.0f});
  kick.layers.push_back(layer);
  m.pads.push_back(kick);
  const std::string text = write_kit_manifest(m);
  EXPECT_EQ(text.find("\"level_db\""), std::string::npos);
  EXPECT_EQ(text.find("\"mix\""), std::string::npos);
  EXPECT_EQ(text.find("\"settings\""), std::string::npos);
  // An unset choke is still written, as null, while the unset values checked above are left out.
  EXPECT_NE(text.find("\"choke\": null"), std::string::npos);
  EXPECT_NE(text.find("\"gain_db\": -3.0"), std::string::npos);
  EXPECT_NE(text.find("\"vel\": [\n"), std::string::npos);
  EXPECT_EQ(text.substr(0, 20), "{\n  \"format\": 1,\n  \"");

  m.level_db = 0.1f;
  m.tags = {"acoustic"};
  m.pads[0].choke = 2;
  m.pads[0].settings = {{"decay_ms", 300.0}};
  m.mix = {{"main", {{"pan", -0.25}}}};
  m.mixes.push_back(MixDef{"Punch", "", {{"kick", {{"level_db", 2.0}}}}, {}, {{"glue", 0.4}}});
  TempFolder tmp;
  testing::write_file(tmp / "mine/kit.json", write_kit_manifest(m));
  EXPECT_EQ(read_ok(tmp / "mine"), m);
  // The float must be written in its short form; widened to double it would read 0.10000000149.
  EXPECT_NE(write_kit_manifest(m).find("\"level_db\": 0.1,"), std::string::npos);
}

TEST(KitManifestCache, SharesWhileTheFileKeepsItsTime) {
  TempFolder tmp;
  const fs::path kit = write_kit(tmp.path(), "cached", R"({"name":"One"})");
  SharedManifestRead a = read_kit_manifest_cached(kit);
  SharedManifestRead b = read_kit_manifest_cached(kit);
  ASSERT_TRUE(a.manifest);
  // The same pointer, not just an equal manifest, shows that the second call did not parse again.
  EXPECT_EQ(a.manifest.get(), b.manifest.get());

  testing::write_file(kit / "kit.json", R"({"name":"Two"})");
  // The time is pushed forward by hand because two writes in quick succession can carry the same
  // time stamp, and the cache would then go on serving the first name.
  fs::last_write_time(kit / "kit.json", fs::last_write_time(kit / "kit.json") + std::chrono::seconds(2));
  SharedManifestRead c = read_kit_manifest_cached(kit);
  ASSERT_TRUE(c.manifest);
  EXPECT_EQ(c.manifest->name, "Two");

  // Broken after a good read: the error every time, although the old entry stays.
  testing::write_file(kit / "kit.json", "{");
  fs::last_write_time(kit / "kit.json", fs::last_write_time(kit / "kit.json") + std::chrono::seconds(4));
  // Counted before the failing reads, so that the last check shows they neither add an entry nor
  // drop one.
  const std::size_t entries = kit_manifest_cache_size();
  for (int i = 0; i < 2; ++i) {
    SharedManifestRead d = read_kit_manifest_cached(kit);
    EXPECT_FALSE(d.manifest);
    EXPECT_NE(d.error.find("is not a valid kit"), std::string::npos);
  }
  EXPECT_EQ(kit_manifest_cache_size(), entries);
}

TEST(KitManifestCache, EmptiedWholeAboveSixtyFourFolders) {
  TempFolder tmp;
  // Start from an emptied cache: fill it past the bound once.
  std::vector<fs::path> kits;
  // Enough for any starting count: at most 64 reads bring the cache down to one entry, 64 more
  // bring it to 65 and one more empties it, 129 in all.
  for (int i = 0; i < 131; ++i) kits.push_back(write_kit(tmp.path(), "k" + std::to_string(i), "{}"));
  std::size_t i = 0;
  while (kit_manifest_cache_size() != 1) ASSERT_TRUE(read_kit_manifest_cached(kits[i++]).manifest);
  // One entry is left from the loop above, so 64 more make 65. The bound is tested before an entry
  // is added, which is why 65 can be seen at all.
  for (std::size_t n = 0; n < 64; ++n) ASSERT_TRUE(read_kit_manifest_cached(kits[i++]).manifest);
  EXPECT_EQ(kit_manifest_cache_size(), 65u);
  // This read finds more than 64 entries, so the cache is emptied and then holds this folder
  // alone.
  ASSERT_TRUE(read_kit_manifest_cached(kits[i]).manifest);
  EXPECT_EQ(kit_manifest_cache_size(), 1u);
}

}  // namespace
}  // namespace hm
