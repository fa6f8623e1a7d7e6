#pragma once
// Commands run in the background: one tracked worker thread per command (engine/jobs), its reply
// sent back to the editor through a channel the editor drains each frame.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/commands/command.h"
#include "engine/jobs/background_jobs.h"

namespace hm {

struct JobReply {
  std::string key;
  CommandContext before;  // as captured when the job started
  CommandContext after;   // as the handler left it
  CommandResult result;
};

// Unbounded, many senders, one receiver (the editor).
class JobReplyChannel {
 public:
  // [any-thread]
  void send(JobReply reply);
  // [gui-thread] every reply received so far, in arrival order
  std::vector<JobReply> take_all();

 private:
  std::mutex mutex_;
  std::vector<JobReply> replies_;
};

// Holds the channel weakly: a reply that arrives after the editor closed is dropped.
class JobSender {
 public:
  explicit JobSender(const std::shared_ptr<JobReplyChannel>& channel) : channel_(channel) {}
  // [any-thread] false when the channel is gone
  bool send(JobReply reply) const;

 private:
  std::weak_ptr<JobReplyChannel> channel_;
};

struct CommandJob {
  JobSender sender;
  CommandContext context;
  std::string command;
  std::string key;
  Json args;
};

// [any-thread] the body of a worker: runs the command on a copy of the context and sends one reply;
// a command no domain claims answers "That lives in Quorvane".
void run_command_job(const CommandJob& job);

// [gui-thread] starts a worker thread named "quorvane-panel" for the job, owned by `owner` (the
// editor's group, so closing the editor waits for it); the system's error text when no thread
// could be started (the job is then dropped).
std::optional<std::string> start_command_job(JobGroup& owner, CommandJob job);
// [any-thread] as above, the job owned by the process keeper alone.
std::optional<std::string> start_command_job(CommandJob job);

// [any-thread] runs `body` on a tracked thread named "quorvane-panel" that the process keeper
// owns; the system's error text when no thread could be started.
std::optional<std::string> start_panel_worker(std::function<void()> body);

}  // namespace hm
