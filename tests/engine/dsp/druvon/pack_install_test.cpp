/*
 * Installs packs from a folder served through file URLs, or from a local TLS server, and checks
 * the kit folder, the progress document and the exact error text that result. The fixture
 * publishes zips with a matching or falsified index entry, and the tests then install directly or
 * start a background install and poll its progress. Nearly all failure cases end by listing the
 * library, since a refused pack must leave neither a work folder nor a change to what was there.
 * Progress, the library generation and the test overrides are shared by the whole process, so
 * tests compare generations with a value taken beforehand.
 */
#include "engine/dsp/druvon/pack_install.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/dsp/druvon/kit_fixture.h"
#include "engine/dsp/druvon/pack_fetch.h"
#include "engine/dsp/druvon/pack_index.h"
#include "engine/dsp/druvon/tls_server.h"
#include "engine/dsp/druvon/zip_writer.h"
#include "engine/util/json_write.h"
#include "support/run_in_processes.h"
#include "support/scoped_env.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using testing::make_zip;
using testing::ZipItem;

// The single sample named here is the one that one_kit_zip packs, so kit and archive agree.
constexpr const char* kKitJson = R"({"name":"Boom Room","pads":[{"note":36,"layers":[{"vel":[1,127],"rr":[{"files":{"main":"samples/k.wav"}}]}]}]})";

// Two calls must give identical bytes: the digest test hashes a second call's result against the
// zip made by the first. A prefix such as Top/ moves both entries into one top folder.
std::string one_kit_zip(const std::string& prefix = "") {
  return make_zip({{prefix + "kit.json", kKitJson}, {prefix + "samples/k.wav", std::string(5000, 'w')}});
}

// A pack server on disk: index.json and one zip per pack, reached through file://.
class Packs : public ::testing::Test {
 protected:
  // load_or_fetch_kit takes an id alone, so the library folder and the server reach it through the
  // environment.
  void SetUp() override {
    env.set("QUORVANE_KITS_DIR", kits.path().string());
    env.set("QUORVANE_PACKS_URL", base());
  }
  // Both overrides are global, and one left set would change how later tests download.
  void TearDown() override {
    set_fetch_ca_file_for_tests(std::nullopt);
    set_download_cap_for_tests(std::nullopt);
  }
  std::string base() const { return "file://" + server.path().string() + "/"; }
  // Publishes a pack; `size_delta` and `digest` falsify its index entry.
  void publish(const std::string& id, const std::string& name, const std::string& zip, long size_delta = 0,
               std::optional<std::string> digest = std::nullopt) {
    testing::write_file(server / (id + ".zip"), zip);
    // Entries are appended and the whole index is written out again. To publish an id a second
    // time a test must empty the index first, or the old entry stays beside the new one. The size
    // is reckoned as signed so that a delta of -1 works.
    index.push_back(Json{{"id", id},
                         {"name", name},
                         {"bytes", static_cast<std::uint64_t>(static_cast<long>(zip.size()) + size_delta)},
                         {"sha256", digest.value_or(sha256_hex(zip))}});
    testing::write_file(server / "index.json", index.dump());
  }
  std::variant<fs::path, std::string> install(const std::string& id) { return install_pack(kits.path(), base(), id); }
  // Success is turned into a fixed word, so one string comparison covers both outcomes and a
  // failed check prints the reason.
  std::string install_error(const std::string& id) {
    auto r = install(id);
    return std::holds_alternative<std::string>(r) ? std::get<std::string>(r) : "(installed)";
  }
  std::vector<std::string> kits_folder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(kits.path())) names.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted before they are compared with a
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }
  static PackProgress wait_until_finished(const std::string& id) {
    // Polls 1000 times at 10 ms, about ten seconds. On a timeout the failure is recorded and an
    // empty progress is returned, so the caller's own checks fail too.
    for (int i = 0; i < 1000; ++i) {
      auto p = pack_progress(id);
      if (p && (p->stage == "done" || p->stage == "failed")) return *p;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "no end for " << id;
    return {};
  }

  testing::ScopedEnv env;
  testing::TempFolder kits, server;
  Json index = Json::array();
};

TEST(PackNames, TitlesAndSafePaths) {
  EXPECT_EQ(title_from_id("gentle-rock-kit"), "Gentle Rock Kit");
  EXPECT_EQ(title_from_id("__a--b"), "A B");
  // The literals are split because a hex escape takes in every hex digit that follows, and the
  // letter e is one. The title raises the two-byte é at the start of a word and leaves the ß
  // inside one alone.
  EXPECT_EQ(title_from_id("stra\xC3\x9F" "e_\xC3\xA9t\xC3\xA9"), "Stra\xC3\x9F" "e \xC3\x89t\xC3\xA9");
  EXPECT_EQ(title_from_id("-_-"), "");
  // A backslash counts as a separator on every platform, which is why the backslash forms in the
  // list below must be refused as well.
  EXPECT_EQ(safe_relative_path("samples\\k.wav"), fs::path("samples/k.wav"));
  EXPECT_EQ(safe_relative_path("./a//b/."), fs::path("a/b"));
  // Covers paths that name nothing, climb out, start at a root, a drive or a share, or hold
  // control characters. a/../../x is refused although it begins inside the folder.
  for (const char* unsafe : {"", ".", "../x", "a/../../x", "/etc/x", "\\x", "C:\\x", "c:x", "\\\\server\\share\\x",
                             "a\nb", "tab\there"})
    EXPECT_FALSE(safe_relative_path(unsafe)) << unsafe;
}

TEST_F(Packs, InstallsByNameIntoTheIdsFolder) {
  publish("boom-room", "Boom Room", one_kit_zip());
  const std::uint64_t before = library_generation();
  ASSERT_TRUE(start_pack_install(kits.path(), base(), "boom room").empty());
  const PackProgress asked = wait_until_finished("boom room");
  EXPECT_EQ(asked.stage, "done");
  EXPECT_EQ(asked.name, "Boom Room");
  EXPECT_EQ(asked.path, kits / "boom-room");
  // The progress is filed under the text that was asked for and under the pack's id, so both
  // lookups must answer.
  const PackProgress own = *pack_progress("boom-room");
  EXPECT_EQ(own.stage, "done");
  EXPECT_EQ(own.bytes, own.total);
  // Asked for by name, the install raises the generation by two; the later one by id raises it by
  // one.
  EXPECT_EQ(library_generation(), before + 2);
  EXPECT_TRUE(fs::is_regular_file(kits / "boom-room/samples/k.wav"));
  // The exact listing also shows that no work folder is left behind.
  EXPECT_EQ(kits_folder(), (std::vector<std::string>{".packs-index.json", "boom-room"}));

  // Again, by its id: one more generation, the document of a finished install.
  ASSERT_TRUE(start_pack_install(kits.path(), base(), "boom-room").empty());
  EXPECT_EQ(wait_until_finished("boom-room").stage, "done");
  EXPECT_EQ(library_generation(), before + 3);
  auto doc = pack_progress("boom-room")->to_json();
  // The document is compared as text, so the key order, the null error and the plain numbers are
  // pinned along with the values.
  EXPECT_EQ(write_json(std::get<Json>(doc)),
            R"({"bytes":)" + std::to_string(own.bytes) + R"(,"error":null,"id":"boom-room","missing":false,"name":"Boom Room","path":")" +
                (kits / "boom-room").string() + R"(","stage":"done","total":)" + std::to_string(own.total) + "}");
}

TEST_F(Packs, RefusesPackIdsThatAreNotFolderNames) {
  for (const char* id : {"../x", "C:\\x", "a\\b", "", "User", ".hidden"}) {
    // Each id is added to the server's index just before it is asked for, so the refusal concerns
    // the id and not a missing pack. The capital in User does not let it through.
    index.push_back(Json{{"id", id}, {"name", "Pack " + std::to_string(index.size())}});
    testing::write_file(server / "index.json", index.dump());
    EXPECT_EQ(install_error(id), "pack id '" + std::string(id) + "' is not a folder name");
  }
  // The index copy is kept, but none of these ids led to a folder.
  EXPECT_EQ(kits_folder(), (std::vector<std::string>{".packs-index.json"}));
}

TEST_F(Packs, NamesTheKnownPacksForAMissingOne) {
  publish("a", "", one_kit_zip());
  publish("b", "", one_kit_zip());
  ASSERT_TRUE(start_pack_install(kits.path(), base(), "nope").empty());
  const PackProgress p = wait_until_finished("nope");
  // Both packs were published with an empty name, and the message lists them by id.
  EXPECT_EQ(p.error, "no pack 'nope' in the index. Packs: a, b");
  EXPECT_TRUE(p.missing);
  EXPECT_EQ(p.stage, "failed");
}

TEST_F(Packs, ChecksSizeAndDigest) {
  // The digest is given in capitals with blanks around it and must still match.
  publish("kit", "", one_kit_zip(), 0, "  " + [] {
    std::string d = sha256_hex(one_kit_zip());
    for (char& c : d) c = static_cast<char>(std::toupper(c));
    return d;
  }() + " ");
  EXPECT_TRUE(std::holds_alternative<fs::path>(install("kit")));
  const std::string zip = one_kit_zip("Top/");
  // The index claims one byte more than the zip holds, and the message states both numbers.
  publish("short", "", zip, 1);
  EXPECT_EQ(install_error("short"), "download size " + std::to_string(zip.size()) + " does not match the index (" +
                                        std::to_string(zip.size() + 1) + ")");
  publish("long", "", zip, -1);
  // Only the opening is pinned, so the byte count reported for a download longer than promised
  // stays open.
  EXPECT_EQ(install_error("long").substr(0, 14), "download size ");
  // The size is right here, so the digest alone must stop the install.
  publish("tampered", "", zip, 0, std::string(64, '0'));
  EXPECT_EQ(install_error("tampered"),
            "checksum mismatch: the download is damaged or not the published pack (got " + sha256_hex(zip) + ")");
  EXPECT_EQ(kits_folder(), (std::vector<std::string>{".packs-index.json", "kit"}));
}

TEST_F(Packs, AnArchiveOverACapLeavesTheInstalledKit) {
  publish("kit", "", one_kit_zip());
  ASSERT_TRUE(std::holds_alternative<fs::path>(install("kit")));
  const auto installed_size = fs::file_size(kits / "kit/samples/k.wav");
  // Emptied because publish appends; otherwise the first entry for kit would still be listed.
  index = Json::array();
  std::vector<ZipItem> many{{"kit.json", kKitJson}};
  // With kit.json this makes 65537 entries, one above the cap.
  for (int i = 0; i < 65536; ++i) many.push_back({"samples/" + std::to_string(i), "", 0});
  publish("kit", "", make_zip(many));
  EXPECT_EQ(install_error("kit"), "the pack has more than 65536 entries");
  index = Json::array();
  // Each of the three holds one byte but claims more: twice 4294967295 plus 3 is 8589934593, one
  // byte above 8 GiB even before kit.json is counted. The claimed sizes alone must be enough to
  // refuse the pack.
  publish("kit", "", make_zip({{"kit.json", kKitJson},
                               {"a", "x", 0, std::nullopt, 0xFFFFFFFFu},
                               {"b", "x", 0, std::nullopt, 0xFFFFFFFFu},
                               {"c", "x", 0, std::nullopt, 3}}));
  EXPECT_EQ(install_error("kit"), "the pack would unpack to more than 8 GiB");
  index = Json::array();
  publish("kit", "", one_kit_zip());
  set_download_cap_for_tests(100);
  EXPECT_EQ(install_error("kit"), "the download is larger than 100 bytes");
  // Three refused updates later the first install's sample still has its old size.
  EXPECT_EQ(fs::file_size(kits / "kit/samples/k.wav"), installed_size);
  EXPECT_EQ(kits_folder(), (std::vector<std::string>{".packs-index.json", "kit"}));
}

TEST_F(Packs, UnpacksOneTopFolderAndSkipsTheRest) {
  // The kit lies one folder down, and that folder's content becomes the kit. The sibling folder,
  // the __MACOSX entry and the file with the ._ prefix are left out.
  publish("top", "", make_zip({{"Top/kit.json", kKitJson},
                               {"Top/samples/k.wav", "wave"},
                               {"Top/__MACOSX/junk", "j"},
                               {"Top/samples/._k.wav", "fork"},
                               {"Other/x.txt", "x"}}));
  ASSERT_TRUE(std::holds_alternative<fs::path>(install("top")));
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(kits / "top"))
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), kits / "top").string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{".pack-install", "kit.json", "samples/k.wav"})) << "the install's mark, then the kit";

  // Two folders down is too deep for kit.json to be found.
  publish("deep", "", make_zip({{"a/b/kit.json", kKitJson}}));
  EXPECT_EQ(install_error("deep"), "the pack has no kit.json");
  publish("evil", "", make_zip({{"kit.json", kKitJson}, {"../evil.wav", "x"}}));
  EXPECT_EQ(install_error("evil"), "unsafe path in pack: ../evil.wav");
  // The entry names are harmless here; it is a sample path inside kit.json that leads out of the
  // folder, and that refuses the pack too.
  publish("evil2", "", make_zip({{"kit.json", R"({"pads":[{"note":36,"layers":[{"vel":[1,127],"rr":[{"files":{"main":"../../secret"}}]}]}]})"}}));
  EXPECT_EQ(install_error("evil2"), "unsafe path in pack: ../../secret");
  // One step up from a work folder is the library itself, which the listing below covers. This
  // looks one level higher.
  EXPECT_FALSE(fs::exists(kits.path().parent_path() / "evil.wav"));
  EXPECT_EQ(kits_folder(), (std::vector<std::string>{".packs-index.json", "top"}));
}

// A file that cannot be opened gives an empty string, so the cases without a kit.json can be
// compared before and after in the same way.
std::string text_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder at a pack's place is replaced only when an install of that pack made it: it carries
// the pack's mark as a file of its own, or, unmarked (installed before marks), holds nothing but
// the pack's own bytes. What its kind alone refuses is refused before the download.
TEST_F(Packs, ReplacesOnlyAFolderThePackInstalled) {
  testing::TempFolder elsewhere;
  // The targets of the links lie outside the library, so a replacement that followed a link would
  // show up here.
  testing::write_kit(elsewhere.path(), "linked", kKitJson);
  testing::write_file(elsewhere / "mark", "linked-mark\n");
  // before_download tells whether the folder can be refused for what it is, or only once the
  // pack's bytes are there to compare with.
  struct Case {
    const char* id;
    std::function<void(const fs::path&)> lay_out;
    bool replaced;
    bool before_download;
  };
  const Case cases[] = {
      {"own", [](const fs::path& at) {
         testing::write_kit(at.parent_path(), at.filename(), kKitJson);
         testing::write_file(at / "samples/k.wav", "my own take");
         testing::write_file(at / "notes.txt", "mine");
       }, false, false},
      {"same-names", [](const fs::path& at) {
         testing::write_kit(at.parent_path(), at.filename(), R"({"name":"My own kit","pads":[]})");
         testing::write_file(at / "samples/k.wav", "my own take");
       }, false, false},
      {"other-mark", [](const fs::path& at) {
         testing::write_kit(at.parent_path(), at.filename(), kKitJson);
         // The mark is a plain file but names another pack.
         testing::write_file(at / ".pack-install", "other\n");
       }, false, true},
      {"linked-mark", [&](const fs::path& at) {
         testing::write_kit(at.parent_path(), at.filename(), kKitJson);
         testing::write_file(at / "notes.txt", "mine");
         // Read through the link, the mark holds just the text this id needs; it is refused
         // because it is a link.
         fs::create_symlink(elsewhere / "mark", at / ".pack-install");
       }, false, true},
      {"link", [&](const fs::path& at) { fs::create_directory_symlink(elsewhere / "linked", at); }, false, true},
      {"file", [](const fs::path& at) { testing::write_file(at, "a file"); }, false, true},
      {"unmarked", [](const fs::path& at) {
         testing::write_kit(at.parent_path(), at.filename(), kKitJson);
         // Byte for byte the pack's own content, so it is replaced although it carries no mark,
         // and it has one afterwards.
         testing::write_file(at / "samples/k.wav", std::string(5000, 'w'));
       }, true, false},
  };
  for (const Case& c : cases) {
    publish(c.id, "", one_kit_zip());
    const fs::path at = kits / c.id;
    c.lay_out(at);
    // Taken without following links, so a link turned into a real folder would be noticed.
    const auto before = fs::symlink_status(at).type();
    const std::string kit_json = text_of(at / "kit.json"), sample = text_of(at / "samples/k.wav");
    if (c.replaced) {
      EXPECT_EQ(install_error(c.id), "(installed)") << c.id;
      EXPECT_EQ(text_of(at / ".pack-install"), std::string(c.id) + "\n") << c.id;
      EXPECT_EQ(text_of(at / "samples/k.wav"), std::string(5000, 'w')) << c.id;
    } else {
      EXPECT_EQ(install_error(c.id), "a kit of your own is at " + at.string() + "; move it to install the pack");
      EXPECT_EQ(fs::symlink_status(at).type(), before) << c.id;
      EXPECT_EQ(text_of(at / "kit.json"), kit_json) << c.id;
      EXPECT_EQ(text_of(at / "samples/k.wav"), sample) << c.id;
      // No bytes counted means that the download had not begun when the install was refused.
      EXPECT_EQ(pack_progress(c.id)->bytes == 0, c.before_download) << c.id;
    }
  }
  EXPECT_EQ(text_of(kits / "own/notes.txt"), "mine");
  EXPECT_EQ(text_of(kits / "linked-mark/notes.txt"), "mine");
  // The mark must still be a link and not a copy of what it points to.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(kits / "linked-mark/.pack-install")));
  EXPECT_EQ(text_of(elsewhere / "linked/kit.json"), kKitJson);
  EXPECT_EQ(kits_folder(), (std::vector<std::string>{".packs-index.json", "file", "link", "linked-mark", "other-mark",
                                                     "own", "same-names", "unmarked"}))
      << "no work folder stays";
}

// A kit.json that no longer reads: in a folder the pack's install marked, the pack is fetched
// again as for a missing kit; in a folder without the mark it is the user's to mend.
TEST_F(Packs, ADamagedPackKitIsFetchedAgain) {
  for (const char* id : {"damaged-pack", "damaged-own"}) {
    publish(id, "", one_kit_zip());
    testing::write_file(kits / id / "kit.json", "{damaged");
  }
  // The mark is the one difference between the two damaged folders.
  testing::write_file(kits / "damaged-pack" / kPackMark, "damaged-pack\n");
  // No id is returned because no fetch is started; for the marked folder the id comes back and the
  // install runs in the background.
  EXPECT_EQ(load_or_fetch_kit("damaged-own"), std::nullopt);
  EXPECT_EQ(load_or_fetch_kit("damaged-pack"), "damaged-pack");
  EXPECT_EQ(wait_until_finished("damaged-pack").stage, "done");
  EXPECT_EQ(text_of(kits / "damaged-pack/kit.json"), kKitJson);
  // No progress at all under this id shows that an install was not even tried.
  EXPECT_FALSE(pack_progress("damaged-own"));
  EXPECT_EQ(text_of(kits / "damaged-own/kit.json"), "{damaged");
}

TEST_F(Packs, AnInstallThatCannotLockTheLibrarySaysSo) {
  publish("kit", "", one_kit_zip());
  // Both the folder lock and its lock file fail while this object lives, so the move cannot take
  // place. The install has to report that and leave no kit folder.
  const testing::FailingLocks no_locks(ENOLCK, /*every_lock=*/true);
  EXPECT_EQ(install_error("kit"), "cannot lock " + kits.path().string() + " to move a kit: " + std::strerror(ENOLCK));
  EXPECT_FALSE(fs::exists(kits / "kit"));
}

TEST_F(Packs, AnInstalledPackIsUpdatedInPlace) {
  publish("kit", "", one_kit_zip());
  ASSERT_EQ(install_error("kit"), "(installed)");
  index = Json::array();
  // Unlike the unmarked folder above, this one holds other bytes than the new pack; the mark from
  // the first install is what permits the replacement.
  publish("kit", "", make_zip({{"kit.json", kKitJson}, {"samples/k.wav", "newer"}, {"samples/s.wav", "snare"}}));
  ASSERT_EQ(install_error("kit"), "(installed)");
  EXPECT_EQ(text_of(kits / "kit/samples/k.wav"), "newer");
  EXPECT_EQ(text_of(kits / "kit/samples/s.wav"), "snare");
  EXPECT_EQ(text_of(kits / "kit/.pack-install"), "kit\n");
  EXPECT_EQ(kits_folder(), (std::vector<std::string>{".packs-index.json", "kit"}));
}

// Two hosts installing one pack at once: each in a work folder of its own, the last move wins whole.
TEST_F(Packs, InstallsOfOnePackInSeveralProcessesAtOnce) {
  publish("kit", "Kit", make_zip({{"kit.json", kKitJson}, {"samples/k.wav", std::string(200000, 'w')}}));
  // The first round installs into an empty library, the later ones replace a folder that is
  // already there.
  for (int round = 0; round < 3; ++round) {
    const auto answers = testing::run_in_processes(4, [&](int i) {
      // Odd processes ask by id and even ones by name, and both must end in the same folder.
      auto r = install(i % 2 ? "kit" : "Kit");
      return std::holds_alternative<fs::path>(r) ? std::string("installed") : std::get<std::string>(r);
    });
    // The answer is optional, so a process that ended without one fails this check as well.
    for (const auto& answer : answers) EXPECT_EQ(answer, std::optional<std::string>("installed")) << "round " << round;
    EXPECT_EQ(kits_folder(), (std::vector<std::string>{".packs-index.json", "kit"}));
    EXPECT_EQ(fs::file_size(kits / "kit/samples/k.wav"), 200000u);
    EXPECT_EQ(text_of(kits / "kit/.pack-install"), "kit\n");
  }
}

TEST_F(Packs, AKeptIndexThatDisagreesIsAskedAgainOnline) {
  const std::string zip = one_kit_zip();
  publish("kit", "", zip);
  // The kept copy promises a digest the server no longer publishes.
  testing::write_file(kits / ".packs-index.json", R"([")" + base() + R"(",[{"id":"kit","bytes":)" +
                                                      std::to_string(zip.size()) + R"(,"sha256":")" +
                                                      std::string(64, 'a') + R"("}]])");
  // Confirms that the stale copy is what a load without refresh returns, or the install below
  // would prove nothing.
  ASSERT_EQ(load_pack_index(kits.path(), base(), false).packs.at(0).sha256, std::string(64, 'a'));
  auto r = install("kit");
  // The streamed text is evaluated only when the check fails. On success the variant holds a path,
  // and getting the string would throw.
  EXPECT_TRUE(std::holds_alternative<fs::path>(r)) << std::get<std::string>(r);
}

TEST_F(Packs, FetchOnceAndJoin) {
  publish("boom-room", "Boom Room", one_kit_zip());
  const std::uint64_t before = library_generation();
  load_or_fetch_kit("boom-room");
  // Whether the first fetch is still running or already done, this call must not start another.
  // The generation rising by exactly one shows it.
  load_or_fetch_kit("boom-room");
  EXPECT_EQ(wait_until_finished("boom-room").stage, "done");
  EXPECT_EQ(library_generation(), before + 1);
  load_or_fetch_kit("boom-room");  // found now: nothing to do
  EXPECT_EQ(library_generation(), before + 1);
}

TEST_F(Packs, PackIndexDocuments) {
  EXPECT_TRUE(parse_pack_index("[]").error.empty());
  const PackIndexRead one = parse_pack_index(R"([{"id":"x"}])");
  ASSERT_EQ(one.packs.size(), 1u);
  // An id is enough for an entry; the other fields must equal those of a default PackInfo.
  PackInfo only_id;
  only_id.id = "x";
  EXPECT_EQ(one.packs[0], only_id);
  // In turn a missing id, a fractional size, a negative size, a repeated field and text after the
  // end.
  for (const char* bad : {R"([{"name":"x"}])", R"([{"id":"x","bytes":1.5}])", R"([{"id":"x","bytes":-1}])",
                          R"([{"id":"x","id":"y"}])", R"([] x)"})
    EXPECT_FALSE(parse_pack_index(bad).error.empty()) << bad;
  testing::write_file(server / "index.json", R"([{"name":"x"}])");
  // The 30 characters end with the first letter of the parser's own reason, so the prefix is
  // pinned and the rest is not.
  EXPECT_EQ(load_pack_index(kits.path(), base(), true).error.substr(0, 30), "the pack index is not valid: m");
  EXPECT_TRUE(load_pack_index(kits.path(), base(), false).packs.empty());
  // The kept copy has the address but lacks the list of packs. It is read as no packs.
  testing::write_file(kits / ".packs-index.json", R"([")" + base() + R"("])");
  EXPECT_TRUE(load_pack_index(kits.path(), base(), false).packs.empty());
}

TEST_F(Packs, HttpsWithTheTestAuthorityOnly) {
  testing::TlsServer tls(server / "ca.pem");
  const std::string zip = one_kit_zip();
  // The second pack is listed without size or digest, which is accepted over https, so its install
  // gets as far as the download.
  tls.route("/index.json", {200, Json::array({Json{{"id", "net"}, {"name", "Net"}, {"bytes", zip.size()},
                                                   {"sha256", sha256_hex(zip)}},
                                              Json{{"id", "moved"}, {"name", "Moved"}}})
                                      .dump(), ""});
  tls.route("/net.zip", {200, zip, ""});
  // Sends an https download on to plain http, which must end as a failed download.
  tls.route("/moved.zip", {302, "", "http://localhost:1/moved.zip"});

  // The test authority is not set yet, so the certificate cannot be verified and the install
  // fails. The same call succeeds once the authority is given.
  auto refused = install_pack(kits.path(), tls.base(), "net");
  ASSERT_TRUE(std::holds_alternative<std::string>(refused));
  EXPECT_EQ(std::get<std::string>(refused).substr(0, 16), "download failed ");

  set_fetch_ca_file_for_tests(server / "ca.pem");
  auto r = install_pack(kits.path(), tls.base(), "net");
  ASSERT_TRUE(std::holds_alternative<fs::path>(r)) << std::get<std::string>(r);
  EXPECT_EQ(pack_progress("net")->bytes, zip.size());
  EXPECT_EQ(pack_progress("net")->total, zip.size());
  auto moved = install_pack(kits.path(), tls.base(), "moved");
  ASSERT_TRUE(std::holds_alternative<std::string>(moved));
  EXPECT_EQ(std::get<std::string>(moved).substr(0, 16), "download failed ");
  std::string body;
  // The sink returns an empty string to say that it took the bytes without a fault.
  auto sink = [&](const char* p, std::size_t n) {
    body.append(p, n);
    return std::string();
  };
  // No route was set for this name, so the server's status must appear in the message.
  EXPECT_EQ(fetch_url(tls.base() + "gone.zip", sink, [](std::uint64_t, std::uint64_t) {}),
            "download failed (" + tls.base() + "gone.zip): HTTP 404");
  EXPECT_EQ(fetch_url("ftp://x/y", sink, [](std::uint64_t, std::uint64_t) {}), "not a URL: ftp://x/y");
  // A plain-http pack without a published digest is refused before anything is fetched.
  testing::write_file(kits / ".packs-index.json", R"(["http://localhost:1/",[{"id":"plain"}]])");
  // The kept index supplies the entry, and its lack of a digest settles the refusal. If the
  // install succeeded, getting the string would throw and fail the test.
  EXPECT_EQ(std::get<std::string>(install_pack(kits.path(), "http://localhost:1/", "plain")),
            "the pack has no checksum, so it installs only over https");
}

}  // namespace
}  // namespace hm
