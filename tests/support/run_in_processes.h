#pragma once
// Runs one piece of work in several child processes at once, as several hosts sharing a folder
// would, and gives what each child answered.
//
// Every job thread of the process is joined first (drain_jobs): a child starts with the parent's
// record of every thread, and a sanitizer ending the child (ThreadSanitizer's check runs on _exit
// too) reports a finished thread nobody joined as a leak, failing the child.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/jobs/background_jobs.h"

namespace hm::testing {

// Child i runs `work(i)`; answer i is its text, or none when the child could not be started, did
// not end normally or could not hand its text back. Returns once every child has ended.
inline std::vector<std::optional<std::string>> run_in_processes(int n, const std::function<std::string(int)>& work) {
  std::vector<std::optional<std::string>> answers(static_cast<std::size_t>(n));
  if (!drain_jobs() || running_jobs() != 0) return answers;  // a job still running would be forked half-done
  std::vector<std::pair<pid_t, int>> children;
  for (int i = 0; i < n; ++i) {
    int ends[2];
    if (pipe(ends) != 0) {
      children.emplace_back(-1, -1);
      continue;
    }
    const pid_t child = fork();
    if (child == 0) {
      close(ends[0]);
      const std::string text = work(i);
      std::size_t sent = 0;
      while (sent < text.size()) {
        const ssize_t w = write(ends[1], text.data() + sent, text.size() - sent);
        if (w <= 0) _exit(1);
        sent += static_cast<std::size_t>(w);
      }
      _exit(0);  // the parent's atexit work (its test runner, its job keeper) is not the child's
    }
    close(ends[1]);
    if (child < 0) close(ends[0]);
    children.emplace_back(child, child < 0 ? -1 : ends[0]);
  }
  for (int i = 0; i < n; ++i) {
    const auto [child, from] = children[static_cast<std::size_t>(i)];
    if (child < 0) continue;
    std::string text;
    char buffer[4096];
    for (ssize_t r; (r = read(from, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(r));
    close(from);
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0)
      answers[static_cast<std::size_t>(i)] = std::move(text);
  }
  return answers;
}

}  // namespace hm::testing
