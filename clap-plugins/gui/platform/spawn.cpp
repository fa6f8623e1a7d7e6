/*
 * Runs xdg-open on a web address and keeps the child's pid in one static list. Each start sweeps
 * that list first, and later reap_helpers calls sweep it again, so ended children do not pile up
 * as zombies. The list has no lock, so both functions must stay on one thread.
 */
#include "clap-plugins/gui/platform/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

extern char** environ;

namespace hm {
namespace {

std::vector<pid_t>& helpers() {
  static std::vector<pid_t> pids;
  return pids;
}

}  // namespace

bool start_url_handler(std::string_view url) {
  reap_helpers();
  if (!(url.starts_with("https://") || url.starts_with("http://"))) return false;
  // The length 3 is explicit because the literal starts with NUL, which would otherwise leave the
  // set empty.
  if (url.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos) return false;
  const std::string address(url);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Keeps the host's other open descriptors out of the helper.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(address.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  helpers().push_back(pid);
  return true;
}

void reap_helpers() {
  auto& pids = helpers();
  pids.erase(std::remove_if(pids.begin(), pids.end(),
                            [](pid_t pid) {
                              int status = 0;
                              // Zero means still running; an ended child or an error such as
                              // ECHILD drops the pid.
                              return waitpid(pid, &status, WNOHANG) != 0;
                            }),
             pids.end());
}

}  // namespace hm
