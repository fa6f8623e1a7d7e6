/*
 * Checks how a kit is found on disk, from environment variables down to a single folder. Each
 * library test builds a throwaway tree with TempFolder and write_kit, then hands its root to
 * kit_roots for the whole list or to find_kit for one entry. resolve_kit_dir takes no root: it
 * works from a DruvonState and reads the library's place from QUORVANE_KITS_DIR, so its test sets
 * that variable through ScopedEnv. Kits that fail to parse are expected as entries carrying an
 * error, not as absences.
 */
#include "engine/dsp/druvon/kit_library.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/dsp/druvon/druvon_state.h"
#include "engine/dsp/druvon/kit_fixture.h"
#include "support/scoped_env.h"

namespace hm {
namespace {

namespace fs = std::filesystem;

TEST(KitsDir, VariableUnchangedElseMusicFolder) {
  testing::ScopedEnv env;
  // The outer spaces and the trailing slash must survive: the value is a path taken as written,
  // with no trimming.
  env.set("QUORVANE_KITS_DIR", " /odd place/ ");
  EXPECT_EQ(kits_dir(), fs::path(" /odd place/ "));
  env.set("HOME", "/home/pat");
  env.set("XDG_MUSIC_DIR", "/media/music");
  env.set("QUORVANE_KITS_DIR", "");  // empty counts as unset
  EXPECT_EQ(kits_dir(), fs::path("/media/music/Quorvane/Kits"));
  env.clear("QUORVANE_KITS_DIR");
  EXPECT_EQ(kits_dir(), fs::path("/media/music/Quorvane/Kits"));
}

TEST(PacksUrl, VariableGetsATrailingSlash) {
  testing::ScopedEnv env;
  env.set("QUORVANE_PACKS_URL", "https://example.test/p");
  EXPECT_EQ(packs_url(), "https://example.test/p/");
  env.set("QUORVANE_PACKS_URL", "file:///srv/packs/");
  EXPECT_EQ(packs_url(), "file:///srv/packs/");
  env.set("QUORVANE_PACKS_URL", "");
  EXPECT_EQ(packs_url(), "/");
  env.set("QUORVANE_PACKS_URL", "https://bad\xFF/");  // not UTF-8: the built-in address
  const std::string builtin = packs_url();
  env.clear("QUORVANE_PACKS_URL");
  EXPECT_EQ(packs_url(), builtin);
  // Only the scheme and the last folder are pinned, so the host can change without touching this
  // test.
  EXPECT_EQ(builtin.substr(0, 8), "https://");
  EXPECT_EQ(builtin.substr(builtin.size() - 7), "/packs/");
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

using testing::TempFolder;
using testing::write_kit;

// Keeps the list's order, so comparing its result checks the sorting as well as which kits were
// found.
std::vector<std::string> ids(const std::vector<InstalledKit>& kits) {
  std::vector<std::string> out;
  for (const InstalledKit& k : kits) out.push_back(k.id);
  return out;
}

TEST(KitRoots, ListsKitFoldersOfBothRootsSortedByName) {
  TempFolder lib;
  write_kit(lib.path(), "zed", R"({"name":"zed","category":"Acoustic"})");
  write_kit(lib.path(), "alpha", R"({"name":"Alpha"})");
  write_kit(lib.path(), "beta", R"({"name":"beta"})");
  // Has a kit.json that parses, yet must stay out of the list. The next two folders are left out
  // as well: in one kit.json is a directory, the other has none.
  write_kit(lib.path(), ".installing-x", "{}");
  std::filesystem::create_directories(lib / "dirkit/kit.json");
  std::filesystem::create_directories(lib / "nokit");
  write_kit(lib.path(), "broken", "{");
  write_kit(lib / "user", "mine", R"({"name":"Mine"})");
  testing::write_file(lib / "alpha/samples/a.wav", std::string(1000, 'x'));
  testing::write_file(lib / "alpha/samples/deep/b.wav", std::string(24, 'x'));
  // A link back to its own ancestor makes a cycle; a walk that followed it would count the samples
  // again at every turn.
  std::filesystem::create_directory_symlink(lib / "alpha", lib / "alpha/samples/deep/up");

  const std::vector<InstalledKit> kits = kit_roots(lib.path());
  // The library's own kits come first and the user's after them, each group sorted apart: "mine"
  // follows "zed".
  EXPECT_EQ(ids(kits), (std::vector<std::string>{"alpha", "beta", "broken", "zed", "mine"}));
  // 1000 + 24 bytes from the two sample files, the nested one included; kit.json itself is not
  // counted.
  EXPECT_EQ(kits[0].disk_bytes, 1024u);
  EXPECT_EQ(kits[1].disk_bytes, 0u);
  // A manifest without a category lists as electronic; a stated one is lower-cased, and a kit
  // under user/ is always "user".
  EXPECT_EQ(kits[0].category, "electronic");
  EXPECT_EQ(kits[3].category, "acoustic");
  EXPECT_EQ(kits[4].category, "user");
  EXPECT_TRUE(kits[4].user);
  EXPECT_FALSE(kits[0].user);
  for (const InstalledKit& k : kits)
    EXPECT_EQ(k.error.empty(), k.id != "broken") << k.id;
  EXPECT_TRUE(kit_roots(lib / "missing").empty());
}

// Links in a kit's samples are never walked: a samples folder linked to "/" lists the kit at once
// with nothing counted, and a lookup of another kit by name does not wait on it either.
TEST(KitRoots, LinkedSamplesCostTheScanNothing) {
  TempFolder lib;
  write_kit(lib.path(), "rooted", R"({"name":"Rooted"})");
  std::filesystem::create_directory_symlink("/", lib / "rooted/samples");
  write_kit(lib.path(), "linked", R"({"name":"Linked"})");
  testing::write_file(lib / "linked/samples/own.wav", std::string(100, 'x'));
  // Lies outside every kit folder. Following the link to it would make the linked kit 5100 bytes
  // instead of 100.
  testing::write_file(lib / "big.bin", std::string(5000, 'x'));
  std::filesystem::create_symlink(lib / "big.bin", lib / "linked/samples/far.wav");
  std::filesystem::create_directory_symlink("/", lib / "linked/samples/root");
  write_kit(lib / "user", "mine", R"({"name":"Mine"})");

  const auto start = std::chrono::steady_clock::now();
  const std::vector<InstalledKit> kits = kit_roots(lib.path());
  const std::optional<InstalledKit> mine = find_kit(lib.path(), "Mine");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  ASSERT_EQ(ids(kits), (std::vector<std::string>{"linked", "rooted", "mine"}));
  EXPECT_EQ(kits[0].disk_bytes, 100u) << "a link to a file is not the kit's";
  EXPECT_EQ(kits[1].disk_bytes, 0u);
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->path, lib / "user/mine");
}

// A kit whose kit.json does not read lists by its folder's name with the manifest's fault, so
// that a lookup finds it and its load says why.
TEST(KitRoots, AKitThatDoesNotReadListsWithItsFault) {
  TempFolder lib;
  // The comma is missing after "K", so the parser stops at the quote that opens "pads", the 14th
  // character.
  write_kit(lib.path(), "k", R"({"name": "K" "pads": []})");
  // The three bytes ahead of the braces are a UTF-8 byte order mark, which the parser refuses at
  // column 1.
  write_kit(lib / "user", "mine", "\xEF\xBB\xBF{}");
  const std::vector<InstalledKit> kits = kit_roots(lib.path());
  ASSERT_EQ(ids(kits), (std::vector<std::string>{"k", "mine"}));
  // Lower case, from the folder: the "K" in the manifest is not used once parsing has failed.
  EXPECT_EQ(kits[0].name, "k");
  EXPECT_EQ(kits[0].pads, 0u);
  EXPECT_EQ(kits[0].path, lib / "k");
  EXPECT_EQ(kits[0].error, (lib / "k/kit.json").string() + " is not a valid kit: expected `,` or `}` at line 1 column 14");
  EXPECT_TRUE(kits[1].user);
  EXPECT_EQ(kits[1].category, "user");
  EXPECT_EQ(kits[1].error, (lib / "user/mine/kit.json").string() + " is not a valid kit: expected value at line 1 column 1");
  ASSERT_TRUE(find_kit(lib.path(), "k"));
  EXPECT_EQ(find_kit(lib.path(), "k")->error, kits[0].error);
  EXPECT_EQ(find_kit(lib.path(), (lib / "user/mine").string())->error, kits[1].error);
}

TEST(LessIgnoreCase, LowerCaseBytes) {
  EXPECT_TRUE(less_ignore_case("alpha", "Beta"));
  // Names equal but for case are not less than each other, as a sort's ordering requires.
  EXPECT_FALSE(less_ignore_case("BETA", "beta"));
  EXPECT_TRUE(less_ignore_case("Ab", "abc"));
  EXPECT_TRUE(less_ignore_case("z", "\xC3\x89t\xC3\xA9"));  // É sorts by its lower-case bytes
}

// Each removal takes away the current winner, so that the next weaker rule decides the same search
// text.
TEST(FindKit, SlugThenNameThenPart) {
  TempFolder lib;
  write_kit(lib.path(), "boom-room", R"({"name":"The Boom"})");
  write_kit(lib.path(), "other", R"({"name":"BOOM ROOM"})");
  write_kit(lib.path(), "third", R"({"name":"Boom Room Live"})");
  write_kit(lib / "user", "boom-room", R"({"name":"My Boom"})");
  // Three kits compete: the library's id wins over the user kit with the same id and over "other",
  // whose name is the very text searched for.
  EXPECT_EQ(find_kit(lib.path(), "Boom Room")->path, lib / "boom-room");
  std::filesystem::remove_all(lib / "boom-room");
  auto by_name = find_kit(lib.path(), "Boom Room");
  EXPECT_EQ(by_name->id, "boom-room");  // the saved kit's id now comes first
  EXPECT_TRUE(by_name->user);
  std::filesystem::remove_all(lib / "user");
  EXPECT_EQ(find_kit(lib.path(), " boom room ")->id, "other");
  std::filesystem::remove_all(lib / "other");
  // No id or full name matches any more; the text is found as part of "Boom Room Live".
  EXPECT_EQ(find_kit(lib.path(), "Boom Room")->id, "third");
  EXPECT_EQ(find_kit(lib.path(), "hir")->id, "third");  // part of the id
}

TEST(FindKit, BlankFindsTheFirstAndEmptySlugsMatchNoId) {
  TempFolder lib;
  write_kit(lib.path(), "b-kit", R"({"name":"B"})");
  write_kit(lib.path(), "a-kit", R"({"name":"A"})");
  EXPECT_EQ(find_kit(lib.path(), "")->id, "a-kit");
  EXPECT_EQ(find_kit(lib.path(), "  ")->id, "a-kit");
  // Text that leaves an empty slug must find nothing. An empty string is part of every id, so
  // matching on it would return a-kit.
  EXPECT_FALSE(find_kit(lib.path(), "!!!"));
  EXPECT_FALSE(find_kit(lib.path(), "\xD0\xB1\xD0\xB0"));
  EXPECT_FALSE(find_kit(lib.path(), "nothing"));
}

TEST(FindKit, FolderTestSetsTheUserFlag) {
  TempFolder lib, elsewhere;
  const auto outside = write_kit(elsewhere.path(), "mine", R"({"name":"Outside"})");
  const auto saved = write_kit(lib / "user", "saved", "{}");
  auto a = find_kit(lib.path(), outside.string());
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name, "Outside");
  EXPECT_FALSE(a->user);
  auto b = find_kit(lib.path(), saved.string());
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->user);
  testing::write_file(outside / "kit.json", "{");
  // A folder whose kit.json fails is that folder's kit, carrying the fault; no search follows.
  const auto failed = find_kit(lib.path(), outside.string());
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->path, outside);
  EXPECT_NE(failed->error, "");
  testing::ScopedEnv env;
  // The tilde expands through HOME, so "~/mine" leads to the outside folder, whose manifest is
  // made readable again first.
  env.set("HOME", elsewhere.path().string());
  testing::write_file(outside / "kit.json", "{}");
  EXPECT_EQ(find_kit(lib.path(), "~/mine")->id, "mine");
}

TEST(ResolveKitDir, FolderThenIdThenLastComponent) {
  TempFolder lib, elsewhere;
  testing::ScopedEnv env;
  env.set("QUORVANE_KITS_DIR", lib.path().string());
  write_kit(lib.path(), "boom-room", "{}");
  const auto outside = write_kit(elsewhere.path(), "own", "{}");
  DruvonState s;
  // A state naming no kit resolves to nothing even though the library holds one, unlike a blank
  // find_kit, which gives the first.
  EXPECT_FALSE(resolve_kit_dir(s));
  s.kit = outside.string();
  EXPECT_EQ(resolve_kit_dir(s), outside);
  // The text before the NUL names a kit.json; the whole text names no kit folder.
  s.kit = (outside / "kit.json").string() + std::string(1, '\0');
  EXPECT_FALSE(resolve_kit_dir(s));
  EXPECT_FALSE(find_kit(lib.path(), *s.kit));
  // This folder does not exist, so its last component, boom-room, is looked up as an id in the
  // library.
  s.kit = (elsewhere / "gone/boom-room").string();
  EXPECT_EQ(resolve_kit_dir(s), lib / "boom-room");
  // An id that is set but not found ends the search: the path still ends in boom-room, yet is no
  // longer tried that way.
  s.kit_id = "nope";
  EXPECT_FALSE(resolve_kit_dir(s));
  s.kit.reset();
  s.kit_id = "boom-room";
  EXPECT_EQ(resolve_kit_dir(s), lib / "boom-room");
}

}  // namespace
}  // namespace hm
