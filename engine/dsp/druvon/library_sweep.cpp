#include "engine/dsp/druvon/library_sweep.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>

#include "engine/util/atomic_file.h"

namespace hm {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kReplaced = ".replaced-";
constexpr std::string_view kPackIndex = ".packs-index.json";

bool process_alive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

bool older_than(const fs::path& path, fs::file_time_type start) {
  std::error_code ec;
  const auto when = fs::last_write_time(path, ec);
  return !ec && when < start;
}

// A writer may not have claimed its work folder yet in the instant after making it: while the
// named writer lives, only an hour's age (far past that instant; its claim guards the rest of
// its work) makes the folder a leftover, so a reused process id cannot keep one for ever.
bool writer_may_still_claim(std::string_view name, const fs::path& folder, fs::file_time_type scan_start) {
  const std::size_t dot = name.rfind('.');
  const auto pid = dot == std::string_view::npos ? std::nullopt : writer_pid(name.substr(dot + 1));
  return pid && process_alive(*pid) && !older_than(folder, scan_start - std::chrono::hours(1));
}

bool is_plain_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(path, ec));
}

// Removes a work folder that nobody holds, holding it meanwhile so no new claim starts inside.
bool remove_unclaimed(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    std::error_code ec;
    removed = fs::remove_all(folder, ec) > 0 && !ec;
  }
  ::close(fd);
  return removed;
}

}  // namespace

std::string work_folder_name(std::string_view kind, std::string_view id) {
  return std::string(kind) + std::string(id) + "." + own_serial();
}

WorkFolderClaim::WorkFolderClaim(const fs::path& folder, bool through_link)
    : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (through_link ? 0 : O_NOFOLLOW))) {
  if (fd_ < 0) return;
  int held;
  do held = ::flock(fd_, LOCK_EX);
  while (held != 0 && errno == EINTR);  // a signal meanwhile is no reason to go unclaimed
  if (held != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

WorkFolderClaim::~WorkFolderClaim() {
  if (fd_ >= 0) ::close(fd_);
}

bool sweep_leftover(const fs::path& entry, fs::file_time_type scan_start, bool user_root) {
  const std::string name = entry.filename().string();
  const std::string_view work = user_root ? kSavingFolder : kInstallingFolder;
  if (name.size() > work.size() && name.starts_with(work)) {
    return is_plain_folder(entry) && older_than(entry, scan_start) &&
           !writer_may_still_claim(name, entry, scan_start) && remove_unclaimed(entry);
  }
  if (name.size() > kReplaced.size() && name.starts_with(kReplaced)) {
    // The kit it stood aside for must be in place: otherwise it may be the only copy of a kit.
    const fs::path kit = entry.parent_path() / name.substr(kReplaced.size());
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(kit / "kit.json", ec))) return false;
    return is_plain_folder(entry) && older_than(entry, scan_start) && remove_unclaimed(entry);
  }
  if (user_root) return false;
  const auto writer = atomic_temp_writer(name, kPackIndex);
  if (!writer || process_alive(*writer)) return false;
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(entry, ec)) || !older_than(entry, scan_start)) return false;
  return fs::remove(entry, ec) && !ec;
}

}  // namespace hm
