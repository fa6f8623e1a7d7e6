#pragma once
// Leftovers in the kit library: the work folders of installs and kit saves and the temporary files
// of the pack index's atomic writes that a process which ended left behind. A scan removes those
// no live process owns; anything not named as the system names its own is never touched.
#include <filesystem>
#include <string>
#include <string_view>

namespace hm {

inline constexpr std::string_view kInstallingFolder = ".installing-";  // in the kits folder
inline constexpr std::string_view kSavingFolder = ".saving-";          // in its "user" folder

// [any-thread] a work folder name no other save or install, in this process or another, uses:
// "<kind><id>.<pid>-<n>" (kind kInstallingFolder or kSavingFolder)
std::string work_folder_name(std::string_view kind, std::string_view id);

// A work folder held by the process writing it: a lock on the folder that the system drops when
// the process ends, so a scan (of this process or another) leaves a live one alone. Held on a
// library root, it makes a kit's move into that root one step for every save and install.
class WorkFolderClaim {
 public:
  // [any-thread] claims `folder`, which must exist; a folder that cannot be opened goes unclaimed.
  // A link named as a work folder is never claimed; a library root may be reached through one.
  explicit WorkFolderClaim(const std::filesystem::path& folder, bool through_link = false);
  ~WorkFolderClaim();
  WorkFolderClaim(const WorkFolderClaim&) = delete;
  WorkFolderClaim& operator=(const WorkFolderClaim&) = delete;

 private:
  int fd_ = -1;
};

// [any-thread] removes `entry` of a library root when it is a leftover older than `scan_start`:
// a work folder ".installing-<id>[.<pid>-<n>]" (kits folder) or ".saving-<id>[.<pid>-<n>]" (the
// "user" folder) that no process claims and, when it names its writer, whose writer has ended or
// which is over an hour old,
// ".replaced-<id>" once the kit `<id>` is back in place, and ".packs-index.json.<pid>-<n>.tmp"
// (kits folder) whose writer has ended. True when it removed something.
bool sweep_leftover(const std::filesystem::path& entry, std::filesystem::file_time_type scan_start, bool user_root);

}  // namespace hm
