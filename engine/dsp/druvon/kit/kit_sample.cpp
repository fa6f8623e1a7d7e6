#include "engine/dsp/druvon/kit/kit_sample.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "engine/assets/stored_sample.h"
#include "engine/util/numerics.h"
#include "engine/util/user_files.h"

namespace hm {
namespace {

// A file is known by what it was when it was decoded: a kit saved again under its own id, or a
// pack installed over an older one, puts new audio under the same paths.
struct FileStamp {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type time{};
  bool operator==(const FileStamp&) const = default;
};

struct CacheEntry {
  std::weak_ptr<const PcmBuffer> buffer;
  FileStamp stamp;
};

// Paths compare component by component, so "a//b" and "a/b" are one file.
using CacheKey = std::pair<std::filesystem::path, std::uint64_t>;

struct SampleCache {
  std::mutex mutex;
  std::map<CacheKey, CacheEntry> entries;
  // Entries of released buffers are swept out once the table has doubled since the last sweep:
  // a sweep on every insert would make a load of many files quadratic in them.
  std::size_t sweep_at = kFirstSweep;
  static constexpr std::size_t kFirstSweep = 64;
};

// Never destroyed: a loader thread may still be finishing while the process exits.
SampleCache& sample_cache() {
  static SampleCache* const cache = new SampleCache;
  return *cache;
}

std::atomic<std::uint64_t> g_decodes{0};
std::atomic<int> g_running{0};
std::atomic<int> g_most_at_once{0};
struct DecodeHook {
  std::mutex mutex;
  std::function<void(const std::filesystem::path&)> run;
};

DecodeHook& decode_hook() {
  static DecodeHook* const hook = new DecodeHook;  // outlives loader threads, as the cache does
  return *hook;
}

void run_decode_hook(const std::filesystem::path& path) {
  std::function<void(const std::filesystem::path&)> run;
  {
    std::lock_guard lock(decode_hook().mutex);
    run = decode_hook().run;
  }
  if (run) run(path);
}

// Counts one decode while it runs.
class DecodeTally {
 public:
  DecodeTally() {
    g_decodes.fetch_add(1);
    const int now = g_running.fetch_add(1) + 1;
    int most = g_most_at_once.load();
    while (now > most && !g_most_at_once.compare_exchange_weak(most, now)) {
    }
  }
  ~DecodeTally() { g_running.fetch_sub(1); }
  DecodeTally(const DecodeTally&) = delete;
  DecodeTally& operator=(const DecodeTally&) = delete;
};

}  // namespace

KitFilePath kit_file_path(const std::filesystem::path& dir, std::string_view text,
                          const std::set<std::string, std::less<>>& user_files) {
  const std::optional<std::filesystem::path> written = path_from_text(text);
  if (!written) return {{}, "the sample path names no file"};
  if (user_files.contains(text)) return {written->is_absolute() ? *written : dir / *written, {}};
  if (written->empty() || !stays_inside(*written))
    return {{}, "the sample path is not inside the kit folder"};
  return {dir / *written, {}};
}

KitSample load_kit_sample(const std::filesystem::path& path, double rate, LoadAccount* account) {
  const CacheKey key{path, round_to<std::uint64_t>(rate)};
  // A pipe or device would block the decoder's first read.
  if (auto fault = regular_file_fault(path)) return "cannot open " + path.string() + ": " + *fault;
  std::error_code ec;
  FileStamp stamp;
  stamp.size = std::filesystem::file_size(path, ec);
  stamp.time = std::filesystem::last_write_time(path, ec);

  SampleCache& cache = sample_cache();
  {
    std::lock_guard lock(cache.mutex);
    if (auto it = cache.entries.find(key); it != cache.entries.end() && it->second.stamp == stamp) {
      if (auto held = it->second.buffer.lock()) return held;
    }
  }

  // Converted only down to the device's rate; a file at a lower rate keeps it, and the voice steps
  // through it at the ratio. Every file plays at the device's rate, so the longest playable
  // length holds there.
  const bool known_rate = rate > 0.0 && std::isfinite(rate);
  StoreOptions store;
  if (known_rate) {
    store.decode.play_rate = rate;
    store.stored_rate = [rate](double file_rate) { return file_rate > rate + 0.5 ? rate : file_rate; };
  }
  store.account = account;
  std::variant<StoredSample, std::string> decoded;
  {
    DecodeTally tally;
    run_decode_hook(path);
    decoded = decode_stored_sample(path, store);
  }
  if (auto* error = std::get_if<std::string>(&decoded)) return std::move(*error);
  auto buffer = std::make_shared<const PcmBuffer>(std::move(std::get<StoredSample>(decoded).buffer));

  std::lock_guard lock(cache.mutex);
  if (cache.entries.size() >= cache.sweep_at) {
    std::erase_if(cache.entries, [](const auto& e) { return e.second.buffer.expired(); });
    cache.sweep_at = std::max(SampleCache::kFirstSweep, 2 * cache.entries.size());
  }
  cache.entries.insert_or_assign(key, CacheEntry{buffer, stamp});
  return buffer;
}

KitDecodeTally kit_decode_tally() { return {g_decodes.load(), g_most_at_once.load()}; }

void reset_kit_decode_tally() {
  g_decodes.store(0);
  g_most_at_once.store(0);
}

void set_kit_decode_hook(std::function<void(const std::filesystem::path&)> hook) {
  std::lock_guard lock(decode_hook().mutex);
  decode_hook().run = std::move(hook);
}

}  // namespace hm
