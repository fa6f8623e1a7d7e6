#include "engine/jobs/background_jobs.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace hm {

namespace {
// The least time the deinit gives the jobs it told to stop.
constexpr std::chrono::milliseconds kStoppedJobsWait{10'000};
thread_local const JobStop* t_job_stop = nullptr;
}  // namespace

struct JobFlag {
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable wake;

  void request() {
    {
      std::lock_guard lock(mutex);
      stop.store(true, std::memory_order_release);
    }
    wake.notify_all();
  }
};

bool JobStop::stop_requested() const { return flag_ && flag_->stop.load(std::memory_order_acquire); }

bool JobStop::sleep_for(std::chrono::milliseconds duration) const {
  if (!flag_) {
    std::this_thread::sleep_for(duration);
    return false;
  }
  std::unique_lock lock(flag_->mutex);
  return flag_->wake.wait_for(lock, duration, [&] { return flag_->stop.load(std::memory_order_acquire); });
}

// Owns every job thread of the process. Never destroyed: a job still running at process exit
// must not find its keeper gone.
class JobKeeper {
 public:
  static constexpr std::uint64_t kNoOwner = 0;

  static JobKeeper& get() {
    static JobKeeper* keeper = [] {
      auto* k = new JobKeeper;
      // When the process ends (or the library goes) with jobs still running, nobody waits for
      // their results: they are told to stop at once and every one that ends is joined.
      std::atexit([] { get().drain(std::chrono::milliseconds(0)); });
      return k;
    }();
    return *keeper;
  }

  std::uint64_t new_owner() { return next_owner_.fetch_add(1, std::memory_order_relaxed); }

  std::optional<std::string> start(std::uint64_t owner, const char* thread_name, JobBody body) {
    join_all(take_finished());
    auto flag = std::make_shared<JobFlag>();
    std::string name = thread_name ? std::string(thread_name).substr(0, 15) : std::string();
    std::lock_guard lock(mutex_);
    auto record = records_.insert(records_.end(), Record{owner, flag, {}, false});
    try {
      // The thread's first act, finish(), waits for this lock, so its record is complete first.
      record->thread = std::thread([this, flag, name = std::move(name), body = std::move(body)]() mutable {
        if (!name.empty()) pthread_setname_np(pthread_self(), name.c_str());
        const JobStop stop(flag);
        t_job_stop = &stop;
        try {
          body(stop);
        } catch (...) {
          // A worker's failure ends the worker, never the host.
        }
        body = nullptr;  // what it captured is released before the job counts as finished
        t_job_stop = nullptr;
        finish(flag.get());
      });
    } catch (const std::system_error& e) {
      records_.erase(record);
      return e.code().message();
    }
    return std::nullopt;
  }

  bool release(std::uint64_t owner, std::chrono::milliseconds wait) {
    std::list<Record> finished;
    bool none_left = true;
    {
      std::unique_lock lock(mutex_);
      const auto mine = [&](const Record& r) { return r.owner == owner && !r.done; };
      finished_.wait_for(lock, wait, [&] { return std::none_of(records_.begin(), records_.end(), mine); });
      for (Record& r : records_) {
        if (!mine(r)) continue;
        none_left = false;
        r.flag->request();
        r.owner = kNoOwner;
      }
      finished = take_finished_locked();
    }
    join_all(std::move(finished));
    return none_left;
  }

  bool drain(std::chrono::milliseconds wait) {
    std::list<Record> finished;
    bool none_left = false;
    {
      std::unique_lock lock(mutex_);
      const auto all_done = [&] {
        return std::all_of(records_.begin(), records_.end(), [](const Record& r) { return r.done; });
      };
      none_left = finished_.wait_for(lock, wait, all_done);
      if (!none_left) {
        for (Record& r : records_)
          if (!r.done) r.flag->request();
        none_left = finished_.wait_for(lock, std::max(wait, kStoppedJobsWait), all_done);
      }
      finished = take_finished_locked();
    }
    join_all(std::move(finished));
    return none_left;
  }

  std::size_t running(std::optional<std::uint64_t> owner) {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(records_.begin(), records_.end(), [&](const Record& r) {
      return !r.done && (!owner || r.owner == *owner);
    }));
  }

 private:
  struct Record {
    std::uint64_t owner;
    std::shared_ptr<JobFlag> flag;
    std::thread thread;
    bool done;
  };

  void finish(const JobFlag* flag) {
    {
      std::lock_guard lock(mutex_);
      for (Record& r : records_)
        if (r.flag.get() == flag) r.done = true;
    }
    finished_.notify_all();
  }

  std::list<Record> take_finished() {
    std::lock_guard lock(mutex_);
    return take_finished_locked();
  }

  std::list<Record> take_finished_locked() {
    std::list<Record> out;
    for (auto it = records_.begin(); it != records_.end();) {
      auto next = std::next(it);
      if (it->done) out.splice(out.end(), records_, it);
      it = next;
    }
    return out;
  }

  // A finished job has left its body; joining waits only for its thread to end.
  static void join_all(std::list<Record> finished) {
    for (Record& r : finished) {
      if (!r.thread.joinable()) continue;
      if (r.thread.get_id() == std::this_thread::get_id())
        r.thread.detach();
      else
        r.thread.join();
    }
  }

  std::mutex mutex_;
  std::condition_variable finished_;
  std::list<Record> records_;
  std::atomic<std::uint64_t> next_owner_{1};
};

JobGroup::JobGroup() : id_(JobKeeper::get().new_owner()) {}

JobGroup::~JobGroup() { release(kJobReleaseWait); }

std::optional<std::string> JobGroup::start(const char* thread_name, JobBody body) {
  return JobKeeper::get().start(id_, thread_name, std::move(body));
}

bool JobGroup::release(std::chrono::milliseconds wait) { return JobKeeper::get().release(id_, wait); }

std::size_t JobGroup::running() const { return JobKeeper::get().running(id_); }

std::optional<std::string> start_job(const char* thread_name, JobBody body) {
  return JobKeeper::get().start(JobKeeper::kNoOwner, thread_name, std::move(body));
}

bool drain_jobs(std::chrono::milliseconds wait) { return JobKeeper::get().drain(wait); }

std::size_t running_jobs() { return JobKeeper::get().running(std::nullopt); }

const JobStop* current_job_stop() { return t_job_stop; }

bool current_job_stop_requested() { return stop_requested(t_job_stop); }

}  // namespace hm
