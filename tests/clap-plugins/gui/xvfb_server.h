#pragma once
// A private Xvfb server for one test process, DISPLAY pointed at it, and a test fixture that
// runs on it with a mapped host window.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <gtest/gtest.h>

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
  ~XvfbServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }

 private:
  pid_t pid_ = 0;
};

// One server per test suite; each test gets its own connection and a 1200 x 800 host window
// (`parent_`). Skipped where Xvfb is missing.
class XvfbWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new XvfbServer();
    if (!server_->start()) {
      delete server_;
      server_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!server_) GTEST_SKIP() << "Xvfb is not available";
    dpy_ = XOpenDisplay(nullptr);
    ASSERT_NE(dpy_, nullptr);
    parent_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1200, 800, 0, 0, 0);
    XMapWindow(dpy_, parent_);
    XSync(dpy_, False);
  }
  void TearDown() override {
    if (!dpy_) return;
    XDestroyWindow(dpy_, parent_);
    XCloseDisplay(dpy_);
  }

  static inline XvfbServer* server_ = nullptr;
  Display* dpy_ = nullptr;
  Window parent_ = 0;
};

}  // namespace hm::test
