#pragma once
// A sound file libsndfile writes through a stdio stream of our own (its virtual I/O), so that a
// write the system refuses (a full disk, a file-size limit) is named with the system's text and
// the file's path, rather than with what the encoder makes of the short write.
#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace hm {

class SoundFileStream {
 public:
  // [any-thread] creates or truncates `path`, with a write buffer of `buffer` bytes
  SoundFileStream(const std::filesystem::path& path, std::size_t buffer);
  ~SoundFileStream();
  SoundFileStream(const SoundFileStream&) = delete;
  SoundFileStream& operator=(const SoundFileStream&) = delete;

  // "cannot write {path}: {system text}" when the file could not be made, else none
  std::optional<std::string> open_fault() const;
  // libsndfile's writer of `info` over the stream; null when it refuses (sf_strerror(nullptr) says
  // why). Needs a stream that opened.
  SNDFILE* open_sound(SF_INFO& info);
  // Closes the file: "cannot write {path}: {system text}" when a write, a seek or the close
  // failed, else none.
  std::optional<std::string> close();

 private:
  static sf_count_t length(void* user);
  static sf_count_t seek(sf_count_t offset, int whence, void* user);
  static sf_count_t read(void* out, sf_count_t count, void* user);
  static sf_count_t write(const void* in, sf_count_t count, void* user);
  static sf_count_t tell(void* user);
  // Keeps the system's text of the first failure the stream met.
  void note_failure();
  std::string fault(int error) const;

  std::filesystem::path path_;
  std::unique_ptr<char[]> buffer_;  // outlives the stream: the destructor closes it first
  std::FILE* file_ = nullptr;
  int open_error_ = 0;
  int error_ = 0;  // the first failed write's, seek's or flush's errno
  SF_VIRTUAL_IO io_{length, seek, read, write, tell};
};

}  // namespace hm
