#include "engine/dispatch/jobs.h"

#include <pthread.h>

#include <system_error>
#include <thread>

#include "engine/dispatch/dispatcher.h"

namespace hm {

void JobReplyChannel::send(JobReply reply) {
  std::lock_guard lock(mutex_);
  replies_.push_back(std::move(reply));
}

std::vector<JobReply> JobReplyChannel::take_all() {
  std::lock_guard lock(mutex_);
  return std::exchange(replies_, {});
}

bool JobSender::send(JobReply reply) const {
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

std::optional<std::string> start_panel_worker(std::function<void()> body) {
  try {
    std::thread([body = std::move(body)] {
      pthread_setname_np(pthread_self(), "quorvane-panel");
      body();
    }).detach();
  } catch (const std::system_error& e) {
    return e.code().message();
  }
  return std::nullopt;
}

std::optional<std::string> start_command_job(CommandJob job) {
  return start_panel_worker([job = std::move(job)] { run_command_job(job); });
}

}  // namespace hm
