// Favourite names from the sound store's replies, the favourite toggle, and the recents file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "panels/orvo/browser/favourites.h"
#include "panels/support/imgui_harness.h"

namespace hm {
namespace {
namespace fs = std::filesystem;

TEST(OrvoFavouriteNames, TakesOnlyOrvoIdsOfObjects) {
  const Json items = Json::parse(R"([{"id":"preset:orvo:Warm Pad"},"preset:orvo:Plain",{"id":"preset:calmyr:Bass"},
      {"id":"preset:orvo:"},{"name":"x"},{"id":7},{"id":"preset:orvo:Warm Pad"}])");
  // Of the seven items three survive. A bare string, another prefix, a missing id and a numeric id
  // are skipped; a prefix with nothing after it yields an empty name, and a repeated id is kept
  // twice.
  EXPECT_EQ(orvo_favourite_names(&items), (std::vector<std::string>{"Warm Pad", "", "Warm Pad"}));
  EXPECT_TRUE(orvo_favourite_names(nullptr).empty());
}

TEST(OrvoRecentsText, ReadsOnlyArraysOfStrings) {
  EXPECT_EQ(orvo_recents_text({"A", "B \"q\""}), R"(["A","B \"q\""])");
  EXPECT_EQ(orvo_parse_recents(" [\"A\", \"B\"] \n"), (std::vector<std::string>{"A", "B"}));
  // Failure is distinct from an empty list: one non-string entry, a non-array, text after the
  // closing bracket or empty input rejects the whole text, while surrounding whitespace is
  // accepted.
  for (std::string_view bad : {"[1,2]", "not json", "{\"a\":\"b\"}", "[\"A\"] x", ""})
    EXPECT_FALSE(orvo_parse_recents(bad)) << bad;
}

// Gives each test its own settings folder through the environment, so recents are written there
// and removed with the fixture. The state member lives across frames, which lets successive frame
// calls stand for preset changes.
class OrvoRecents : public ::testing::Test {
 protected:
  OrvoRecents() {
    std::string tmpl = (fs::temp_directory_path() / "hm-orvo-recent-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
    setenv("QUORVANE_SETTINGS_DIR", dir.c_str(), 1);
  }
  ~OrvoRecents() override {
    unsetenv("QUORVANE_SETTINGS_DIR");
    fs::remove_all(dir);
  }
  void frame(std::string_view loaded) {
    ui.frame([&] {
      PanelCtx ctx(inst, editor, nullptr, 0.0);
      orvo_load_recent(ctx, state, loaded);
    });
  }
  std::string file() {
    std::ifstream in(dir / "orvo-recent.json", std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  fs::path dir;
  testing::ImGuiHarness ui;
  testing::FakeInstance inst{"orvo"};
  PanelEditorState editor;
  OrvoBrowserState state;
};

TEST_F(OrvoRecents, RecordsEachNewPresetButNotTheFirstOrInit) {
  frame("C");  // loaded when the panel opened: not recorded
  EXPECT_TRUE(state.list.recents.empty());
  EXPECT_FALSE(fs::exists(dir / "orvo-recent.json"));
  // A gives [A], B gives [B, A], the repeated B changes nothing, A moves back to the front, and
  // Init is skipped, which leaves [A, B].
  for (std::string_view name : {"A", "B", "B", "A", "Init"}) frame(name);
  EXPECT_EQ(state.list.recents, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(file(), R"(["A","B"])");
  frame("D");
  EXPECT_EQ(file(), R"(["D","A","B"])");
  EXPECT_FALSE(fs::exists(dir / "orvo-recent.json.tmp"));
}

TEST_F(OrvoRecents, KeepsThirtyAndReadsTheFileOnce) {
  std::vector<std::string> thirty;
  for (char c = 'a'; c < 'a' + 30; ++c) thirty.push_back({'P', c});
  { std::ofstream(dir / "orvo-recent.json") << orvo_recents_text(thirty); }
  // Init is not recorded, so this frame only reads the file.
  frame("Init");
  EXPECT_EQ(state.list.recents, thirty);
  { std::ofstream(dir / "orvo-recent.json") << "[\"ignored\"]"; }
  frame("New");
  ASSERT_EQ(state.list.recents.size(), 30u);
  EXPECT_EQ(state.list.recents.front(), "New");
  // New takes the front and pushes out the thirtieth name, so the last one left ends in 'a' + 28.
  EXPECT_EQ(state.list.recents.back(), std::string({'P', 'a' + 28}));
  frame("Pf");  // already listed: only moves up
  EXPECT_EQ(state.list.recents.size(), 30u);
  EXPECT_EQ(state.list.recents[0], "Pf");
  EXPECT_EQ(state.list.recents[1], "New");
}

TEST_F(OrvoRecents, IgnoresAMalformedFile) {
  { std::ofstream(dir / "orvo-recent.json") << "[1,2,3]"; }
  // A is the preset loaded at opening; B is the first one recorded, and its write replaces the
  // malformed file.
  frame("A");
  EXPECT_TRUE(state.list.recents.empty());
  frame("B");
  EXPECT_EQ(file(), R"(["B"])");
}

TEST_F(OrvoRecents, FavouriteTogglesAndReplies) {
  // An engaged key makes the reset below visible: a changed favourite has to drop the cached list.
  state.list.cache_key = PresetListKey{};
  ui.frame([&] {
    PanelCtx ctx(inst, editor, nullptr, 0.0);
    orvo_set_favourite(ctx, state, "Warm Pad", true);
    orvo_set_favourite(ctx, state, "Warm Pad", true);
  });
  EXPECT_EQ(state.list.favourites, std::vector<std::string>{"Warm Pad"});
  EXPECT_FALSE(state.list.cache_key);
  // A duplicate put in by hand shows that removal clears every copy of the name.
  state.list.favourites.push_back("Warm Pad");
  ui.frame([&] {
    PanelCtx ctx(inst, editor, nullptr, 0.0);
    orvo_set_favourite(ctx, state, "Warm Pad", false);
  });
  EXPECT_TRUE(state.list.favourites.empty());

  const auto reply = [&](CommandResult r) {
    editor.job_results.insert_or_assign("orvo_favs", std::move(r));
    ui.frame([&] {
      PanelCtx ctx(inst, editor, nullptr, 0.0);
      orvo_take_favourites_reply(ctx, state);
    });
  };
  reply(CommandResult::value(Json::parse(R"({"items":[{"id":"preset:orvo:A"}]})")));
  EXPECT_EQ(state.list.favourites, std::vector<std::string>{"A"});
  // An error keeps the names already known, while a successful reply whose items are not an array
  // clears them.
  reply(CommandResult::error("busy"));
  EXPECT_EQ(state.list.favourites, std::vector<std::string>{"A"});
  reply(CommandResult::value(Json::parse(R"({"items":{}})")));
  EXPECT_TRUE(state.list.favourites.empty());
}

}  // namespace
}  // namespace hm
