/*
 * Replaces a file by writing and syncing a temporary one and renaming it over the target, reads
 * the writer's process id back out of such names, and moves unreadable files aside.
 * write_file_atomically and own_serial build the names that atomic_temp_writer and writer_pid take
 * apart, so the pattern has to change on both sides together.
 */
#include "engine/util/atomic_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "engine/util/user_files.h"

namespace hm {
namespace {

std::string error_text(int err) { return std::system_category().message(err); }

// Writes and syncs the whole buffer; 0 or the errno of the failure.
int write_all(const std::filesystem::path& file, std::string_view bytes) {
  // O_TRUNC empties a temporary file left under the same name, so no old bytes remain after the
  // new ones.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // One write may take only part of the buffer, so the loop goes on from where it stopped. An
    // interrupted call is simply repeated.
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, because close may overwrite errno.
      int err = errno;
      ::close(fd);
      return err;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename; otherwise a crash could leave the target's
  // name on an incomplete file.
  if (::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    return err;
  }
  return ::close(fd) != 0 ? errno : 0;
}

}  // namespace

std::optional<FileWriteError> write_file_atomically(const std::filesystem::path& target,
                                                    std::string_view bytes) {
  // A name of its own per write: two writers of one file at once each rename a whole file of
  // their own instead of interleaving into one shared temporary file.
  std::filesystem::path temp = target;
  // Writing sounds.json may use sounds.json.4312-7.tmp. It lies in the target's directory because
  // rename cannot cross file systems.
  temp += "." + own_serial() + ".tmp";
  return write_file_atomically(target, bytes, temp);
}

std::string own_serial() {
  static std::atomic<std::uint64_t> serial{0};
  // The process id keeps processes running side by side apart and the atomic counter, starting at
  // 1, keeps threads apart.
  return std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1) + 1);
}

std::optional<FileWriteError> write_file_atomically(const std::filesystem::path& target,
                                                    std::string_view bytes,
                                                    const std::filesystem::path& temp) {
  if (int err = write_all(temp, bytes); err != 0) {
    ::unlink(temp.c_str());
    return FileWriteError{temp, error_text(err)};
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    // Here the temporary file was written in full, so the error names the target instead.
    return FileWriteError{target, error_text(err)};
  }
  return std::nullopt;
}

std::optional<long> atomic_temp_writer(std::string_view file_name, std::string_view target_name) {
  if (!file_name.starts_with(target_name) || !file_name.ends_with(".tmp")) return std::nullopt;
  std::string_view rest = file_name.substr(target_name.size());
  // The shortest possible rest is ".1-2.tmp", eight characters.
  if (rest.size() < 8 || rest[0] != '.') return std::nullopt;
  // Cuts the leading dot and the four characters of ".tmp": ".4312-7.tmp" leaves "4312-7".
  return writer_pid(rest.substr(1, rest.size() - 5));
}

std::optional<long> writer_pid(std::string_view pid_and_serial) {
  const std::size_t dash = pid_and_serial.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto digits = [](std::string_view d) {
    // With at most 18 digits the value fits a 64-bit long, so std::stol has nothing to throw for.
    // A second dash ends up in the serial part and is refused there as no digit.
    return !d.empty() && d.size() <= 18 && d.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digits(pid_and_serial.substr(0, dash)) || !digits(pid_and_serial.substr(dash + 1))) return std::nullopt;
  const long pid = std::stol(std::string(pid_and_serial.substr(0, dash)));
  if (pid <= 0) return std::nullopt;
  return pid;
}

std::optional<std::filesystem::path> keep_aside(const std::filesystem::path& file) {
  for (int n = 1; n < 1000; ++n) {
    std::filesystem::path aside = file;
    aside += n == 1 ? std::string(".corrupt") : ".corrupt-" + std::to_string(n);
    // No-replace rename: an older kept copy is never overwritten.
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
      return aside;
    // The name is taken, so the next number is tried, up to 999. Other errors end the search,
    // apart from the two that mean the flag is not supported.
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return std::nullopt;
    // A file system without no-replace renames: check first, then rename.
    std::error_code ec;
    if (std::filesystem::exists(aside, ec)) continue;
    if (::rename(file.c_str(), aside.c_str()) == 0) return aside;
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> read_file_text(const std::filesystem::path& file) {
  auto read = read_regular_file(file);
  // Any other alternative of the result is a failed read, whose reason is dropped here.
  if (auto* bytes = std::get_if<std::string>(&read)) return std::move(*bytes);
  return std::nullopt;
}

}  // namespace hm
