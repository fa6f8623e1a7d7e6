#pragma once
// Long audio files that cost next to nothing on disk, and a way to measure what loading one costs
// in memory: silence made by the ffmpeg tool as FLAC (constant subframes: an hour of 48 kHz stereo
// is some 50 KB, made in a few seconds), and a body run in a forked child whose peak resident size
// is read when it ends, so that nothing else the test program did counts.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "support/run_program.h"

namespace hm::testing {

// `seconds` of silence at `rate` ("mono" or "stereo" `layout`); false when ffmpeg failed.
inline bool make_silent_flac(const std::filesystem::path& out, int rate, const std::string& layout, int seconds) {
  return run_quietly({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                      "anullsrc=r=" + std::to_string(rate) + ":cl=" + layout, "-t", std::to_string(seconds), "-c:a",
                      "flac", "-compression_level", "0", "-frame_size", "65535", out.string()}) == 0;
}

// Under a sanitizer the resident size is the sanitizer's (shadow memory, quarantine), not ours.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kResidentSizeIsOurs = false;
#else
inline constexpr bool kResidentSizeIsOurs = true;
#endif

struct ChildRun {
  bool ended = false;       // the child exited normally
  std::string text;         // what the body answered
  std::uint64_t max_rss = 0;  // the child's peak resident size in bytes
};

// Runs `body` in a forked child and gives its answer with the child's peak resident size.
inline ChildRun run_in_child(const std::function<std::string()>& body) {
  int fds[2];
  ChildRun run;
  if (pipe(fds) != 0) return run;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::string text = body();
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t n = write(fds[1], text.data() + at, text.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    close(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) run.text.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  rusage usage{};
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
    run.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.max_rss = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // Linux gives kilobytes
  }
  return run;
}

}  // namespace hm::testing
