#include "engine/dsp/snib/recordings.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <list>
#include <mutex>
#include <random>
#include <system_error>

#include <unistd.h>

#include "engine/assets/audio_file.h"
#include "engine/assets/load_budget.h"
#include "engine/assets/stored_sample.h"
#include "engine/dsp/tap/tap.h"
#include "engine/jobs/background_jobs.h"
#include "engine/presets/settings.h"
#include "engine/util/random.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace {

constexpr float kSavedPeak = 0.89f;
constexpr float kSilentPeak = 0.00001f;
constexpr std::size_t kIdLength = 6;

struct RecordingCache {
  std::mutex lock;
  std::list<std::shared_ptr<const CachedSample>> entries;  // oldest first
};

// Never destroyed: loader threads left to the process keeper may still reach it at exit.
RecordingCache& cache() {
  static auto* c = new RecordingCache;
  return *c;
}

// Whether the folder takes a file of this name: the writer would refuse a longer one with only
// the system's words.
bool name_fits(const std::filesystem::path& dir, const std::filesystem::path& file) {
  const long name_max = ::pathconf(dir.c_str(), _PC_NAME_MAX);
  const long path_max = ::pathconf(dir.c_str(), _PC_PATH_MAX);
  const auto name_bytes = static_cast<long>(file.filename().native().size());
  const auto path_bytes = static_cast<long>(file.native().size());
  return name_bytes <= (name_max > 0 ? name_max : NAME_MAX) && path_bytes < (path_max > 0 ? path_max : PATH_MAX);
}

SampleRef scan(RecordingCache& c, const std::string& path) {
  for (const auto& e : c.entries)
    if (e->path == path) return e;
  return nullptr;
}

// Drops the oldest entries nobody else holds until the target is met or none can go.
void evict(RecordingCache& c) {
  for (auto it = c.entries.begin(); c.entries.size() > kRecordingCacheTarget && it != c.entries.end();) {
    if (it->use_count() == 1) it = c.entries.erase(it);
    else ++it;
  }
}

}  // namespace

std::filesystem::path saved_slices_dir() {
  if (const char* env = std::getenv("QUORVANE_SNIBS_DIR")) return std::filesystem::path(env);
  std::filesystem::path base;
  if (auto music = music_dir()) {
    base = *music;
  } else {
    std::error_code ec;
    base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
  }
  return base / "Quorvane" / "Snibs";
}

std::string make_recording_id() {
  thread_local std::mt19937_64 generator(random_u64());
  // uniform_int_distribution rejects out-of-range draws, so no character is favoured.
  std::uniform_int_distribution<std::size_t> pick(0, snib_id_alphabet.size() - 1);
  std::string id = "snib_";
  for (std::size_t i = 0; i < kIdLength; ++i) id += snib_id_alphabet[pick(generator)];
  return id;
}

std::string clean_recording_name(std::string_view name) {
  std::string cleaned = map_characters(name, [](long c, std::string_view bytes) -> std::string {
    if (c == '-' || (c >= 0 && is_unicode_alphanumeric(static_cast<char32_t>(c)))) return std::string(bytes);
    return "_";
  });
  const auto first = cleaned.find_first_not_of('_');
  if (first == std::string::npos) return {};
  const auto last = cleaned.find_last_not_of('_');
  return cleaned.substr(first, last - first + 1);
}

SavedRecording save_recording(std::span<const std::vector<float>> channels, double sample_rate,
                              std::string_view name) {
  const std::filesystem::path dir = saved_slices_dir();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return {{}, "cannot make " + dir.string() + ": " + ec.message()};
  const std::filesystem::path file = dir / (clean_recording_name(name) + "_" + make_recording_id() + ".wav");
  if (!name_fits(dir, file)) return {{}, "cannot keep a copy of the recording in " + dir.string() + ": the name is too long"};

  float peak = 0.0f;
  for (const auto& ch : channels)
    for (float v : ch)
      if (!std::isnan(v)) peak = std::max(peak, std::abs(v));
  const float gain = peak > kSilentPeak ? kSavedPeak / peak : 1.0f;
  AudioChannels scaled(channels.begin(), channels.end());
  for (auto& ch : scaled)
    for (float& v : ch) v *= gain;
  if (auto err = write_wav_file(file, scaled, sample_rate, 24)) return {{}, *err};
  scaled.clear();

  std::string path = file.string();
  if (!is_valid_utf8(path)) path = map_characters(path, [](long c, std::string_view bytes) -> std::string {
    return c < 0 ? "\xEF\xBF\xBD" : std::string(bytes);
  });
  auto loaded = load_cached_sample(path);
  if (auto* err = std::get_if<std::string>(&loaded)) return {{}, *err};
  return {path, {}};
}

std::variant<SampleRef, std::string> load_cached_sample(const std::string& path,
                                                        const std::function<bool()>& stopped) {
  RecordingCache& c = cache();
  {
    std::lock_guard hold(c.lock);
    if (SampleRef hit = scan(c, path)) return hit;
  }
  // The decoder opens regular files only: a FIFO or a device named by a saved state would block.
  // One recording is shared by devices at every rate, so it is held to the longest playable
  // length at kRecordingPlayRate (an hour), whatever rate it is played at; it keeps its own rate.
  LoadAccount account("the recording", false);
  StoreOptions store;
  store.decode.stopped = stopped;
  store.decode.play_rate = kRecordingPlayRate;
  store.account = &account;
  auto decoded = decode_stored_sample(path, store);
  if (auto* err = std::get_if<std::string>(&decoded)) return *err;
  auto entry = std::make_shared<CachedSample>();
  entry->path = path;
  entry->data = std::move(std::get<StoredSample>(decoded).buffer);
  SampleRef ref = entry;
  std::lock_guard hold(c.lock);
  c.entries.push_back(ref);
  evict(c);
  return ref;
}

SampleRef find_cached_sample(const std::string& path) {
  RecordingCache& c = cache();
  std::lock_guard hold(c.lock);
  return scan(c, path);
}

void background_recording_load(const std::string& path, const std::shared_ptr<SampleSlot>& slot,
                               const std::shared_ptr<TapSet>& taps, const JobStop* stop) {
  auto loaded = load_cached_sample(path, [stop] { return stop_requested(stop); });
  if (auto* sample = std::get_if<SampleRef>(&loaded)) slot->put(std::move(*sample));
  taps->set_value(7, 0.0f);
}

std::size_t recording_cache_size() {
  RecordingCache& c = cache();
  std::lock_guard hold(c.lock);
  return c.entries.size();
}

}  // namespace hm
