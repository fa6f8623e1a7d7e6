#include "engine/dsp/druvon/library_sweep.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>

#include "engine/dsp/druvon/kit_fixture.h"
#include "engine/dsp/druvon/kit_library.h"
#include "engine/jobs/background_jobs.h"
#include "engine/util/atomic_file.h"

namespace hm {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

// The id of a process that has ended.
long ended_pid() {
  drain_jobs();  // a child inherits every thread's record; one nobody joined fails a sanitizer's exit check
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
  const std::string own_aside = work_folder_name(kReplacedFolder, "a"), lone_aside = work_folder_name(kReplacedFolder, "b");
  write_file(root / own_aside / "kit.json", kKit);
  write_file(root / lone_aside / "kit.json", kKit);
  fs::create_directory_symlink(root / "a", root / "q");  // q is some other kit, not the one set aside
  write_file(root / ".replaced-q" / "kit.json", kKit);
  write_file(root / "user" / ".saving-mine" / "kit.json", kKit);
  write_file(root / "user" / ".installing-odd" / "x", "x");  // installs never work in user
  for (const std::string p : {".installing-stale", ".installing-live", ".installing-", ".hidden", ".replaced-a",
                               ".replaced-b", ".replaced-q", "user/.saving-mine", "user/.installing-odd"})
    age(root / p, old);
  for (const std::string& p : {own_aside, lone_aside}) age(root / p, old);
  for (const std::string& f : {dead_tmp, live_tmp}) age(root / f, old);
  age(root / ("notes." + std::to_string(gone) + "-1.tmp"), old);
  fs::last_write_time(root / new_tmp, fs::file_time_type::clock::now() + std::chrono::hours(1));
  fs::last_write_time(root / ".installing-fresh", fs::file_time_type::clock::now() + std::chrono::hours(1));

  std::vector<InstalledKit> kits_found;
  {
    const WorkFolderClaim live(root / ".installing-live");
    kits_found = kit_roots(root);
  }
  std::set<fs::path> found;
  for (const InstalledKit& k : kits_found) found.insert(k.path);
  EXPECT_EQ(found, (std::set<fs::path>{root / "a", root / "q"}));

  for (const std::string& p : {std::string(".installing-stale"), std::string(".replaced-a"), own_aside,
                               std::string("user/.saving-mine")})
    EXPECT_FALSE(fs::exists(root / p)) << p;
  EXPECT_FALSE(fs::exists(root / dead_tmp));
  for (const std::string& p : {std::string(".installing-live"), std::string(".installing-fresh"), std::string(".installing-"),
                               std::string(".hidden"), std::string(".replaced-b"), lone_aside,
                               std::string(".replaced-q"), std::string("user/.installing-odd"),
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

// While a move into the root may be under way an aside may be the kit it is moving: it stays.
TEST(LibrarySweep, AnAsideStaysWhileTheRootIsClaimed) {
  testing::TempFolder kits;
  testing::write_kit(kits.path(), "a", kKit);
  write_file(kits / ".replaced-a" / "kit.json", kKit);
  age(kits / ".replaced-a", std::chrono::hours(1));
  {
    const RootClaim moving(kits.path());
    kit_roots(kits.path());
    EXPECT_TRUE(fs::exists(kits / ".replaced-a"));
  }
  kit_roots(kits.path());
  EXPECT_FALSE(fs::exists(kits / ".replaced-a"));
}

// Where the file system has no flock the root's lock file serves, still one holder at a time;
// where no lock works at all the claim says why.
TEST(RootClaim, FallsBackToALockFileElseSaysWhy) {
  testing::TempFolder kits;
  const std::string cannot = "cannot lock " + kits.path().string() + " to move a kit: ";
  {
    const RootClaim first(kits.path());
    const RootClaim second(kits.path(), RootClaim::Wait::not_at_all);
    EXPECT_TRUE(first.held()) << first.fault();
    EXPECT_EQ(second.fault(), cannot + std::strerror(EWOULDBLOCK));
  }
  {
    const testing::FailingLocks no_flock(ENOLCK, /*every_lock=*/false);
    const RootClaim first(kits.path());
    const RootClaim second(kits.path(), RootClaim::Wait::not_at_all);
    EXPECT_TRUE(first.held()) << first.fault();
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(fs::is_regular_file(kits / kRootLockFile));
  }
  const testing::FailingLocks no_locks(ENOLCK, /*every_lock=*/true);
  const RootClaim none(kits.path());
  EXPECT_FALSE(none.held());
  EXPECT_EQ(none.fault(), cannot + std::strerror(ENOLCK));
  EXPECT_EQ(RootClaim(kits / "missing").fault(), "cannot lock " + (kits / "missing").string() + " to move a kit: " + std::strerror(ENOENT));
}

TEST(LibrarySweep, WorkFolderNamesAreNeverShared) {
  const std::string a = work_folder_name(kSavingFolder, "same"), b = work_folder_name(kSavingFolder, "same");
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.starts_with(".saving-same." + std::to_string(getpid()) + "-")) << a;
  EXPECT_TRUE(work_folder_name(kInstallingFolder, "p").starts_with(".installing-p."));
  EXPECT_EQ(aside_kit_id(work_folder_name(kReplacedFolder, "my.kit")), "my.kit");
  EXPECT_EQ(aside_kit_id(".replaced-my.kit"), "my.kit") << "the name moves gave it before";
  EXPECT_EQ(aside_kit_id(".replaced-"), std::nullopt);
  EXPECT_EQ(aside_kit_id(".saving-x"), std::nullopt);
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
