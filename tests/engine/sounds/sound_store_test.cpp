/*
 * Drives SoundStore through its command interface and compares the reply, the favourites held in
 * memory and the JSON text on disk. A command goes in by name with JSON arguments; a change to the
 * favourites is then written to the file, which a later store can load. The fixture gives each
 * test its own temporary folder, so tests share no state, and two stores within one test meet only
 * through the file.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/sounds/sound_store.h"
#include "engine/presets/temp_settings_dir.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

class SoundStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = testing::make_temp_dir(); }
  void TearDown() override { fs::remove_all(dir); }
  // Nothing here creates `sub`, so a test that lets the store write first relies on the store to
  // make the folder.
  fs::path file() const { return dir / "sub" / "sounds.json"; }
  Json items(SoundStore& s) { return s.run("sound_list", Json::object()).json()["items"]; }
  fs::path dir;
};

TEST(CanonicalSoundId, LegacyAndRenamedIds) {
  // An old id must match as a whole part, so `galdrenx` stays. Preset names are matched trimmed
  // and without regard to case, but a name with no new form keeps its spaces, as ` Pad ` does. The
  // `eq` row shows that a renamed name counts only under the right instrument.
  struct Case { const char* in; const char* out; } cases[] = {
      {"inst:galdren", "inst:calmyr"},
      {"inst:galdrenx", "inst:galdrenx"},
      {"preset:galdren:Bass", "preset:calmyr:Bass"},
      {"preset:galdren: calmyr ORGAN", "preset:calmyr:Hearth Organ"},
      {"preset:calmyr:clavinet bite", "preset:calmyr:Clav Bite"},
      {"preset:orvo:  moog BASS ", "preset:orvo:Ladder Bass"},
      {"preset:orvo: Pad ", "preset:orvo: Pad "},
      {"preset:eq:calmyr organ", "preset:eq:calmyr organ"},
  };
  for (auto c : cases) EXPECT_EQ(canonical_sound_id(c.in), c.out) << c.in;
}

TEST_F(SoundStoreTest, FavouritesAreMarkedListedAndKept) {
  SoundStore store(file());
  // Null arguments and a file that does not exist yet both lead to an empty list, not an error.
  EXPECT_EQ(store.run("sound_list", nullptr).json(), Json::parse(R"({"items":[]})"));
  // Leaving out `on` means on, and the reply carries the current id, not the one sent.
  EXPECT_EQ(store.run("sound_favorite", {{"id", "preset:galdren:Lead"}}).json(),
            Json::parse(R"({"favorite":true,"id":"preset:calmyr:Lead"})"));
  store.run("sound_favorite", {{"id", "inst:orvo"}, {"on", "yes"}});  // not a boolean: on
  store.run("sound_favorite", {{"id", "preset:calmyr:Lead"}, {"on", true}});  // moves to the end
  EXPECT_EQ(items(store), Json::parse(R"([{"id":"inst:orvo"},{"id":"preset:calmyr:Lead"}])"));
  EXPECT_EQ(read_text(file()),
            "{\n  \"favorites\": [\n    \"inst:orvo\",\n    \"preset:calmyr:Lead\"\n  ],\n  \"folders\": []\n}");

  // Switching off an id that is no favourite changes nothing but still writes the file.
  fs::remove(file());
  EXPECT_EQ(store.run("sound_favorite", {{"id", "inst:none"}, {"on", false}}).json(),
            Json::parse(R"({"favorite":false,"id":"inst:none"})"));
  EXPECT_TRUE(fs::exists(file()));
  store.run("sound_favorite", {{"id", "inst:orvo"}, {"on", false}});
  EXPECT_EQ(items(store), Json::parse(R"([{"id":"preset:calmyr:Lead"}])"));

  // A second store on the same file (the next process) sees them.
  SoundStore next(file());
  EXPECT_EQ(next.favourites(), std::vector<std::string>{"preset:calmyr:Lead"});
}

TEST_F(SoundStoreTest, ReadsOnlyTextsAndKeepsFolders) {
  // Entries that are not strings are dropped on load, old ids are brought up to date, and the
  // unknown key `other` is gone after the next write.
  write_text(file(), R"({"favorites":[1,"preset:galdren:calmyr organ",null,"b"],"folders":["/x",2],"other":1})");
  SoundStore store(file());
  EXPECT_EQ(store.favourites(), (std::vector<std::string>{"preset:calmyr:Hearth Organ", "b"}));
  store.run("sound_favorite", {{"id", "c"}});
  EXPECT_EQ(Json::parse(read_text(file())),
            Json::parse(R"({"favorites":["preset:calmyr:Hearth Organ","b","c"],"folders":["/x"]})"));
}

TEST_F(SoundStoreTest, ACorruptFileIsKeptAsideNotOverwritten) {
  // Three ways to be unusable: cut off, not an object at the top, and a repeated key.
  for (const char* bad : {"{\"favorites\": [", "[\"a\"]", "{\"favorites\":[],\"favorites\":[]}"}) {
    write_text(file(), bad);
    SoundStore store(file());
    EXPECT_EQ(items(store), Json::array());
    EXPECT_EQ(read_text(file()), bad);  // reading changes nothing
    // The first change is what moves the bad text to `.corrupt`; the new file then starts from an
    // empty list.
    store.run("sound_favorite", {{"id", "a"}});
    EXPECT_EQ(read_text(fs::path(file().string() + ".corrupt")), bad);
    EXPECT_EQ(Json::parse(read_text(file()))["favorites"], Json::parse(R"(["a"])"));
    // Frees the name, so that the next round's check reads its own copy and not this one.
    fs::remove(fs::path(file().string() + ".corrupt"));
  }
}

TEST_F(SoundStoreTest, ErrorsAndOtherNames) {
  SoundStore store(file());
  for (const Json& args : {Json(nullptr), Json::array({"id"}), Json{{"id", 5}}, Json::object()})
    EXPECT_EQ(store.run("sound_favorite", args), CommandResult::error("missing 'id'")) << args;
  EXPECT_TRUE(store.run("sound_folders", Json::object()).is_not_handled());
  EXPECT_TRUE(store.run("Sound_list", Json::object()).is_not_handled());
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(SoundStoreTest, CommandsOnSeveralThreadsLoseNoFavourite) {
  SoundStore store(file());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&store, t] {
      // Thread t adds ids from t * 10 to t * 10 + 4, so all 20 are distinct and any lost update
      // shows in the count.
      for (int i = 0; i < 5; ++i) store.run("sound_favorite", {{"id", "inst:" + std::to_string(t * 10 + i)}});
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(store.favourites().size(), 20u);
  EXPECT_EQ(Json::parse(read_text(file()))["favorites"].size(), 20u);
}

TEST_F(SoundStoreTest, LoadsOncePerStore) {
  SoundStore store(file());
  // This call does the one load, from a missing file, and the empty result then stays.
  EXPECT_TRUE(store.favourites().empty());
  write_text(file(), R"({"favorites":["late"]})");
  EXPECT_TRUE(store.favourites().empty());  // edits by others after the first load are not seen
}

}  // namespace
}  // namespace hm
