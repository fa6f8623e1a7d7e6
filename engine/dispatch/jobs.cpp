/*
 * Runs a command on a worker thread and posts one reply, holding the context before and after, to
 * a mutex-guarded list that the editor empties. The job is moved into the thread's closure, so the
 * worker does not depend on the caller's copy.
 */
#include "engine/dispatch/jobs.h"

#include "engine/dispatch/dispatcher.h"

namespace hm {

void JobReplyChannel::send(JobReply reply) {
  std::lock_guard lock(mutex_);
  replies_.push_back(std::move(reply));
}

std::vector<JobReply> JobReplyChannel::take_all() {
  std::lock_guard lock(mutex_);
  // Swapping in an empty list keeps the time under the lock short and hands each reply out once.
  return std::exchange(replies_, {});
}

bool JobSender::send(JobReply reply) const {
  // The shared pointer holds the channel alive until the send is done, even if its owner lets go
  // meanwhile.
  auto channel = channel_.lock();
  if (!channel) return false;
  channel->send(std::move(reply));
  return true;
}

void run_command_job(const CommandJob& job) {
  CommandContext work = job.context;
  CommandResult result = run_command(job.command, job.args, work);
  if (result.is_not_handled()) result = CommandResult::error("That lives in Quorvane");
  job.sender.send({job.key, job.context, std::move(work), std::move(result)});
}

namespace {
constexpr char kWorkerName[] = "quorvane-panel";
}  // namespace

std::optional<std::string> start_panel_worker(std::function<void()> body) {
  return start_job(kWorkerName, [body = std::move(body)](const JobStop&) { body(); });
}

std::optional<std::string> start_command_job(JobGroup& owner, CommandJob job) {
  return owner.start(kWorkerName, [job = std::move(job)](const JobStop&) { run_command_job(job); });
}

std::optional<std::string> start_command_job(CommandJob job) {
  return start_job(kWorkerName, [job = std::move(job)](const JobStop&) { run_command_job(job); });
}

}  // namespace hm
