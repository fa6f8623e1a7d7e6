#pragma once
// Runs a command-line tool directly (no shell in between), its output discarded or collected.
// For test fixtures and benchmarks that compare against the ffmpeg and sox tools, and for the
// tests of our own tools.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <string>
#include <vector>

namespace hm::testing {

// The program's exit status, or -1 when it could not be started or did not exit normally.
inline int run_quietly(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The resident size of a running process in MiB, 0 when it cannot be read.
inline long resident_mb(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/statm";
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return 0;
  long pages_total = 0, pages_resident = 0;
  const int read = std::fscanf(f, "%ld %ld", &pages_total, &pages_resident);
  std::fclose(f);
  return read == 2 ? pages_resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024 : 0;
}

struct ProgramRun {
  int status = -1;  // exit status, -1 when it could not be started or did not exit normally
  std::string out;  // what it wrote to its standard output
  std::string err;  // its standard error, when run_guarded collected it
};

// The program's standard output and exit status; its standard error goes where ours goes.
inline ProgramRun run_capturing(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  ProgramRun r;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) r.out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0) return r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Both output streams collected, for tests that feed a tool input meant to break it: a program
// still running after `timeout_s` is killed, and its address space is capped at `memory_mb`
// (under a sanitizer, its resident size), so a hang or a runaway allocation ends as a failed run
// (status -1) instead of stalling or exhausting the machine.
inline ProgramRun run_guarded(std::vector<std::string> args, int timeout_s = 60, long memory_mb = 8192) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out_fds[2], err_fds[2];
  if (pipe(out_fds) != 0) return {};
  if (pipe(err_fds) != 0) {
    close(out_fds[0]), close(out_fds[1]);
    return {};
  }
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer reserves terabytes of shadow address space at start, so under it the
  // program is held to its resident size instead of an address-space cap.
  std::string asan_options = "hard_rss_limit_mb=" + std::to_string(memory_mb);
  if (const char* given = std::getenv("ASAN_OPTIONS")) asan_options = std::string(given) + ":" + asan_options;
#endif
  const pid_t pid = fork();
  if (pid == 0) {
#if defined(__SANITIZE_ADDRESS__)
    setenv("ASAN_OPTIONS", asan_options.c_str(), 1);
#elif defined(__SANITIZE_THREAD__)
    // ThreadSanitizer cannot start under an address-space cap and has no resident-size limit of
    // its own: the loop below holds the program to its resident size instead.
#else
    const rlimit cap{static_cast<rlim_t>(memory_mb) << 20, static_cast<rlim_t>(memory_mb) << 20};
    setrlimit(RLIMIT_AS, &cap);
#endif
    dup2(out_fds[1], 1);
    dup2(err_fds[1], 2);
    close(out_fds[0]), close(err_fds[0]);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(out_fds[1]), close(err_fds[1]);
  ProgramRun r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  pollfd fds[2] = {{out_fds[0], POLLIN, 0}, {err_fds[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  bool killed = false;
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      if (pid > 0) kill(pid, SIGKILL);
      killed = true;
      break;
    }
#if defined(__SANITIZE_THREAD__)
    if (pid > 0 && resident_mb(pid) > memory_mb) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    if (poll(fds, 2, static_cast<int>(std::min<long>(left.count(), 100))) < 0) break;
#else
    if (poll(fds, 2, static_cast<int>(left.count())) < 0) break;
#endif
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = read(fds[k].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[k]->append(buf, static_cast<std::size_t>(n));
      } else {
        close(fds[k].fd);
        fds[k].fd = -1;
      }
    }
  }
  for (const auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0) return r;
  r.status = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace hm::testing
