#pragma once
// Tracked background jobs. Every worker thread the engine or a panel starts goes through here, so
// that no worker outlives what it uses:
//   - a job belongs to a JobGroup (its owner: an open editor, a loader) or to the process keeper;
//   - releasing a group (its destructor) waits a short, bounded time for the group's jobs; a job
//     still running then is told to stop and handed to the keeper;
//   - the entry's deinit drains the keeper (drain_jobs) before the library may go; the exit of
//     the process (or the library's unload) stops and joins whatever is left.
// A worker polls its JobStop where it can give up early (between files, between chunks of a
// decode) and otherwise just returns. What a worker reads besides its own copies must live at
// least as long as the worker: a never-destroyed store, or a shared_ptr the worker holds.
//
//   JobGroup jobs;                                     // e.g. a member of the owner
//   jobs.start("hushmere-kit", [loader](const JobStop& stop) {
//     for (auto& file : loader->files) {
//       if (stop.stop_requested()) return;
//       loader->load(file);
//     }
//   });
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace hm {

struct JobFlag;

// What a worker polls to learn that its owner no longer waits for it.
class JobStop {
 public:
  // [any-thread]
  bool stop_requested() const;
  // [any-thread] sleeps up to `duration`, waking early when a stop is requested; true when it was.
  bool sleep_for(std::chrono::milliseconds duration) const;

 private:
  friend class JobKeeper;
  explicit JobStop(std::shared_ptr<JobFlag> flag) : flag_(std::move(flag)) {}
  std::shared_ptr<JobFlag> flag_;
};

// [any-thread] true when there is a stop and it was requested; work handed no JobStop runs on.
inline bool stop_requested(const JobStop* stop) { return stop && stop->stop_requested(); }

using JobBody = std::function<void(const JobStop&)>;

// How long the host's main thread may wait for an owner's jobs before it tells them to stop.
inline constexpr std::chrono::milliseconds kJobReleaseWait{150};
// The entry's deinit: how long it waits for every job, then again for the ones told to stop.
inline constexpr std::chrono::milliseconds kJobDrainWait{1000};

// The jobs one owner started. Not copyable; its destructor releases it.
class JobGroup {
 public:
  JobGroup();
  // [main-thread] release(kJobReleaseWait)
  ~JobGroup();
  JobGroup(const JobGroup&) = delete;
  JobGroup& operator=(const JobGroup&) = delete;

  // [any-thread] runs `body` on a new thread named `thread_name` (at most 15 characters); the
  // system's error text when no thread could be started (the body is then dropped, never run).
  std::optional<std::string> start(const char* thread_name, JobBody body);
  // [main-thread] waits up to `wait` for this group's jobs; those still running are told to stop
  // and left to the process keeper. True when none was left running.
  bool release(std::chrono::milliseconds wait);
  // [any-thread] this group's jobs that have not finished.
  std::size_t running() const;

 private:
  std::uint64_t id_;
};

// [any-thread] a job owned by nobody but the process keeper; as JobGroup::start.
std::optional<std::string> start_job(const char* thread_name, JobBody body);

// [main-thread] the entry's deinit: waits up to `wait` for every job, tells the ones still running
// to stop and waits for them again, at least 10 s: a job told to stop ends at its next check (one
// sample decode, one chunk of a download), and the library must not go while it runs. True when
// no job is left running.
bool drain_jobs(std::chrono::milliseconds wait = kJobDrainWait);

// [any-thread] jobs of any owner that have not finished.
std::size_t running_jobs();

// [any-thread] the stop of the tracked job running on the calling thread; null on any other
// thread. For work that is handed no JobStop of its own (a command run as a job): it gives up
// between its steps like any other job.
const JobStop* current_job_stop();

// [any-thread] true when the calling thread runs a tracked job that was told to stop.
bool current_job_stop_requested();

}  // namespace hm
