// FLAC writing through libsndfile, over a stdio stream of our own so that opening the file and
// encoding can fail with different texts. The 24-bit integers are made here; libsndfile only
// packs them.
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "engine/assets/audio_file.h"

namespace hm {

namespace {

constexpr std::size_t kFramesPerChunk = 8192;
constexpr std::size_t kWriteBuffer = 8192;

// Clamped to -1..1, scaled by 2^23 and truncated toward zero; NaN gives 0 and +1.0 the largest
// 24-bit value.
std::int32_t flac_sample(float x) {
  if (std::isnan(x)) return 0;
  const double scaled = std::trunc(std::clamp(static_cast<double>(x), -1.0, 1.0) * 8388608.0);
  return static_cast<std::int32_t>(std::min(scaled, 8388607.0));
}

sf_count_t file_length(void* user) {
  std::FILE* f = static_cast<std::FILE*>(user);
  const off_t here = ftello(f);
  if (here < 0 || fseeko(f, 0, SEEK_END) != 0) return -1;
  const off_t end = ftello(f);
  fseeko(f, here, SEEK_SET);
  return end;
}
sf_count_t file_seek(sf_count_t offset, int whence, void* user) {
  std::FILE* f = static_cast<std::FILE*>(user);
  if (fseeko(f, static_cast<off_t>(offset), whence) != 0) return -1;
  return ftello(f);
}
sf_count_t file_read(void* out, sf_count_t count, void* user) {
  return static_cast<sf_count_t>(std::fread(out, 1, static_cast<std::size_t>(count), static_cast<std::FILE*>(user)));
}
sf_count_t file_write(const void* in, sf_count_t count, void* user) {
  return static_cast<sf_count_t>(std::fwrite(in, 1, static_cast<std::size_t>(count), static_cast<std::FILE*>(user)));
}
sf_count_t file_tell(void* user) { return ftello(static_cast<std::FILE*>(user)); }

std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

}  // namespace

std::optional<std::string> write_flac(const std::filesystem::path& path, const AudioChannels& channels,
                                      std::uint32_t sample_rate) {
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return ec.message();
  }
  std::FILE* file = std::fopen(path.c_str(), "w+b");
  if (!file) return "cannot write " + path.string() + ": " + system_text(errno);
  std::setvbuf(file, nullptr, _IOFBF, kWriteBuffer);

  const std::size_t count = std::clamp<std::size_t>(channels.size(), 1, 2);
  const std::size_t frames = channels.empty() ? 0 : channels[0].size();
  SF_VIRTUAL_IO io{file_length, file_seek, file_read, file_write, file_tell};
  SF_INFO info{};
  info.channels = static_cast<int>(count);
  info.samplerate = static_cast<int>(std::min<std::uint32_t>(sample_rate, 0x7FFFFFFF));
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
  SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, file);
  if (!sf) {
    const std::string why = sf_strerror(nullptr);
    std::fclose(file);
    return "FLAC encoding failed: " + why;
  }

  // libsndfile starts the encoder at the first write; an empty stream still gets its header.
  if (frames == 0) sf_command(sf, SFC_UPDATE_HEADER_NOW, nullptr, 0);

  // libsndfile takes the integers left-aligned in 32 bits.
  std::vector<int> chunk(kFramesPerChunk * count);
  std::optional<std::string> failure;
  for (std::size_t start = 0; start < frames && !failure; start += kFramesPerChunk) {
    const std::size_t len = std::min(kFramesPerChunk, frames - start);
    for (std::size_t i = 0; i < len; ++i)
      for (std::size_t c = 0; c < count; ++c) {
        const float x = c < channels.size() && start + i < channels[c].size() ? channels[c][start + i] : 0.0f;
        chunk[i * count + c] = static_cast<int>(static_cast<std::uint32_t>(flac_sample(x)) << 8);
      }
    const auto want = static_cast<sf_count_t>(len);
    if (sf_writef_int(sf, chunk.data(), want) != want) failure = "FLAC encoding failed: " + std::string(sf_strerror(sf));
  }
  if (sf_close(sf) != 0 && !failure) failure = "FLAC encoding failed: " + std::string(sf_strerror(nullptr));
  const bool stream_failed = std::ferror(file) != 0;
  const int stream_errno = errno;
  if (std::fclose(file) != 0 || stream_failed) {
    if (!failure) failure = "cannot write " + path.string() + ": " + system_text(stream_failed ? stream_errno : errno);
  }
  return failure;
}

}  // namespace hm
