/*
 * Routes libsndfile's output into a stdio stream through static callbacks, each handed the object
 * itself as its user pointer. The callbacks return only counts and positions, so the errno of a
 * failed write is kept in error_ until close() turns it into text. Callers construct, check
 * open_fault(), call open_sound(), write, sf_close the handle, and only then call close().
 */
#include "engine/assets/sound_file_stream.h"

#include <cerrno>
#include <system_error>

namespace hm {

SoundFileStream::SoundFileStream(const std::filesystem::path& path, std::size_t buffer) : path_(path) {
  // The "+" lets the read callback use the same stream; plain "wb" would refuse reads.
  file_ = std::fopen(path.c_str(), "w+b");
  if (!file_) {
    open_error_ = errno;
    return;
  }
  // A buffer of our own: given none, the C library would choose its own size.
  buffer_ = std::make_unique<char[]>(buffer);
  std::setvbuf(file_, buffer_.get(), _IOFBF, buffer);
}

SoundFileStream::~SoundFileStream() {
  if (file_) std::fclose(file_);
}

std::string SoundFileStream::fault(int error) const {
  return "cannot write " + path_.string() + ": " + std::error_code(error, std::generic_category()).message();
}

std::optional<std::string> SoundFileStream::open_fault() const {
  if (file_) return std::nullopt;
  return fault(open_error_);
}

// The handle keeps `this`, so the object must outlive it.
SNDFILE* SoundFileStream::open_sound(SF_INFO& info) { return sf_open_virtual(&io_, SFM_WRITE, &info, this); }

std::optional<std::string> SoundFileStream::close() {
  if (!file_) return open_fault();
  errno = 0;
  // fclose flushes what is still buffered, so a full disk may show only here, after every fwrite
  // returned its full count.
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!closed && error_ == 0) error_ = errno ? errno : EIO;
  if (error_ != 0) return fault(error_);
  return std::nullopt;
}

void SoundFileStream::note_failure() {
  // The first failure wins: ENOSPC from a write is not replaced by a later EIO. Checking ferror
  // leaves out a seek refused merely for a bad offset.
  if (error_ == 0 && std::ferror(file_)) error_ = errno ? errno : EIO;
}

sf_count_t SoundFileStream::length(void* user) {
  auto* s = static_cast<SoundFileStream*>(user);
  const off_t here = ftello(s->file_);
  if (here < 0 || fseeko(s->file_, 0, SEEK_END) != 0) {
    s->note_failure();
    return -1;
  }
  const off_t end = ftello(s->file_);
  // Puts the position back, as the next write continues from there.
  if (fseeko(s->file_, here, SEEK_SET) != 0) s->note_failure();
  return end;
}

sf_count_t SoundFileStream::seek(sf_count_t offset, int whence, void* user) {
  auto* s = static_cast<SoundFileStream*>(user);
  errno = 0;
  if (fseeko(s->file_, static_cast<off_t>(offset), whence) != 0) {
    s->note_failure();  // a seek flushes what is buffered: the disk may be full
    return -1;
  }
  return ftello(s->file_);
}

sf_count_t SoundFileStream::read(void* out, sf_count_t count, void* user) {
  auto* s = static_cast<SoundFileStream*>(user);
  return static_cast<sf_count_t>(std::fread(out, 1, static_cast<std::size_t>(count), s->file_));
}

sf_count_t SoundFileStream::write(const void* in, sf_count_t count, void* user) {
  auto* s = static_cast<SoundFileStream*>(user);
  errno = 0;
  const std::size_t wrote = std::fwrite(in, 1, static_cast<std::size_t>(count), s->file_);
  if (wrote != static_cast<std::size_t>(count)) s->note_failure();
  return static_cast<sf_count_t>(wrote);
}

sf_count_t SoundFileStream::tell(void* user) { return ftello(static_cast<SoundFileStream*>(user)->file_); }

}  // namespace hm
