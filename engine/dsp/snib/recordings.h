#pragma once
// Snib's own copies of the recordings it cuts, and the one process-wide cache of decoded
// recordings that every Snib device, command and view reads from.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/assets/pcm_buffer.h"

namespace hm {

class JobStop;
class TapSet;

// One decoded recording; never changed once built.
struct CachedSample {
  std::string path;  // the cache key, compared byte for byte
  PcmBuffer data;
};

using SampleRef = std::shared_ptr<const CachedSample>;

// Where a background load leaves its recording for the audio thread. The slot owns what it
// holds; the audio thread takes the pointer out with one exchange and the device frees it
// later on the main thread.
class SampleSlot {
 public:
  SampleSlot() = default;
  SampleSlot(const SampleSlot&) = delete;
  SampleSlot& operator=(const SampleSlot&) = delete;
  // [whoever drops the last reference: main or loader thread]
  ~SampleSlot() { delete held_.load(std::memory_order_acquire); }

  // [any-thread, never the audio thread] puts `sample` in, releasing what it replaced.
  void put(SampleRef sample) {
    delete held_.exchange(new SampleRef(std::move(sample)), std::memory_order_acq_rel);
  }
  // [audio-thread, no alloc] what the slot held, now owned by the caller; null when empty.
  SampleRef* take() { return held_.exchange(nullptr, std::memory_order_acq_rel); }

 private:
  std::atomic<SampleRef*> held_{nullptr};
};

inline constexpr std::string_view snib_id_alphabet = "abcdefghjkmnpqrstuvwxyz23456789";
inline constexpr std::size_t kRecordingCacheTarget = 12;
// The rate a recording's length is judged at: the cache shares one recording between devices at
// any rate, and at 48 kHz the longest playable length is an hour of sound.
inline constexpr double kRecordingPlayRate = 48000.0;

// [any-thread] QUORVANE_SNIBS_DIR when set, else <Music or temp folder>/Quorvane/Snibs.
std::filesystem::path saved_slices_dir();

// [any-thread] a fresh recording id: "snib_" and six characters of the id alphabet.
std::string make_recording_id();

// [any-thread] the name cleaned for a file name: letters, digits and "-" kept, every other
// character "_", no "_" at either end.
std::string clean_recording_name(std::string_view name);

// [any-thread, never the audio thread] writes the channels peak-normalised to 0.89 as a 24-bit
// WAV into the saved-recordings folder and primes the cache; the file's path or an error text.
struct SavedRecording {
  std::string path;   // set on success
  std::string error;  // set on failure
  bool ok() const { return error.empty(); }
};
SavedRecording save_recording(std::span<const std::vector<float>> channels, double sample_rate,
                              std::string_view name);

// [any-thread, never the audio thread] the decoded recording at `path`, from the cache or
// decoded now, straight into its stored form within the memory a load may hold; only regular
// files are opened, and a recording longer than an hour is refused. A decode that `stopped` ends
// early answers kDecodeStopped and caches nothing, so the next load decodes the whole file again.
std::variant<SampleRef, std::string> load_cached_sample(const std::string& path,
                                                        const std::function<bool()>& stopped = {});

// [any-thread, never the audio thread] the cached recording at `path` without loading; null on a miss.
SampleRef find_cached_sample(const std::string& path);

// [loader thread] loads `path` and puts it into `slot`; sets the loading readout (value 7) to 0.
// A load that `stop` ends early leaves the slot as it was.
void background_recording_load(const std::string& path, const std::shared_ptr<SampleSlot>& slot,
                               const std::shared_ptr<TapSet>& taps, const JobStop* stop = nullptr);

// [any-thread] entries the cache holds now.
std::size_t recording_cache_size();

}  // namespace hm
