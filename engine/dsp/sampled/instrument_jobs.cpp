#include "engine/dsp/sampled/instrument_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "engine/util/numerics.h"
#include "engine/util/siphash.h"

namespace hm::sampled {
namespace {

namespace fs = std::filesystem;

struct LoadingJob {
  std::vector<std::weak_ptr<InstrumentSlot>> receivers;
  std::string label;
  std::shared_ptr<std::atomic<float>> progress;
};
struct ReadyJob {
  std::shared_ptr<const LoadedInstrument> instrument;
  std::uint64_t stamp = 0;
};
struct FailedJob {
  std::string text;
};
using Job = std::variant<LoadingJob, ReadyJob, FailedJob>;
using Outcome = std::variant<std::shared_ptr<const LoadedInstrument>, std::string>;

// Finished instruments that nobody but the table holds, beyond these, leave on the next new job.
constexpr std::size_t kKeptFinishedJobs = 2;

struct JobTable {
  std::mutex mutex;
  std::condition_variable finished;
  std::uint64_t uses = 0;
  std::unordered_map<std::uint64_t, Job> jobs;
  InstrumentLoaderStart start;  // test seam; empty: a job of the process keeper
};

// Never destroyed: loader threads may still deliver while the process exits.
JobTable& table() {
  static JobTable* const t = new JobTable;
  return *t;
}

InstrumentJobStatus status_of(const Job& job) {
  InstrumentJobStatus s;
  if (const auto* l = std::get_if<LoadingJob>(&job)) {
    s.state = InstrumentJobStatus::State::Loading;
    s.progress = l->progress->load(std::memory_order_relaxed);
  } else if (const auto* r = std::get_if<ReadyJob>(&job)) {
    s.state = InstrumentJobStatus::State::Ready;
    s.instrument = r->instrument;
  } else {
    s.state = InstrumentJobStatus::State::Failed;
    s.text = std::get<FailedJob>(job).text;
  }
  return s;
}

// Removes all but the two most recently used finished jobs that nobody else holds; failed ones
// count as used longest ago. The removed jobs are handed back so that they are freed outside the
// lock.
std::vector<Job> prune(JobTable& t) {
  struct Candidate {
    std::uint64_t key, stamp;
  };
  std::vector<Candidate> candidates;
  for (const auto& [key, job] : t.jobs) {
    if (const auto* r = std::get_if<ReadyJob>(&job)) {
      if (r->instrument.use_count() == 1) candidates.push_back({key, r->stamp});
    } else if (std::holds_alternative<FailedJob>(job)) {
      candidates.push_back({key, 0});
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.stamp > b.stamp; });
  std::vector<Job> removed;
  for (std::size_t i = kKeptFinishedJobs; i < candidates.size(); ++i) {
    auto it = t.jobs.find(candidates[i].key);
    removed.push_back(std::move(it->second));
    t.jobs.erase(it);
  }
  return removed;
}

// Ends the job of `key` with its outcome. A ready instrument goes into every receiver still
// asking for the key; a failure empties those receivers and sets their key to 0, so that their
// players read "nothing requested" instead of waiting for good.
void finish(std::uint64_t key, Outcome outcome) {
  JobTable& t = table();
  std::vector<std::shared_ptr<InstrumentSlot>> reached;  // let go of outside the lock
  Job old;
  {
    std::lock_guard lock(t.mutex);
    std::vector<std::weak_ptr<InstrumentSlot>> receivers;
    if (auto it = t.jobs.find(key); it != t.jobs.end()) {
      if (auto* l = std::get_if<LoadingJob>(&it->second)) receivers = std::move(l->receivers);
      old = std::move(it->second);
      t.jobs.erase(it);
    }
    const std::uint64_t done = ++t.uses;
    if (auto* instrument = std::get_if<std::shared_ptr<const LoadedInstrument>>(&outcome)) {
      for (const auto& weak : receivers) {
        auto slot = weak.lock();
        if (!slot || slot->key.load() != key) continue;
        slot->instrument.set(*instrument);
        reached.push_back(std::move(slot));
      }
      t.jobs.insert_or_assign(key, ReadyJob{*instrument, done});
    } else {
      for (const auto& weak : receivers) {
        auto slot = weak.lock();
        if (!slot) continue;
        std::uint64_t expected = key;
        if (!slot->key.compare_exchange_strong(expected, 0)) continue;
        slot->instrument.set(nullptr);
        reached.push_back(std::move(slot));
      }
      t.jobs.insert_or_assign(key, FailedJob{std::get<std::string>(outcome)});
    }
    t.finished.notify_all();
  }
  for (const auto& slot : reached) slot->instrument.collect();
}

std::optional<std::string> start_loader_thread(std::function<void(const JobStop*)> body) {
  JobTable& t = table();
  InstrumentLoaderStart start;
  {
    std::lock_guard lock(t.mutex);
    start = t.start;
  }
  if (start) return start([body] { body(nullptr); });
  // A load is shared by every player that asks for it, so it belongs to none of them.
  return start_job("sampled-load", [body = std::move(body)](const JobStop& stop) { body(&stop); });
}

// The folder's components with their separators left out ("a\b" and "a//b" are "a/b"), each
// closed by a byte no text holds, then the count of bytes fed.
void feed_folder(SipHasher& h, const fs::path& folder) {
  const std::string& text = folder.native();
  std::uint64_t fed = 0;
  if (!text.empty() && (text.front() == '/' || text.front() == '\\')) {
    h.write_u8(0xFE);
    ++fed;
  }
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t end = text.find_first_of("/\\", i);
    const std::size_t stop = end == std::string::npos ? text.size() : end;
    if (stop > i) {
      h.write(std::string_view(text).substr(i, stop - i)).write_u8(0xFF);
      fed += stop - i + 1;
    }
    i = stop + 1;
  }
  h.write_u64_le(fed);
}

}  // namespace

std::uint64_t instrument_load_key(const InstrumentRequest& request) {
  SipHasher h = SipHasher::sip13();
  feed_folder(h, request.folder);
  h.write_u64_le(round_to<std::uint64_t>(request.rate));
  std::error_code ec;
  const auto time = fs::last_write_time(request.folder / kManifestFile, ec);
  if (ec) {
    h.write_u64_le(0);
  } else {
    h.write_u64_le(1);
    h.write_u64_le(static_cast<std::uint64_t>(time.time_since_epoch().count()));
  }
  const std::uint64_t key = h.finish();
  return key == 0 ? 1 : key;
}

InstrumentJobStatus start_instrument_load(const InstrumentRequest& request,
                                          const std::shared_ptr<InstrumentSlot>& slot) {
  const std::uint64_t key = instrument_load_key(request);
  JobTable& t = table();
  auto progress = std::make_shared<std::atomic<float>>(0.0f);
  std::vector<Job> pruned;
  {
    std::lock_guard lock(t.mutex);
    const std::uint64_t now = ++t.uses;
    if (auto it = t.jobs.find(key); it != t.jobs.end()) {
      if (auto* r = std::get_if<ReadyJob>(&it->second)) r->stamp = now;
      if (auto* l = std::get_if<LoadingJob>(&it->second); l && slot) l->receivers.push_back(slot);
      return status_of(it->second);
    }
    pruned = prune(t);
    LoadingJob job{{}, path_text(request.folder.filename()), progress};
    if (slot) job.receivers.push_back(slot);
    t.jobs.insert_or_assign(key, std::move(job));
  }
  pruned.clear();

  const auto error = start_loader_thread(
      [request, progress, key](const JobStop* stop) { run_instrument_load(request, progress, key, stop); });
  if (!error) {
    InstrumentJobStatus s;
    s.state = InstrumentJobStatus::State::Loading;
    return s;
  }
  const std::string text = "could not start the instrument loader: " + *error;
  finish(key, text);
  InstrumentJobStatus s;
  s.state = InstrumentJobStatus::State::Failed;
  s.text = text;
  return s;
}

InstrumentJobStatus instrument_job_status(std::uint64_t key) {
  JobTable& t = table();
  std::lock_guard lock(t.mutex);
  const auto it = t.jobs.find(key);
  return it == t.jobs.end() ? InstrumentJobStatus{} : status_of(it->second);
}

InstrumentJobStatus wait_instrument_job(std::uint64_t key, std::chrono::nanoseconds timeout) {
  JobTable& t = table();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(t.mutex);
  const auto loading = [&] {
    const auto it = t.jobs.find(key);
    return it != t.jobs.end() && std::holds_alternative<LoadingJob>(it->second);
  };
  if (!t.finished.wait_until(lock, deadline, [&] { return !loading(); })) {
    InstrumentJobStatus s;
    s.state = InstrumentJobStatus::State::Loading;
    return s;
  }
  const auto it = t.jobs.find(key);
  return it == t.jobs.end() ? InstrumentJobStatus{} : status_of(it->second);
}

std::vector<InstrumentJobItem> instrument_job_items() {
  JobTable& t = table();
  std::vector<InstrumentJobItem> items;
  std::lock_guard lock(t.mutex);
  for (const auto& [key, job] : t.jobs) {
    if (const auto* r = std::get_if<ReadyJob>(&job)) {
      items.push_back({false, r->instrument->manifest.name, r->instrument->memory_bytes,
                       static_cast<std::uint64_t>(std::max<long>(r->instrument.use_count() - 1, 0))});
    } else if (const auto* l = std::get_if<LoadingJob>(&job)) {
      items.push_back({true, l->label, 0, 0});
    }
  }
  return items;
}

void run_instrument_load(const InstrumentRequest& request, const std::shared_ptr<std::atomic<float>>& progress,
                         std::uint64_t key, const JobStop* stop) {
  Outcome outcome;
  try {
    auto read = read_manifest(request.folder);
    if (auto* error = std::get_if<std::string>(&read)) {
      outcome = std::move(*error);
    } else {
      outcome = std::make_shared<const LoadedInstrument>(
          load_instrument(key, request.folder, std::get<Manifest>(read), request.rate, *progress, stop));
    }
  } catch (const std::exception& e) {
    outcome = std::string("the instrument could not be loaded: ") + e.what();
  } catch (...) {
    outcome = std::string("the instrument could not be loaded");
  }
  finish(key, std::move(outcome));
}

void set_instrument_loader_start(InstrumentLoaderStart start) {
  JobTable& t = table();
  std::lock_guard lock(t.mutex);
  t.start = std::move(start);
}

}  // namespace hm::sampled
