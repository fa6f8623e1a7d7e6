// Sample-rate conversion through libsoxr, with its delay taken out so that the result is
// exactly the converted length and stays aligned with the input.
#include <soxr.h>

#include <cmath>
#include <memory>

#include "engine/assets/audio_file.h"
#include "engine/assets/audio_limits.h"

namespace hm {

namespace {

constexpr std::size_t kChunk = 4096;

struct SoxrFree {
  void operator()(soxr_t s) const { soxr_delete(s); }
};

}  // namespace

AudioChannels resample_channels(AudioChannels channels, double from_rate, double to_rate) {
  if (!(std::fabs(from_rate - to_rate) >= 0.5) || channels.empty()) return channels;
  if (!(from_rate > 0) || !(to_rate > 0) || !std::isfinite(from_rate) || !std::isfinite(to_rate))
    return channels;

  // Very high quality, flat to 95% of the lower Nyquist frequency: better than a 128-tap
  // windowed sinc with the same cutoff.
  soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
  quality.passband_end = 0.95;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
  soxr_error_t error = nullptr;
  std::unique_ptr<soxr, SoxrFree> soxr(soxr_create(
      from_rate, to_rate, static_cast<unsigned>(channels.size()), &error, &io, &quality, nullptr));
  if (error || !soxr) return channels;

  // The first channel's length holds for all. The whole of it is converted: the caller judged the
  // converted length when it decoded (play_rate), so no frame is cut here.
  const std::size_t n = channels[0].size();
  for (auto& c : channels) c.resize(n, 0.0f);
  const std::size_t m = converted_frames(n, from_rate, to_rate);
  AudioChannels out(channels.size());
  for (auto& c : out) c.resize(m + kChunk);

  std::vector<const void*> in_ptrs(channels.size());
  std::vector<void*> out_ptrs(channels.size());
  std::size_t produced = 0;
  // Feeds [pos, pos + len) of the input, or with len 0 the end of input (the converter then
  // flushes its tail). False when the converter fails or has nothing more to give.
  auto feed = [&](std::size_t pos, std::size_t len) {
    std::size_t used = 0;
    while (produced < m) {
      for (std::size_t c = 0; c < out.size(); ++c) {
        out_ptrs[c] = out[c].data() + produced;
        in_ptrs[c] = channels[c].data() + pos + used;
      }
      std::size_t idone = 0, odone = 0;
      error = soxr_process(soxr.get(), len ? in_ptrs.data() : nullptr, len - used, &idone,
                           out_ptrs.data(), out[0].size() - produced, &odone);
      if (error) return false;
      used += idone;
      produced += odone;
      if (len == 0 && odone == 0) return false;
      if (len != 0 && used >= len) return true;
      if (idone == 0 && odone == 0) return false;
    }
    return true;
  };
  // soxr starts its output time-aligned with the input: its filter delay never shows.
  bool going = true;
  for (std::size_t pos = 0; going && pos < n && produced < m; pos += kChunk)
    going = feed(pos, std::min(kChunk, n - pos));
  if (going) feed(0, 0);
  // A converter ending a frame short leaves silence at the end, so the length holds; a
  // failed one shortens the result.
  for (auto& c : out) c.resize(error ? std::min(produced, m) : m);
  return out;
}

}  // namespace hm
