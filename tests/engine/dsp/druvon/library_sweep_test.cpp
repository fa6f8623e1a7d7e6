#include "engine/dsp/druvon/library_sweep.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "engine/dsp/druvon/kit_fixture.h"
#include "engine/dsp/druvon/kit_library.h"
#include "engine/util/atomic_file.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

// The id of a process that has ended.
long ended_pid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

void age(const fs::path& path, std::chrono::seconds by) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - by);
}

constexpr const char* kKit = R"({"name":"A","pads":[]})";

TEST(AtomicTempWriter, ReadsOnlyTheNamesTheWriterMakes) {
  struct Case {
    const char* name;
    std::optional<long> pid;
  };
  const Case cases[] = {
      {".packs-index.json.4242-1.tmp", 4242}, {".packs-index.json.7-123.tmp", 7},
      {".packs-index.json.tmp", std::nullopt}, {".packs-index.json.4242.tmp", std::nullopt},
      {".packs-index.json.42x-1.tmp", std::nullopt}, {".packs-index.json.-1.tmp", std::nullopt},
      {".packs-index.json.0-1.tmp", std::nullopt}, {".packs-index.json.4242-1.tmp.x", std::nullopt},
      {"other.json.4242-1.tmp", std::nullopt}, {".packs-index.json", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(atomic_temp_writer(c.name, ".packs-index.json"), c.pid) << c.name;
}

// One scan over a library holding every kind of leftover, live work and names that only look alike.
TEST(LibrarySweep, RemovesOnlyStaleLeftoversOfOurOwnNames) {
  testing::TempFolder kits;
  const fs::path& root = kits.path();
  const auto old = std::chrono::hours(1);
  const long gone = ended_pid();
  const std::string dead_tmp = ".packs-index.json." + std::to_string(gone) + "-3.tmp";
  const std::string live_tmp = ".packs-index.json." + std::to_string(getpid()) + "-1.tmp";
  const std::string new_tmp = ".packs-index.json." + std::to_string(gone) + "-4.tmp";
  for (const std::string& f : {dead_tmp, live_tmp, new_tmp, std::string("notes.") + std::to_string(gone) + "-1.tmp",
                               std::string(".packs-index.json")})
    write_file(root / f, "[]");
  write_file(root / ".installing-stale" / "pack.zip", "zip");
  write_file(root / ".installing-live" / "pack.zip", "zip");
  write_file(root / ".installing-fresh" / "pack.zip", "zip");
  write_file(root / ".installing-" / "x", "x");  // no id: not a name the installer makes
  write_file(root / ".hidden" / "kit.json", kKit);
  testing::write_kit(root, "a", kKit);
  write_file(root / ".replaced-a" / "kit.json", kKit);  // the kit it stood aside for is back
  write_file(root / ".replaced-b" / "kit.json", kKit);  // no kit b: it may be the only copy
  write_file(root / "user" / ".saving-mine" / "kit.json", kKit);
  write_file(root / "user" / ".installing-odd" / "x", "x");  // installs never work in user
  for (const char* p : {".installing-stale", ".installing-live", ".installing-", ".hidden", ".replaced-a",
                        ".replaced-b", "user/.saving-mine", "user/.installing-odd"})
    age(root / p, old);
  for (const std::string& f : {dead_tmp, live_tmp}) age(root / f, old);
  age(root / ("notes." + std::to_string(gone) + "-1.tmp"), old);
  fs::last_write_time(root / new_tmp, fs::file_time_type::clock::now() + std::chrono::hours(1));
  fs::last_write_time(root / ".installing-fresh", fs::file_time_type::clock::now() + std::chrono::hours(1));

  std::vector<InstalledKit> kits_found;
  {
    const WorkFolderClaim live(root / ".installing-live");
    kits_found = kit_roots(root);
  }
  ASSERT_EQ(kits_found.size(), 1u);
  EXPECT_EQ(kits_found[0].id, "a");

  for (const char* p : {".installing-stale", ".replaced-a", "user/.saving-mine"})
    EXPECT_FALSE(fs::exists(root / p)) << p;
  EXPECT_FALSE(fs::exists(root / dead_tmp));
  for (const std::string& p : {std::string(".installing-live"), std::string(".installing-fresh"), std::string(".installing-"),
                               std::string(".hidden"), std::string(".replaced-b"), std::string("user/.installing-odd"),
                               live_tmp, new_tmp, "notes." + std::to_string(gone) + "-1.tmp", std::string(".packs-index.json"),
                               std::string("a/kit.json")})
    EXPECT_TRUE(fs::exists(root / p)) << p;

  // Once its claim is let go, the work folder is a leftover like any other.
  kit_roots(root);
  EXPECT_FALSE(fs::exists(root / ".installing-live"));
}

// Work folders named with their writer's process id: a live writer's young folder may be one it
// has made and not claimed yet; an ended writer's, or one over an hour old, is a leftover.
TEST(LibrarySweep, AWorkFolderOfALiveWriterStaysUntilAnHourOld) {
  testing::TempFolder kits;
  const fs::path& root = kits.path();
  const std::string gone = std::to_string(ended_pid()), live = std::to_string(getpid());
  struct Case {
    std::string path;
    std::chrono::minutes age;
    bool removed;
  };
  const Case cases[] = {
      {"user/.saving-mine." + gone + "-1", std::chrono::minutes(2), true},
      {"user/.saving-mine." + live + "-2", std::chrono::minutes(2), false},
      {"user/.saving-mine." + live + "-3", std::chrono::minutes(61), true},
      {".installing-p.q." + gone + "-4", std::chrono::minutes(2), true},
      {".installing-p." + live + "-5", std::chrono::minutes(2), false},
      {".installing-p." + live + "-6", std::chrono::minutes(61), true},
  };
  for (const Case& c : cases) {
    write_file(root / c.path / "kit.json", kKit);
    age(root / c.path, c.age);
  }
  const fs::path claimed = root / ("user/.saving-mine." + gone + "-7");
  write_file(claimed / "kit.json", kKit);
  age(claimed, std::chrono::hours(2));
  {
    const WorkFolderClaim held(claimed);
    EXPECT_TRUE(kit_roots(root).empty());
  }
  for (const Case& c : cases) EXPECT_EQ(fs::exists(root / c.path), !c.removed) << c.path;
  EXPECT_TRUE(fs::exists(claimed)) << "a claim keeps any work folder";
}

TEST(LibrarySweep, WorkFolderNamesAreNeverShared) {
  const std::string a = work_folder_name(kSavingFolder, "same"), b = work_folder_name(kSavingFolder, "same");
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.starts_with(".saving-same." + std::to_string(getpid()) + "-")) << a;
  EXPECT_TRUE(work_folder_name(kInstallingFolder, "p").starts_with(".installing-p."));
}

TEST(LibrarySweep, ALinkNamedAsAWorkFolderIsNotFollowed) {
  testing::TempFolder kits, elsewhere;
  write_file(elsewhere / "keep.txt", "mine");
  fs::create_directory_symlink(elsewhere.path(), kits / ".installing-link");
  kit_roots(kits.path());
  EXPECT_TRUE(fs::exists(elsewhere / "keep.txt"));
}

}  // namespace
}  // namespace hm
