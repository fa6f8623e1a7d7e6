// FLAC writing through libsndfile, over a stdio stream of our own so that opening the file, the
// system refusing a write and the encoder failing each have their own text. The 24-bit integers
// are made here; libsndfile only packs them.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "engine/assets/audio_file.h"
#include "engine/assets/sound_file_stream.h"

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

}  // namespace

std::optional<std::string> write_flac(const std::filesystem::path& path, const AudioChannels& channels,
                                      std::uint32_t sample_rate) {
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return ec.message();
  }
  SoundFileStream file(path, kWriteBuffer);
  if (auto fault = file.open_fault()) return fault;

  const std::size_t count = std::clamp<std::size_t>(channels.size(), 1, 2);
  const std::size_t frames = channels.empty() ? 0 : channels[0].size();
  SF_INFO info{};
  info.channels = static_cast<int>(count);
  info.samplerate = static_cast<int>(std::min<std::uint32_t>(sample_rate, 0x7FFFFFFF));
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
  SNDFILE* sf = file.open_sound(info);
  if (!sf) {
    const std::string why = sf_strerror(nullptr);
    if (auto fault = file.close()) return fault;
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
  // A write the system refused is the cause of whatever the encoder made of it.
  if (auto fault = file.close()) return fault;
  return failure;
}

}  // namespace hm
