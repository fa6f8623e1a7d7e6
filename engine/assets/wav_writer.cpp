// WAV writing through libsndfile, over a stdio stream of our own so that a write the system
// refuses is named as such. The integer values, dither included, are made here, so the writer
// only stores them.
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <system_error>
#include <thread>

#include "engine/assets/audio_file.h"
#include "engine/assets/sound_file_stream.h"
#include "engine/util/numerics.h"

namespace hm {

namespace {

constexpr std::size_t kFramesPerWrite = 4096;
constexpr std::size_t kWriteBuffer = 65536;

// wyrand: small, fast and good enough for dither noise.
class WyRand {
 public:
  explicit WyRand(std::uint64_t seed) : state_(seed) {}
  // The odd step takes the state through all 2^64 values before it repeats; the 128-bit product is
  // then folded, high half onto low, into the result.
  std::uint64_t next() {
    state_ += 0xa0761d6478bd642fULL;
    const unsigned __int128 t =
        static_cast<unsigned __int128>(state_) * (state_ ^ 0xe7037ed1a0b428dbULL);
    return static_cast<std::uint64_t>(t >> 64) ^ static_cast<std::uint64_t>(t);
  }
  // uniform in [0, 1) as f32; a draw that rounds up to 1 is drawn again
  float unit() {
    while (true) {
      // Narrowing the 53-bit fraction to float can round up: 2^53 - 1 gives 1 - 2^-53, which
      // becomes 1.0f and is refused below.
      const float u = static_cast<float>(static_cast<double>(next() >> 11) * 0x1.0p-53);
      if (u < 1.0f) return u;
    }
  }

 private:
  std::uint64_t state_;
};

// One generator per thread, seeded on the thread's first use from the clock and its id, so writers
// on several threads share no state and need no lock.
WyRand& dither_source() {
  thread_local WyRand rng(
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (std::hash<std::thread::id>{}(std::this_thread::get_id()) * 0x9E3779B97F4A7C15ULL));
  return rng;
}

// A null handle asks for the library's last error outside any open file, the one way to learn why
// an open failed.
std::string sndfile_error(SNDFILE* f) { return sf_strerror(f); }

// libsndfile keeps the rate as a signed int; rates it cannot hold are patched into the
// header afterwards.
bool patch_sample_rate(const std::filesystem::path& path, std::uint32_t rate, std::string& error) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  auto u32_at = [&](std::streamoff at) {
    unsigned char b[4] = {};
    f.seekg(at);
    f.read(reinterpret_cast<char*>(b), 4);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
  };
  auto put_u32 = [&](std::streamoff at, std::uint32_t v) {
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    f.seekp(at);
    f.write(b, 4);
  };
  // Walks the RIFF chunks from offset 12, past "RIFF", the size and "WAVE", until "fmt " turns up
  // or a read fails.
  for (std::streamoff at = 12; f;) {
    char id[4] = {};
    f.seekg(at);
    if (!f.read(id, 4)) break;
    const std::uint32_t size = u32_at(at + 4);
    if (!f) break;
    if (std::memcmp(id, "fmt ", 4) == 0) {
      unsigned char align[2] = {};
      f.seekg(at + 8 + 12);
      f.read(reinterpret_cast<char*>(align), 2);
      // The byte rate follows from the sample rate, so both are rewritten. It saturates:
      // 3000000000 Hz at 4 bytes a frame would be 12000000000 and is stored as 4294967295.
      const std::uint64_t byte_rate = std::uint64_t(rate) * (align[0] | align[1] << 8);
      put_u32(at + 8 + 4, rate);
      put_u32(at + 8 + 8, static_cast<std::uint32_t>(std::min<std::uint64_t>(byte_rate, UINT32_MAX)));
      if (f) return true;
      break;
    }
    // Chunk bodies are padded to an even length: one of 5 bytes moves the walk on by 8 + 5 + 1 =
    // 14.
    at += 8 + size + (size & 1);
  }
  error = "cannot write the sample rate of " + path.string();
  return false;
}

}  // namespace

std::optional<std::string> write_wav_file(const std::filesystem::path& path,
                                          const AudioChannels& channels, double sample_rate,
                                          std::uint16_t bits) {
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return ec.message();
  }
  if (channels.empty()) return std::string("no channels to write");

  int subtype = 0;
  switch (bits) {
    case 8: subtype = SF_FORMAT_PCM_U8; break;
    case 16: subtype = SF_FORMAT_PCM_16; break;
    case 24: subtype = SF_FORMAT_PCM_24; break;
    case 32: subtype = SF_FORMAT_FLOAT; break;
    default: return "unsupported bits per sample: " + std::to_string(bits);
  }
  const auto rate = saturating_cast<std::uint32_t>(std::clamp(sample_rate, 0.0, 4294967295.0));
  // A rate of 0 or above INT_MAX is opened under 48000 as a stand-by, and the real one is patched
  // in once the file is closed.
  const bool rate_fits = rate >= 1 && rate <= static_cast<std::uint32_t>(INT_MAX);

  SF_INFO info{};
  info.channels = static_cast<int>(channels.size());
  info.samplerate = rate_fits ? static_cast<int>(rate) : 48000;
  info.format = SF_FORMAT_WAV | subtype;
  SoundFileStream stream(path, kWriteBuffer);
  if (auto fault = stream.open_fault()) return fault;
  SNDFILE* file = stream.open_sound(info);
  if (!file) {
    const std::string why = sndfile_error(nullptr);
    if (auto fault = stream.close()) return fault;
    return why;
  }
  // Must come before the first write. The PEAK chunk libsndfile adds to float files holds a time
  // stamp, so equal audio would give unequal files.
  sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);

  // The first channel sets the length: a longer channel is cut there, and a shorter one is filled
  // with zeros.
  const std::size_t frames = channels[0].size();
  const std::size_t count = channels.size();
  const bool dither = bits <= 16;
  const float full_scale = static_cast<float>((1u << (bits - 1)) - 1u);
  const int shift = 32 - bits;  // libsndfile takes integers left-aligned in 32 bits
  WyRand& rng = dither_source();
  std::vector<float> floats(bits == 32 ? kFramesPerWrite * count : 0);
  std::vector<int> ints(bits == 32 ? 0 : kFramesPerWrite * count);
  std::optional<std::string> failure;
  for (std::size_t start = 0; start < frames && !failure; start += kFramesPerWrite) {
    const std::size_t len = std::min(kFramesPerWrite, frames - start);
    for (std::size_t i = 0; i < len; ++i)
      for (std::size_t c = 0; c < count; ++c) {
        const auto& ch = channels[c];
        float x = start + i < ch.size() ? ch[start + i] : 0.0f;
        if (bits == 32) {
          floats[i * count + c] = x;
          continue;
        }
        // The difference of two uniform draws is triangular noise of less than one step either
        // way, at 16 bits less than 1/32767.
        if (dither) x += (rng.unit() - rng.unit()) / full_scale;
        // Clamped after the dither, which can push a peak past full scale. At 16 bits 1.0 gives
        // 32767 and -1.0 gives -32767, so -32768 does not occur.
        const auto v = round_to<std::int32_t>(clamp_to(x, -1.0f, 1.0f) * full_scale);
        ints[i * count + c] = static_cast<int>(static_cast<std::uint32_t>(v) << shift);
      }
    const auto want = static_cast<sf_count_t>(len);
    const sf_count_t wrote = bits == 32 ? sf_writef_float(file, floats.data(), want)
                                        : sf_writef_int(file, ints.data(), want);
    if (wrote != want) failure = sndfile_error(file);
  }
  // Closing runs after a failed write too, since it frees the handle, and the earlier failure is
  // kept. The handle is gone afterwards, hence the null.
  if (sf_close(file) != 0 && !failure) failure = sndfile_error(nullptr);
  // A write the system refused is the cause of whatever libsndfile made of it.
  if (auto fault = stream.close()) return fault;
  if (failure) return failure;
  std::string error;
  // Comes last because it reopens the file by its path, after the stream has written and closed
  // it.
  if (!rate_fits && !patch_sample_rate(path, rate, error)) return error;
  return std::nullopt;
}

}  // namespace hm
