#include "engine/dsp/druvon/library_sweep.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/util/atomic_file.h"

namespace hm {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPackIndex = ".packs-index.json";

int system_flock(int fd, int operation) { return ::flock(fd, operation); }

int system_ofd_lock(int fd, bool wait) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;  // from 0 to the end, however long the file grows
  return ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &whole);
}

std::atomic<int (*)(int, int)> g_flock{system_flock};
std::atomic<int (*)(int, bool)> g_ofd_lock{system_ofd_lock};

// A signal meanwhile is no reason to go unclaimed.
template <class Call>
int retried(Call call) {
  int done;
  do done = call();
  while (done != 0 && errno == EINTR);
  return done;
}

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
  if (g_flock.load()(fd, LOCK_EX | LOCK_NB) == 0) {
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

std::optional<std::string> aside_kit_id(std::string_view name) {
  if (name.size() <= kReplacedFolder.size() || !name.starts_with(kReplacedFolder)) return std::nullopt;
  std::string_view id = name.substr(kReplacedFolder.size());
  if (const std::size_t dot = id.rfind('.'); dot != std::string_view::npos && dot > 0 && writer_pid(id.substr(dot + 1)))
    id = id.substr(0, dot);
  return std::string(id);
}

WorkFolderClaim::WorkFolderClaim(const fs::path& folder)
    : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW)) {
  if (fd_ < 0) return;
  if (retried([&] { return g_flock.load()(fd_, LOCK_EX); }) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

WorkFolderClaim::~WorkFolderClaim() {
  if (fd_ >= 0) ::close(fd_);
}

RootClaim::RootClaim(const fs::path& root, Wait wait) {
  const bool block = wait == Wait::until_free;
  int error = 0;
  const int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    error = errno;
  } else if (retried([&] { return g_flock.load()(folder, LOCK_EX | (block ? 0 : LOCK_NB)); }) == 0) {
    fd_ = folder;
  } else {
    error = errno;
    ::close(folder);
  }
  if (folder >= 0 && fd_ < 0 && error != EWOULDBLOCK) {
    // No flock on this file system: a lock on a file of the root serves every mover there alike.
    const int file = ::open((root / kRootLockFile).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (file < 0) {
      error = errno;
    } else if (retried([&] { return g_ofd_lock.load()(file, block); }) == 0) {
      fd_ = file;
    } else {
      error = errno;
      ::close(file);
    }
  }
  if (fd_ < 0) fault_ = "cannot lock " + root.string() + " to move a kit: " + std::error_code(error, std::generic_category()).message();
}

RootClaim::~RootClaim() {
  if (fd_ >= 0) ::close(fd_);
}

void set_claim_lock_calls_for_tests(ClaimLockCalls calls) {
  g_flock.store(calls.flock ? calls.flock : system_flock);
  g_ofd_lock.store(calls.ofd_lock ? calls.ofd_lock : system_ofd_lock);
}

bool sweep_leftover(const fs::path& entry, fs::file_time_type scan_start, bool user_root) {
  const std::string name = entry.filename().string();
  const std::string_view work = user_root ? kSavingFolder : kInstallingFolder;
  if (name.size() > work.size() && name.starts_with(work)) {
    return is_plain_folder(entry) && older_than(entry, scan_start) &&
           !writer_may_still_claim(name, entry, scan_start) && remove_unclaimed(entry);
  }
  if (const auto id = aside_kit_id(name)) {
    if (!is_plain_folder(entry) || !older_than(entry, scan_start)) return false;
    // With no move under way, an aside whose kit is in place is the copy its move meant to remove;
    // any other may be the only copy of a kit.
    const RootClaim no_move_meanwhile(entry.parent_path(), RootClaim::Wait::not_at_all);
    if (!no_move_meanwhile.held()) return false;
    const fs::path kit = entry.parent_path() / *id;
    std::error_code ec;
    if (!is_plain_folder(kit) || !fs::is_regular_file(fs::status(kit / "kit.json", ec))) return false;
    return remove_unclaimed(entry);
  }
  if (user_root) return false;
  const auto writer = atomic_temp_writer(name, kPackIndex);
  if (!writer || process_alive(*writer)) return false;
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(entry, ec)) || !older_than(entry, scan_start)) return false;
  return fs::remove(entry, ec) && !ec;
}

}  // namespace hm
