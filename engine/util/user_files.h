#pragma once
// Files that outside text names (documents, states, command arguments, SFZ texts): the text
// becomes a path only without a NUL, which the file system would take for the end of the name,
// and, where the text belongs to a folder, only while it stays inside it. Readers open regular
// files only: a FIFO would block the read for ever, a device or socket gives no file's bytes.
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace hm {

// [any-thread] whether the text, or the path's own bytes, hold a NUL
bool holds_nul(std::string_view text);
bool holds_nul(const std::filesystem::path& path);
inline bool holds_nul(const std::string& text) { return holds_nul(std::string_view(text)); }

// [any-thread] the text as a path; none when it holds a NUL
std::optional<std::filesystem::path> path_from_text(std::string_view text);

// [any-thread] whether a relative path stays inside the folder it is taken from: not absolute,
// no root name, no NUL, and ".." never climbs above its start ("a/../b" stays, "a/../../b" not)
bool stays_inside(const std::filesystem::path& relative);

// [any-thread] `folder` joined with `text` when the text stays inside it (as stays_inside);
// none otherwise
std::optional<std::filesystem::path> path_inside(const std::filesystem::path& folder, std::string_view text);

// [any-thread] why `path` cannot be read as a regular file, or none when it can be opened so:
// the system's error text ("No such file or directory" for a name with a NUL), "Is a
// directory", or "not a regular file" for a FIFO, device or socket. Nothing is opened.
std::optional<std::string> regular_file_fault(const std::filesystem::path& path);

// An open read-only descriptor, closed with the object.
class ReadableFile {
 public:
  ReadableFile() = default;
  explicit ReadableFile(int fd) : fd_(fd) {}
  ReadableFile(ReadableFile&& other) noexcept : fd_(other.release()) {}
  ReadableFile& operator=(ReadableFile&& other) noexcept;
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;
  ~ReadableFile();
  int fd() const { return fd_; }
  // the descriptor, no longer closed by this object
  int release();
  // [any-thread] the file's size in bytes as it was opened
  std::uint64_t size() const { return size_; }
  void set_size(std::uint64_t bytes) { size_ = bytes; }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// [any-thread] the file opened for reading when it is a regular file, else the reason as
// regular_file_fault gives it. Opening never blocks: a FIFO put in place after a check is
// refused too.
std::variant<ReadableFile, std::string> open_regular_file(const std::filesystem::path& path);

struct FileReadFault {
  std::string reason;    // as open_regular_file gives it, or the read's error text
  bool too_big = false;  // the file holds more than the limit; nothing past it was read
  int code = 0;          // the system's error number; 0 for a file that is no regular file
};

// [any-thread] the whole regular file, at most `limit` bytes (one byte past it is read at most)
std::variant<std::string, FileReadFault> read_regular_file(
    const std::filesystem::path& path, std::uint64_t limit = std::numeric_limits<std::uint64_t>::max());

}  // namespace hm
