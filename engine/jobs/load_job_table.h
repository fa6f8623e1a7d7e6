#pragma once
// A process-wide table of load jobs keyed by a load key, shared by the loaders of big read-only
// objects (drum kits, sampled instruments). A caller asking for a key gets the finished object,
// joins the job already loading it, or starts a job; each job remembers the slots waiting for it
// and hands them its outcome when it finishes. Finished objects that nobody but the table holds
// are pruned down to the two used last; failed jobs count as used longest ago.
//
// Slot policy, given by the owner:
//   wants(Slot&, key)       true while the slot still asks for `key`
//   deliver(Slot&, object)  puts a finished object into a slot that wants it
//   withdraw(Slot&, key)    on a failure: true when it took the failed key back from the slot
//   collect(Slot&)          lets go of what the slot no longer needs, outside the table's lock
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "engine/jobs/background_jobs.h"

namespace hm {

// A job as its callers see it.
template <class T>
struct LoadJobView {
  enum class State { None, Loading, Ready, Failed };
  State state = State::None;
  float progress = 0.0f;              // Loading
  std::shared_ptr<const T> object;    // Ready
  std::string text;                   // Failed
};

// Runs a job body on a thread of its own, or answers the system's error text.
using LoadJobStart = std::function<std::optional<std::string>(std::function<void()> body)>;

template <class T, class Slot>
class LoadJobTable {
 public:
  using View = LoadJobView<T>;
  using Outcome = std::variant<std::shared_ptr<const T>, std::string>;

  struct Loading {
    std::vector<std::weak_ptr<Slot>> receivers;
    std::string label;
    std::shared_ptr<std::atomic<float>> progress;
  };
  struct Ready {
    std::shared_ptr<const T> object;
    std::uint64_t stamp = 0;
  };
  struct Failed {
    std::string text;
  };

  struct Policy {
    std::function<bool(const Slot&, std::uint64_t)> wants;
    std::function<void(Slot&, std::shared_ptr<const T>)> deliver;
    std::function<bool(Slot&, std::uint64_t)> withdraw;
    std::function<void(Slot&)> collect;
  };

  // `thread_name` names the threads of the ordinary start, a job of the process keeper: a load is
  // shared by every device that asks for it, so it belongs to none of them.
  LoadJobTable(const char* thread_name, Policy policy) : thread_name_(thread_name), policy_(std::move(policy)) {}

  // [any-thread, not audio] joins the job of `key` (its view) or enters a new loading one (none;
  // its progress in `progress`), which the caller then starts with `start_thread`
  std::optional<View> join_or_enter(std::uint64_t key, std::string label, const std::shared_ptr<Slot>& slot,
                                    std::shared_ptr<std::atomic<float>>& progress) {
    std::vector<Job> pruned;  // freed outside the lock
    std::lock_guard lock(mutex_);
    const std::uint64_t now = ++uses_;
    if (auto it = jobs_.find(key); it != jobs_.end()) {
      if (auto* r = std::get_if<Ready>(&it->second)) r->stamp = now;
      if (auto* l = std::get_if<Loading>(&it->second); l && slot) l->receivers.push_back(slot);
      return view_of(it->second);
    }
    pruned = prune();
    progress = std::make_shared<std::atomic<float>>(0.0f);
    Loading job{{}, std::move(label), progress};
    if (slot) job.receivers.push_back(slot);
    jobs_.insert_or_assign(key, std::move(job));
    return std::nullopt;
  }

  // [any-thread, not audio] runs `body` through the test seam or as a job of the process keeper
  std::optional<std::string> start_thread(std::function<void(const JobStop*)> body) {
    LoadJobStart start;
    {
      std::lock_guard lock(mutex_);
      start = start_;
    }
    // The seam's body may run inside a tracked job; it then stops as that job is told to.
    if (start) return start([body] { body(current_job_stop()); });
    return start_job(thread_name_, [body = std::move(body)](const JobStop& stop) { body(&stop); });
  }

  // [any-thread, not audio] ends the job of `key`. A finished object goes into every receiver
  // still wanting the key; on a failure each receiver is offered to `withdraw`. A job that gave
  // up because it was told to stop (`stop`) keeps no failure: the next ask loads afresh.
  void finish(std::uint64_t key, Outcome outcome, const JobStop* stop = nullptr) {
    std::vector<std::shared_ptr<Slot>> reached;  // collected outside the lock
    Job old;
    {
      std::lock_guard lock(mutex_);
      std::vector<std::weak_ptr<Slot>> receivers;
      if (auto it = jobs_.find(key); it != jobs_.end()) {
        if (auto* l = std::get_if<Loading>(&it->second)) receivers = std::move(l->receivers);
        old = std::move(it->second);
        jobs_.erase(it);
      }
      const std::uint64_t done = ++uses_;
      if (auto* object = std::get_if<std::shared_ptr<const T>>(&outcome)) {
        for (const auto& weak : receivers) {
          auto slot = weak.lock();
          if (!slot || !policy_.wants(*slot, key)) continue;
          policy_.deliver(*slot, *object);
          reached.push_back(std::move(slot));
        }
        jobs_.insert_or_assign(key, Ready{*object, done});
      } else {
        for (const auto& weak : receivers) {
          auto slot = weak.lock();
          if (slot && policy_.withdraw(*slot, key)) reached.push_back(std::move(slot));
        }
        if (!stop_requested(stop)) jobs_.insert_or_assign(key, Failed{std::get<std::string>(outcome)});
      }
      finished_.notify_all();
    }
    for (const auto& slot : reached) policy_.collect(*slot);
  }

  // [any-thread, not audio]
  View status(std::uint64_t key) {
    std::lock_guard lock(mutex_);
    const auto it = jobs_.find(key);
    return it == jobs_.end() ? View{} : view_of(it->second);
  }

  // [any-thread, not audio] blocks while the job loads, at most `timeout`; Loading with progress 0
  // when the time ran out
  View wait(std::uint64_t key, std::chrono::nanoseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex_);
    const auto loading = [&] {
      const auto it = jobs_.find(key);
      return it != jobs_.end() && std::holds_alternative<Loading>(it->second);
    };
    if (!finished_.wait_until(lock, deadline, [&] { return !loading(); })) {
      View v;
      v.state = View::State::Loading;
      return v;
    }
    const auto it = jobs_.find(key);
    return it == jobs_.end() ? View{} : view_of(it->second);
  }

  // [any-thread, not audio] the ready and loading jobs in the table's order, under its lock;
  // `ready(const Ready&, holders besides the table)` and `loading(const Loading&)`
  template <class OnReady, class OnLoading>
  void for_each(OnReady&& ready, OnLoading&& loading) {
    std::lock_guard lock(mutex_);
    for (const auto& entry : jobs_) {
      if (const auto* r = std::get_if<Ready>(&entry.second)) {
        ready(*r, static_cast<std::uint64_t>(std::max<long>(r->object.use_count() - 1, 0)));
      } else if (const auto* l = std::get_if<Loading>(&entry.second)) {
        loading(*l);
      }
    }
  }

  // [any-thread] test seam: none puts the ordinary start back
  void set_start(LoadJobStart start) {
    std::lock_guard lock(mutex_);
    start_ = std::move(start);
  }

 private:
  using Job = std::variant<Loading, Ready, Failed>;
  static constexpr std::size_t kKeptFinishedJobs = 2;

  static View view_of(const Job& job) {
    View v;
    if (const auto* l = std::get_if<Loading>(&job)) {
      v.state = View::State::Loading;
      v.progress = l->progress->load(std::memory_order_relaxed);
    } else if (const auto* r = std::get_if<Ready>(&job)) {
      v.state = View::State::Ready;
      v.object = r->object;
    } else {
      v.state = View::State::Failed;
      v.text = std::get<Failed>(job).text;
    }
    return v;
  }

  // Under the lock: removes all but the most recently used finished jobs nobody else holds and
  // hands them back, to be freed outside the lock.
  std::vector<Job> prune() {
    struct Candidate {
      std::uint64_t key, stamp;
    };
    std::vector<Candidate> candidates;
    for (const auto& [key, job] : jobs_) {
      if (const auto* r = std::get_if<Ready>(&job)) {
        if (r->object.use_count() == 1) candidates.push_back({key, r->stamp});
      } else if (std::holds_alternative<Failed>(job)) {
        candidates.push_back({key, 0});
      }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.stamp > b.stamp; });
    std::vector<Job> removed;
    for (std::size_t i = kKeptFinishedJobs; i < candidates.size(); ++i) {
      auto it = jobs_.find(candidates[i].key);
      removed.push_back(std::move(it->second));
      jobs_.erase(it);
    }
    return removed;
  }

  const char* thread_name_;
  Policy policy_;
  std::mutex mutex_;
  std::condition_variable finished_;
  std::uint64_t uses_ = 0;
  std::unordered_map<std::uint64_t, Job> jobs_;
  LoadJobStart start_;  // test seam; empty: a job of the process keeper
};

}  // namespace hm
