/*
 * Turns outside text into paths and opens or reads regular files. Inside, a fault is one int: 0
 * for none, an errno, or -1 for something that is neither file nor folder; the public functions
 * turn it into text with fault_text. Opening and reading both go through open_file, and
 * ReadableFile owns the descriptor, so an early return closes it.
 */
#include "engine/util/user_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace hm {
namespace {

namespace fs = std::filesystem;

std::string error_text(int err) { return std::system_category().message(err); }

// 0 for a regular file, EISDIR for a folder, -1 for a FIFO, device or socket.
int kind_fault(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return 0;
  return S_ISDIR(st.st_mode) ? EISDIR : -1;
}

std::string fault_text(int code) { return code < 0 ? std::string("not a regular file") : error_text(code); }

// 0, an errno, or -1 for a file that is no regular file (a folder gives EISDIR).
int stat_fault(const fs::path& path) {
  // c_str() would end at the NUL and stat would look at a different, shorter name.
  if (holds_nul(path)) return ENOENT;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  return kind_fault(st);
}

}  // namespace

bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

bool holds_nul(const fs::path& path) { return holds_nul(std::string_view(path.native())); }

std::optional<fs::path> path_from_text(std::string_view text) {
  if (holds_nul(text)) return std::nullopt;
  return fs::path(text);
}

// Judges the path's parts alone, without looking at the disk. For "a/../../b" the depth runs 1, 0,
// -1 and the path is refused at the second "..". An empty path stays inside.
bool stays_inside(const fs::path& relative) {
  if (holds_nul(relative) || relative.is_absolute() || relative.has_root_name() || relative.has_root_directory())
    return false;
  int depth = 0;
  for (const fs::path& part : relative) {
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
  }
  return true;
}

std::optional<fs::path> path_inside(const fs::path& folder, std::string_view text) {
  std::optional<fs::path> relative = path_from_text(text);
  // Checked before joining, because `/` with an absolute right-hand path drops the folder
  // altogether.
  if (!relative || !stays_inside(*relative)) return std::nullopt;
  return folder / *relative;
}

std::optional<std::string> regular_file_fault(const fs::path& path) {
  const int code = stat_fault(path);
  if (code == 0) return std::nullopt;
  return fault_text(code);
}

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed first, or it would leak; the self-assignment test keeps
    // this from closing the one being moved.
    if (fd_ >= 0) ::close(fd_);
    size_ = other.size_;
    fd_ = other.release();
  }
  return *this;
}

ReadableFile::~ReadableFile() {
  if (fd_ >= 0) ::close(fd_);
}

int ReadableFile::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

namespace {

// The opened file, or the fault as stat_fault gives it.
std::variant<ReadableFile, int> open_file(const fs::path& path) {
  // Looked at before opening, so that no device is ever opened; the descriptor is looked at
  // again, as the entry may have changed in between.
  if (const int code = stat_fault(path)) return code;
  // O_NONBLOCK keeps the open from waiting on a FIFO, O_NOCTTY keeps a terminal from becoming the
  // controlling one, and O_CLOEXEC keeps the descriptor out of executed programs.
  ReadableFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.fd() < 0) return errno;
  struct stat st {};
  if (::fstat(file.fd(), &st) != 0) return errno;
  if (const int code = kind_fault(st)) return code;
  // Non-blocking mode was wanted for the open alone, so it is taken off again before anyone reads.
  const int flags = ::fcntl(file.fd(), F_GETFL);
  if (flags >= 0) ::fcntl(file.fd(), F_SETFL, flags & ~O_NONBLOCK);
  file.set_size(static_cast<std::uint64_t>(st.st_size));
  return file;
}

}  // namespace

std::variant<ReadableFile, std::string> open_regular_file(const fs::path& path) {
  auto opened = open_file(path);
  if (const int* code = std::get_if<int>(&opened)) return fault_text(*code);
  return std::move(std::get<ReadableFile>(opened));
}

std::variant<std::string, FileReadFault> read_regular_file(const fs::path& path, std::uint64_t limit) {
  auto opened = open_file(path);
  if (const int* code = std::get_if<int>(&opened)) return FileReadFault{fault_text(*code), false, *code < 0 ? 0 : *code};
  const ReadableFile& file = std::get<ReadableFile>(opened);
  if (file.size() > limit) return FileReadFault{{}, true};
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(file.size()));
  char buffer[65536];
  for (;;) {
    std::size_t want = sizeof buffer;
    // bytes.size() never exceeds limit here, so the subtraction cannot wrap. The extra byte
    // reveals a file that is too long: with limit 10 the first read asks for 11, and getting 11
    // means too big, while 10 is followed by a read of 1 that returns 0.
    if (limit - bytes.size() < want) want = static_cast<std::size_t>(limit - bytes.size()) + 1;
    const ssize_t n = ::read(file.fd(), buffer, want);
    if (n < 0) {
      // Saved before other calls can change errno; a read interrupted by a signal is simply
      // repeated.
      const int err = errno;
      if (err == EINTR) continue;
      return FileReadFault{error_text(err), false, err};
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > limit) return FileReadFault{{}, true};
  }
  return bytes;
}

}  // namespace hm
