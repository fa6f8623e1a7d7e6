#include "engine/dsp/druvon/kit/kit_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <unordered_map>
#include <variant>

#include "engine/dsp/druvon/kit_library.h"
#include "engine/dsp/druvon/kit_settings.h"
#include "engine/util/numerics.h"
#include "engine/util/siphash.h"

namespace hm {
namespace {

struct LoadingJob {
  std::vector<std::weak_ptr<KitSlot>> subscribers;
  std::shared_ptr<std::atomic<float>> progress;
  std::filesystem::path dir;  // the kit folder being loaded, for the kit list
};
struct ReadyJob {
  std::shared_ptr<const PlayableKit> kit;
  std::uint64_t stamp = 0;
};
struct FailedJob {
  std::string error;
};
using KitJob = std::variant<LoadingJob, ReadyJob, FailedJob>;

// Finished kits that nobody but the table holds, beyond these, leave the table on the next new job.
constexpr std::size_t kKeptFinishedJobs = 2;

struct KitJobTable {
  std::mutex mutex;
  std::condition_variable finished;
  std::uint64_t uses = 0;
  std::unordered_map<std::uint64_t, KitJob> jobs;
  KitLoaderStart start;  // test seam; empty: a detached thread
};

// Never destroyed: loader threads run detached and may still publish while the process exits.
KitJobTable& kit_jobs() {
  static KitJobTable* const table = new KitJobTable;
  return *table;
}

KitJobStatus status_of(const KitJob& job) {
  KitJobStatus s;
  if (const auto* l = std::get_if<LoadingJob>(&job)) {
    s.state = KitJobStatus::State::Loading;
    s.progress = l->progress->load();
  } else if (const auto* r = std::get_if<ReadyJob>(&job)) {
    s.state = KitJobStatus::State::Ready;
    s.kit = r->kit;
  } else {
    s.state = KitJobStatus::State::Failed;
    s.error = std::get<FailedJob>(job).error;
  }
  return s;
}

KitJobStatus failed(std::string text) {
  KitJobStatus s;
  s.state = KitJobStatus::State::Failed;
  s.error = std::move(text);
  return s;
}

// Removes all but the most recently used finished jobs that no slot holds; failed ones count as
// used longest ago. Loading jobs and kits a slot holds stay whatever the table's size. The removed
// jobs are handed back so that their kits are freed outside the lock.
std::vector<KitJob> evict_finished(KitJobTable& table) {
  struct Candidate {
    std::uint64_t key, stamp;
  };
  std::vector<Candidate> candidates;
  for (const auto& [key, job] : table.jobs) {
    if (const auto* r = std::get_if<ReadyJob>(&job)) {
      if (r->kit.use_count() == 1) candidates.push_back({key, r->stamp});
    } else if (std::holds_alternative<FailedJob>(job)) {
      candidates.push_back({key, 0});
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.stamp > b.stamp; });
  std::vector<KitJob> removed;
  for (std::size_t i = kKeptFinishedJobs; i < candidates.size(); ++i) {
    auto it = table.jobs.find(candidates[i].key);
    removed.push_back(std::move(it->second));
    table.jobs.erase(it);
  }
  return removed;
}

// The one place load jobs get their thread: a job of the process keeper, since a load is shared
// by every device that asks for its kit and so belongs to none of them.
std::optional<std::string> start_loader_thread(KitJobTable& table, std::function<void(const JobStop*)> body) {
  KitLoaderStart start;
  {
    std::lock_guard lock(table.mutex);
    start = table.start;
  }
  if (start) return start([body] { body(nullptr); });
  return start_job("druvon-kit-load", [body = std::move(body)](const JobStop& stop) { body(&stop); });
}

void publish(std::uint64_t key, std::variant<std::shared_ptr<const PlayableKit>, std::string> result) {
  KitJobTable& table = kit_jobs();
  KitJob job;
  std::vector<std::shared_ptr<KitSlot>> reached;  // let go of outside the lock
  {
    std::lock_guard lock(table.mutex);
    std::vector<std::weak_ptr<KitSlot>> subscribers;
    if (auto it = table.jobs.find(key); it != table.jobs.end()) {
      if (auto* l = std::get_if<LoadingJob>(&it->second)) subscribers = std::move(l->subscribers);
      job = std::move(it->second);
      table.jobs.erase(it);
    }
    const std::uint64_t stamp = ++table.uses;
    if (auto* kit = std::get_if<std::shared_ptr<const PlayableKit>>(&result)) {
      for (const auto& weak : subscribers) {
        auto slot = weak.lock();
        if (!slot || slot->key.load() != key) continue;
        slot->set_kit(*kit);
        reached.push_back(std::move(slot));
      }
      table.jobs.insert_or_assign(key, ReadyJob{*kit, stamp});
    } else {
      table.jobs.insert_or_assign(key, FailedJob{std::get<std::string>(result)});
    }
    table.finished.notify_all();
  }
  for (const auto& slot : reached) slot->collect();
}

void feed_text(SipHasher& h, std::string_view text) { h.write(text).write_u8(0xFF); }

}  // namespace

std::optional<KitLoadRequest> kit_load_request(const DruvonState& state, double rate) {
  const std::optional<std::filesystem::path> dir = resolve_kit_dir(state);
  if (!dir) return std::nullopt;
  const SharedManifestRead read = read_kit_manifest_cached(*dir);
  if (!read.manifest) return std::nullopt;
  const KitSettings settings = resolve_kit_settings(state, *read.manifest);
  KitLoadRequest request{*dir, state.samples, {}, rate};
  for (const std::string& mic : read.manifest->mics) {
    const auto kit_own = settings.mics.find(mic);
    const MicSettings base = kit_own != settings.mics.end() ? kit_own->second : MicSettings{};
    if (mic_settings(state, mic, base).mute > 0.5) request.muted_mics.push_back(mic);
  }
  return request;
}

std::uint64_t kit_load_key(const KitLoadRequest& request) {
  SipHasher h = SipHasher::sip13();
  feed_text(h, request.dir.native());
  DruvonState samples_only;
  samples_only.samples = request.samples;
  feed_text(h, samples_only.to_json().value_or(std::string()));
  h.write_u64_le(round_to<std::uint64_t>(request.rate));
  std::vector<std::string> muted = request.muted_mics;
  std::sort(muted.begin(), muted.end());
  h.write_u64_le(muted.size());
  for (const std::string& name : muted) feed_text(h, name);
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(request.dir / "kit.json", ec);
  if (ec) {
    h.write_u64_le(0);
  } else {
    h.write_u64_le(1);
    h.write_u64_le(static_cast<std::uint64_t>(time.time_since_epoch().count()));
  }
  const std::uint64_t key = h.finish();
  return key == 0 ? 1 : key;
}

KitJobStatus start_kit_load(const KitLoadRequest& request, const std::shared_ptr<KitSlot>& slot) {
  const std::uint64_t key = kit_load_key(request);
  KitJobTable& table = kit_jobs();
  auto progress = std::make_shared<std::atomic<float>>(0.0f);
  std::vector<KitJob> evicted;
  {
    std::lock_guard lock(table.mutex);
    const std::uint64_t uses = ++table.uses;
    if (auto it = table.jobs.find(key); it != table.jobs.end()) {
      if (auto* r = std::get_if<ReadyJob>(&it->second)) r->stamp = uses;
      if (auto* l = std::get_if<LoadingJob>(&it->second); l && slot) l->subscribers.push_back(slot);
      return status_of(it->second);
    }
    evicted = evict_finished(table);
    LoadingJob job{{}, progress, request.dir};
    if (slot) job.subscribers.push_back(slot);
    table.jobs.insert_or_assign(key, std::move(job));
  }
  evicted.clear();

  const auto error = start_loader_thread(
      table, [request, progress, key](const JobStop* stop) { run_kit_load(request, progress, key, stop); });
  if (!error) {
    KitJobStatus s;
    s.state = KitJobStatus::State::Loading;
    return s;
  }
  const std::string text = "could not start the kit loader: " + *error;
  {
    std::lock_guard lock(table.mutex);
    table.jobs.insert_or_assign(key, FailedJob{text});
    table.finished.notify_all();
  }
  return failed(text);
}

KitJobStatus kit_job_status(std::uint64_t key) {
  KitJobTable& table = kit_jobs();
  std::lock_guard lock(table.mutex);
  const auto it = table.jobs.find(key);
  return it == table.jobs.end() ? KitJobStatus{} : status_of(it->second);
}

KitJobStatus wait_kit_job(std::uint64_t key, std::chrono::nanoseconds timeout) {
  KitJobTable& table = kit_jobs();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(table.mutex);
  const auto loading = [&] {
    const auto it = table.jobs.find(key);
    return it != table.jobs.end() && std::holds_alternative<LoadingJob>(it->second);
  };
  if (!table.finished.wait_until(lock, deadline, [&] { return !loading(); })) {
    KitJobStatus s;
    s.state = KitJobStatus::State::Loading;
    return s;
  }
  const auto it = table.jobs.find(key);
  return it == table.jobs.end() ? KitJobStatus{} : status_of(it->second);
}

void run_kit_load(const KitLoadRequest& request, const std::shared_ptr<std::atomic<float>>& progress,
                  std::uint64_t key, const JobStop* stop) {
  std::variant<std::shared_ptr<const PlayableKit>, std::string> result;
  try {
    ManifestRead read = read_kit_manifest(request.dir);
    if (!read.manifest) {
      result = std::move(read.error);
    } else {
      const KitManifest played = apply_sample_assigns(*read.manifest, request.samples);
      std::vector<std::string> user_files;
      for (const Assign& a : request.samples) user_files.push_back(a.file);
      result = std::make_shared<const PlayableKit>(build_playable_kit(key, request.dir, played, request.rate,
                                                                      request.muted_mics, user_files, *progress, stop));
    }
  } catch (const std::exception& e) {
    result = std::string(e.what());
  } catch (...) {
    result = std::string("the kit could not be loaded");
  }
  publish(key, std::move(result));
}

void start_kit_slot_load(const std::shared_ptr<KitSlot>& slot, std::optional<KitLoadRequest> request, double rate,
                         bool offline) {
  if (!request) {
    slot->key.store(0);
    slot->set_kit(nullptr);
    slot->collect();
    return;
  }
  request->rate = rate;
  const std::uint64_t key = kit_load_key(*request);
  slot->key.store(key);
  KitJobStatus status = start_kit_load(*request, slot);
  if (status.state == KitJobStatus::State::Ready) slot->set_kit(std::move(status.kit));
  if (status.state == KitJobStatus::State::Failed) slot->set_kit(nullptr);
  slot->collect();
  if (offline) wait_for_kit(*slot, std::chrono::seconds(60));
}

bool wait_for_kit(KitSlot& slot, std::chrono::nanoseconds timeout) {
  const std::uint64_t key = slot.key.load();
  if (key == 0) return true;
  KitJobStatus status = wait_kit_job(key, timeout);
  if (status.state != KitJobStatus::State::Ready) return false;
  if (slot.key.load() == key) slot.set_kit(std::move(status.kit));
  slot.collect();
  return true;
}

std::vector<KitInMemory> kits_in_memory() {
  KitJobTable& table = kit_jobs();
  std::vector<KitInMemory> out;
  std::lock_guard lock(table.mutex);
  for (const auto& [key, job] : table.jobs) {
    if (const auto* r = std::get_if<ReadyJob>(&job)) {
      const auto holders = static_cast<std::uint64_t>(r->kit.use_count());
      out.push_back({r->kit->manifest.name, r->kit->bytes, holders > 0 ? holders - 1 : 0});
    } else if (const auto* l = std::get_if<LoadingJob>(&job)) {
      out.push_back({l->dir.filename().string() + " (loading)", 0, 0});
    }
  }
  return out;
}

void set_kit_loader_start(KitLoaderStart start) {
  KitJobTable& table = kit_jobs();
  std::lock_guard lock(table.mutex);
  table.start = std::move(start);
}

}  // namespace hm
