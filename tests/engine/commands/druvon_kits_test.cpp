// druvon_kits: the kit browser's list over a kit library, a pack server on disk and the
// process-wide install and kit-load tables.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>

#include "engine/commands/druvon.h"
#include "engine/dispatch/dispatcher.h"
#include "engine/dsp/druvon/kit/kit_jobs.h"
#include "engine/dsp/druvon/kit_fixture.h"
#include "engine/dsp/druvon/kit_library.h"
#include "engine/dsp/druvon/pack_install.h"
#include "engine/dsp/druvon/zip_writer.h"
#include "support/scoped_env.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using testing::write_file;
using testing::write_kit;

// Google Test builds a new fixture object for each TEST_F, so the folders and settings start
// afresh per test. The install and kit-load tables belong to the process and outlive it, which is
// why the tests below look up their own entries there instead of comparing whole lists.
class DruvonKits : public ::testing::Test {
 protected:
  // The four kits get their ids in different ways: dry-kicks, mine and plain have none in kit.json
  // and go by folder name, while the folder neon declares neon-pack. The index repeats three of
  // those ids, so only jazz and odd remain to be offered.
  void SetUp() override {
    env.set("QUORVANE_KITS_DIR", lib.path().string());
    env.set("QUORVANE_PACKS_URL", "file://" + server.path().string() + "/");
    write_kit(lib.path(), "dry-kicks", R"({"name":"Dryness Kicks","category":"Acoustic","tags":["Punchy"],"about":"close mics",
                                          "pads":[{"note":36,"layers":[]},{"note":38,"layers":[]}]})");
    // 262144 bytes are exactly 0.25 MB, and with the small kit.json beside it the folder lists as
    // disk_mb 0.3.
    write_file(lib / "dry-kicks/samples/a.wav", std::string(262144, 'x'));
    write_kit(lib.path(), "neon", R"({"id":"neon-pack","name":"Neon","about":"synth drums"})");
    write_kit(lib / "user", "mine", R"({"name":"Mine","category":"Lo-fi"})");
    write_kit(lib / "user", "plain", R"({"name":"Plain"})");
    publish(R"([{"id":"dry-kicks","name":"Dry Kicks","category":"Acoustic"},
                {"id":"neon-pack","name":"Neon again","category":"Electronic"},
                {"id":"mine","name":"Mine again","category":"Lo-fi"},
                {"id":"jazz","name":"Jazz Brushes","category":"ACOUSTIC","tags":["soft"],"bytes":1572864},
                {"id":"odd","name":"Odd","category":""}])");
  }
  void publish(const std::string& index) { write_file(server / "index.json", index); }

  // Each call uses a new context, so nothing passes between calls except what the process or the
  // disk keeps. EXPECT is used because ASSERT cannot stand in a function that returns a value; a
  // failed command yields a null Json and the test runs on.
  Json kits(const std::string& args = "{}") {
    CommandContext ctx;
    ctx.device = "druvon";
    CommandResult r = run_command("druvon_kits", Json::parse(args), ctx);
    EXPECT_TRUE(r.is_value()) << (r.is_error() ? r.error_text() : "not handled");
    return r.is_value() ? r.json() : Json();
  }
  // Keeps the order of the list, so comparing its result checks the sorting as well as the
  // membership.
  static std::vector<std::string> ids(const Json& list) {
    std::vector<std::string> out;
    for (const Json& e : list) out.push_back(e["id"].get<std::string>());
    return out;
  }

  testing::ScopedEnv env;
  testing::TempFolder lib, server;
};

TEST_F(DruvonKits, NoArgumentsListsEverythingAndTheCachedPacks) {
  const Json none = kits();
  EXPECT_FALSE(none.contains("note"));
  // Must run before any online call in this test, since such a call fills the kept list for this
  // server.
  EXPECT_EQ(none["downloadable"], Json::array()) << "nothing was ever fetched for this server";
  EXPECT_EQ(none["folder"], lib.path().string());
  EXPECT_EQ(ids(none["installed"]), (std::vector<std::string>{"dry-kicks", "neon-pack", "mine", "plain"}));
  const Json& dry = none["installed"][0];
  // Comparing the dumped text is stricter than comparing Json values: 2 and 2.0 are equal as
  // values but print differently. It also pins the exact set of keys. The category written as
  // "Acoustic" comes back in lower case.
  EXPECT_EQ(dry.dump(), Json({{"about", "close mics"}, {"category", "acoustic"}, {"credit", ""}, {"disk_mb", 0.3},
                              {"id", "dry-kicks"}, {"license", ""}, {"mics", {"main"}}, {"name", "Dryness Kicks"},
                              {"pads", 2}, {"path", (lib / "dry-kicks").string()}, {"source", ""},
                              {"tags", {"Punchy"}}, {"user", false}})
                            .dump());
  // Neither neon nor plain names a category. The first, in the library itself, falls back to
  // "electronic"; the second, below the user folder, to "user".
  EXPECT_EQ(none["installed"][1]["category"], "electronic");
  EXPECT_EQ(none["installed"][3]["category"], "user");
  EXPECT_EQ(none["installed"][3]["user"], true);

  // Online once: the packs no kit has; a pack whose id a kit has or a folder is named by never is.
  const Json online = kits(R"({"online":true})");
  EXPECT_FALSE(online.contains("note"));
  EXPECT_EQ(ids(online["downloadable"]), (std::vector<std::string>{"jazz", "odd"}));
  // 1572864 / 1048576 gives the 1.5. Unlike an installed kit, a pack keeps its category as the
  // index spells it.
  EXPECT_EQ(online["downloadable"][0].dump(),
            R"({"about":"","category":"ACOUSTIC","credit":"","download_mb":1.5,"id":"jazz","license":"",)"
            R"("name":"Jazz Brushes","tags":["soft"]})");
  // Even when the filter hides the kit that has its id.
  EXPECT_EQ(ids(kits(R"({"category":"electronic"})")["downloadable"]), std::vector<std::string>{});

  // The server gone: the note, and the list kept from the last fetch.
  fs::remove(server / "index.json");
  const Json away = kits(R"({"online":true})");
  // rfind with position 0 tests for a prefix, leaving the rest of the message open.
  EXPECT_EQ(away["note"].get<std::string>().rfind("could not fetch the pack list: cannot read ", 0), 0u) << away["note"];
  EXPECT_EQ(ids(away["downloadable"]), (std::vector<std::string>{"jazz", "odd"}));
  // The text "true" is not the boolean, so no fetch is tried. With the index already deleted a
  // fetch would have added the note, and the missing note proves the point.
  EXPECT_EQ(ids(kits(R"({"online":"true"})")["downloadable"]), (std::vector<std::string>{"jazz", "odd"}));
  EXPECT_FALSE(kits(R"({"online":"true"})").contains("note"));
}

// A kit whose kit.json does not read lists with its fault, and its pack can be downloaded over it.
TEST_F(DruvonKits, AKitThatDoesNotReadListsWithItsFaultAndLeavesItsPack) {
  // Well-formed JSON with the wrong type for name. The kit still takes its sorted place under its
  // folder name, but it does not hold back the pack of the same id as a readable kit would.
  write_kit(lib.path(), "jazz", "{\"name\": 5}");
  const Json online = kits(R"({"online":true})");
  EXPECT_EQ(ids(online["installed"]), (std::vector<std::string>{"dry-kicks", "jazz", "neon-pack", "mine", "plain"}));
  EXPECT_EQ(online["installed"][1]["error"],
            (lib / "jazz/kit.json").string() + " is not a valid kit: invalid type: integer `5`, expected a string at line 1 column 11");
  EXPECT_EQ(ids(online["downloadable"]), (std::vector<std::string>{"jazz", "odd"}));
}

TEST_F(DruvonKits, QueryAndCategory) {
  // Fills the kept pack list first; the cases below don't ask for online and would otherwise find
  // nothing downloadable.
  kits(R"({"online":true})");
  struct Case {
    const char* args;
    std::vector<std::string> installed, downloadable;
  };
  // One call filters both lists, so a case states both. "BRUSH soft" finds jazz through its name
  // and its tag together, so the words of a query may match in different fields. A blank query
  // filters nothing, and neither does a number given for either argument.
  const Case cases[] = {
      {R"({"query":"  \t "})", {"dry-kicks", "neon-pack", "mine", "plain"}, {"jazz", "odd"}},
      {R"({"query":"KICK DRY"})", {"dry-kicks"}, {}},            // words inside longer words, any order
      {R"({"query":"punch"})", {"dry-kicks"}, {}},                // tags
      {R"({"query":"synth"})", {"neon-pack"}, {}},                // about
      {R"({"query":"BRUSH soft"})", {}, {"jazz"}},
      {R"({"category":"Acoustic"})", {"dry-kicks"}, {"jazz"}},
      {R"({"category":"user"})", {"mine", "plain"}, {}},          // saved kits whatever their category
      {R"({"category":"lo-fi"})", {"mine"}, {}},
      {R"({"category":""})", {}, {"odd"}},                       // a filter too: only the empty category
      {R"({"category":5,"query":7})", {"dry-kicks", "neon-pack", "mine", "plain"}, {"jazz", "odd"}},
  };
  for (const Case& c : cases) {
    const Json r = kits(c.args);
    EXPECT_EQ(ids(r["installed"]), c.installed) << c.args;
    EXPECT_EQ(ids(r["downloadable"]), c.downloadable) << c.args;
  }
}

TEST_F(DruvonKits, InstallsUnderWayAndFailedButNotDone) {
  write_file(server / "fresh.zip", testing::make_zip({{"kit.json", R"({"name":"Fresh"})"}}));
  publish(R"([{"id":"fresh","name":"Fresh"}])");
  const std::string base = packs_url();
  // An empty string means the install was started, not that it succeeded: absent-pack starts as
  // well and fails later, in the table.
  ASSERT_EQ(start_pack_install(lib.path(), base, "fresh"), "");
  ASSERT_EQ(start_pack_install(lib.path(), base, "absent-pack"), "");
  auto stage = [](const char* id) { return pack_progress(id).value_or(PackProgress{}).stage; };
  // Polls for at most 500 times 10 ms, about five seconds, until both installs have settled.
  // Without the wait the listing could still show fresh as under way.
  for (int i = 0; i < 500 && (stage("fresh") != "done" || stage("absent-pack") != "failed"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(stage("fresh"), "done");
  const Json r = kits();
  std::vector<std::string> installing;
  for (const Json& e : r["installing"]) installing.push_back(e["id"].get<std::string>());
  // Installs from other tests may be in the same table, so only this test's own ids are counted.
  EXPECT_EQ(std::count(installing.begin(), installing.end(), "fresh"), 0);
  ASSERT_EQ(std::count(installing.begin(), installing.end(), "absent-pack"), 1);
  for (const Json& e : r["installing"]) {
    if (e["id"] == "absent-pack") { EXPECT_EQ(e["stage"], "failed"); }
  }
  EXPECT_EQ(ids(r["installed"])[1], "fresh");
}

TEST_F(DruvonKits, KitsInMemory) {
  std::deque<std::function<void()>> held;
  // Holding the loader's work back keeps the load in its first stage for as long as the test
  // wants. The hook has to be in place before start_kit_load, and it captures held by reference,
  // so it must be removed before held goes away.
  set_kit_loader_start([&](std::function<void()> body) -> std::optional<std::string> {
    held.push_back(std::move(body));
    return std::nullopt;
  });
  const fs::path dir = lib / "dry-kicks";
  start_kit_load(KitLoadRequest{dir, {}, {}, 48000}, nullptr);
  Json r = kits();
  bool loading = false;
  for (const Json& e : r["in_memory"])
    if (e == Json{{"kit", "dry-kicks (loading)"}, {"mb", 0.0}, {"users", 0}}) loading = true;
  EXPECT_TRUE(loading) << r["in_memory"];
  EXPECT_FALSE(r["installed"][0].contains("memory_mb"));

  // A body may queue further work while it runs, and the loop runs that too. It is popped only
  // after it returns, and push_back on a deque leaves references to existing elements valid, so
  // the running function stays in place.
  while (!held.empty()) {
    held.front()();
    held.pop_front();
  }
  // The checks above are all EXPECT, so a failed one does not skip this reset.
  set_kit_loader_start(nullptr);
  r = kits();
  bool ready = false;
  // Once loaded, the entry goes by the kit's own name instead of its folder name with "(loading)".
  for (const Json& e : r["in_memory"])
    if (e["kit"] == "Dryness Kicks") ready = e["users"] == 0;
  EXPECT_TRUE(ready) << r["in_memory"];
  EXPECT_TRUE(r["installed"][0].contains("memory_mb"));
}

TEST(DruvonKitSizes, MegabytesHaveOneDecimalHalvesAway) {
  // 262144 bytes are 0.25 MB and round up to 0.3. The step from 0.0 to 0.1 lies at 0.05 MB, or
  // 52428.8 bytes, so 52428 and 52429 fall on either side of it.
  const std::pair<std::uint64_t, double> cases[] = {
      {0, 0.0}, {1572864, 1.5}, {262144, 0.3}, {52428, 0.0}, {52429, 0.1}, {1048576 * 12, 12.0}};
  for (const auto& [bytes, mb] : cases) EXPECT_EQ(megabytes_json(bytes), Json(mb)) << bytes;
}

TEST(DruvonFolderText, BytesThatAreNoUnicodeBecomeReplacementCharacters) {
  EXPECT_EQ(folder_text("/kits/caf\xC3\xA9"), "/kits/caf\xC3\xA9");
  // Each bad byte gets its own replacement character, EF BF BD, so two come out here. The literal
  // is split before b because b is a hex digit and would otherwise be read as part of the escape.
  EXPECT_EQ(folder_text("/kits/a\xFF\xFE" "b"), "/kits/a\xEF\xBF\xBD\xEF\xBF\xBD" "b");
}

}  // namespace
}  // namespace hm
