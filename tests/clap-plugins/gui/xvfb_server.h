#pragma once
// A private Xvfb server for one test process: started on first use, DISPLAY pointed at it.
// (No Xlib here: its macros would clash with headers included after this one.)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace hm::test {

class XvfbServer {
 public:
  // [main-thread] False when Xvfb is not installed or did not come up.
  bool start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const std::string fd_text = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", "1600x1200x24",
                          "-nolisten", "tcp", "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      pid_ = 0;
      return false;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
  }
  // Xvfb only notes a SIGTERM and acts on it when its wait for clients next wakes; one that
  // lands just before that wait begins is seen only at the wait's own timeout, ten minutes on.
  // So the request is repeated until the server is gone, and after two seconds it is killed.
  ~XvfbServer() {
    if (pid_ <= 0) return;
    int status = 0;
    for (int tries = 0; tries < 40; ++tries) {
      kill(pid_, SIGTERM);
      if (waitpid(pid_, &status, WNOHANG) == pid_) return;
      usleep(50'000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = 0;
};

}  // namespace hm::test
