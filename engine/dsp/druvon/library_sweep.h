#pragma once
// Leftovers in the kit library: the work folders of installs and kit saves and the temporary files
// of the pack index's atomic writes that a process which ended left behind. A scan removes those
// no live process owns; anything not named as the system names its own is never touched.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace hm {

inline constexpr std::string_view kInstallingFolder = ".installing-";  // in the kits folder
inline constexpr std::string_view kSavingFolder = ".saving-";          // in its "user" folder
// Where a move keeps the kit it replaces until the new one is in, under a name of that move's own
// ("<kind><id>.<pid>-<n>"); older moves named it ".replaced-<id>".
inline constexpr std::string_view kReplacedFolder = ".replaced-";  // beside the kit

// [any-thread] a work folder name no other save or install, in this process or another, uses:
// "<kind><id>.<pid>-<n>" (kind kInstallingFolder, kSavingFolder or kReplacedFolder)
std::string work_folder_name(std::string_view kind, std::string_view id);
// [any-thread] the kit id an aside's name stands for: ".replaced-<id>.<pid>-<n>" or
// ".replaced-<id>"; none for any other name
std::optional<std::string> aside_kit_id(std::string_view name);

// A work folder held by the process writing it: a lock on the folder that the system drops when
// the process ends, so a scan (of this process or another) leaves a live one alone.
class WorkFolderClaim {
 public:
  // [any-thread] claims `folder`, which must exist; a folder that cannot be opened or locked goes
  // unclaimed, and a scan cannot lock it either. A link named as a work folder is never claimed.
  explicit WorkFolderClaim(const std::filesystem::path& folder);
  ~WorkFolderClaim();
  WorkFolderClaim(const WorkFolderClaim&) = delete;
  WorkFolderClaim& operator=(const WorkFolderClaim&) = delete;

 private:
  int fd_ = -1;
};

// The claim on a library root that makes a kit's move into it one step for every save and install,
// in this process or another; a root reached through a link is the root it leads to. A flock on
// the root, or, on a file system without flock (some network ones), an open-file-description lock
// on the root's file kRootLockFile.
class RootClaim {
 public:
  enum class Wait { until_free, not_at_all };
  // [any-thread] claims `root`, which must exist
  explicit RootClaim(const std::filesystem::path& root, Wait wait = Wait::until_free);
  ~RootClaim();
  RootClaim(const RootClaim&) = delete;
  RootClaim& operator=(const RootClaim&) = delete;
  bool held() const { return fd_ >= 0; }
  // "" when held; "cannot lock {root} to move a kit: {reason}" when neither lock could be had
  // (also when another holds the root and `not_at_all` was asked)
  const std::string& fault() const { return fault_; }

 private:
  int fd_ = -1;
  std::string fault_;
};
inline constexpr char kRootLockFile[] = ".kit-moves.lock";

// The two lock calls every claim makes, replaceable so a test can play a file system that lacks
// them: `flock` as flock(2); `ofd_lock` sets an exclusive open-file-description lock over the whole
// file, waiting when asked, as fcntl(2) F_OFD_SETLKW / F_OFD_SETLK: 0, or -1 with errno.
struct ClaimLockCalls {
  int (*flock)(int fd, int operation) = nullptr;
  int (*ofd_lock)(int fd, bool wait) = nullptr;
};
// [any-thread] the calls claims make from now on; a null member puts back the system's own
void set_claim_lock_calls_for_tests(ClaimLockCalls calls);

// [any-thread] removes `entry` of a library root when it is a leftover older than `scan_start`:
// a work folder ".installing-<id>[.<pid>-<n>]" (kits folder) or ".saving-<id>[.<pid>-<n>]" (the
// "user" folder) that no process claims and, when it names its writer, whose writer has ended or
// which is over an hour old,
// an aside ".replaced-<id>[.<pid>-<n>]" while the root's claim shows no move runs and `<id>` is a
// kit in place (a folder of its own, not a link), and ".packs-index.json.<pid>-<n>.tmp"
// (kits folder) whose writer has ended. True when it removed something.
bool sweep_leftover(const std::filesystem::path& entry, std::filesystem::file_time_type scan_start, bool user_root);

}  // namespace hm
