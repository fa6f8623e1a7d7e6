#pragma once
// Leftovers in the kit library: the work folders of installs and kit saves and the temporary files
// of the pack index's atomic writes that a process which ended left behind. A scan removes those
// no live process owns; anything not named as the system names its own is never touched.
#include <filesystem>

namespace hm {

// A work folder held by the process writing it: a lock on the folder that the system drops when
// the process ends, so a scan (of this process or another) leaves a live one alone.
class WorkFolderClaim {
 public:
  // [any-thread] claims `folder`, which must exist; a folder that cannot be opened goes unclaimed
  explicit WorkFolderClaim(const std::filesystem::path& folder);
  ~WorkFolderClaim();
  WorkFolderClaim(const WorkFolderClaim&) = delete;
  WorkFolderClaim& operator=(const WorkFolderClaim&) = delete;

 private:
  int fd_ = -1;
};

// [any-thread] removes `entry` of a library root when it is a leftover older than `scan_start`:
// ".installing-<id>" (kits folder) or ".saving-<id>" (the "user" folder) that no process claims,
// ".replaced-<id>" once the kit `<id>` is back in place, and ".packs-index.json.<pid>-<n>.tmp"
// (kits folder) whose writer has ended. True when it removed something.
bool sweep_leftover(const std::filesystem::path& entry, std::filesystem::file_time_type scan_start, bool user_root);

}  // namespace hm
