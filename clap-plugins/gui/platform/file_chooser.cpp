/*
 * Starts a desktop file dialog as a child process and collects the path it prints on standard
 * output. start tries the command lines in order and keeps the read end of a pipe; poll empties
 * that pipe and checks for the child's exit without blocking. Whichever of poll and the destructor
 * sees the child end also reaps it.
 */
#include "clap-plugins/gui/platform/file_chooser.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace hm {
namespace {

// Spaces, '|' and '*' have a meaning in the filter strings, so an extension with other characters
// is left out: "wav" passes, "tar.gz" does not.
bool safe_extension(const std::string& e) {
  if (e.empty()) return false;
  for (char c : e)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}

std::string patterns(const std::vector<std::string>& extensions) {
  std::string out;
  for (const std::string& e : extensions) {
    if (!safe_extension(e)) continue;
    if (!out.empty()) out += ' ';
    out += "*." + e;
  }
  return out;
}

// Returns at end of file or when nothing is waiting; the latter relies on the O_NONBLOCK that
// start sets.
void drain(int fd, std::string& out) {
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) out.append(buf, static_cast<std::size_t>(n));
    else if (n < 0 && errno == EINTR) continue;
    else break;
  }
}

}  // namespace

std::vector<std::vector<std::string>> FileChooser::command_lines(
    const std::string& title, const std::string& filter_name, const std::vector<std::string>& extensions) {
  const std::string globs = patterns(extensions);
  std::vector<std::string> zenity = {"zenity", "--file-selection", "--title=" + title};
  std::vector<std::string> kdialog = {"kdialog", "--title", title, "--getopenfilename", "."};
  // With no usable extension the filter is omitted and the dialog is not narrowed.
  if (!globs.empty()) {
    zenity.push_back("--file-filter=" + filter_name + " | " + globs);
    kdialog.push_back(globs + "|" + filter_name);
  }
  return {zenity, kdialog};
}

std::unique_ptr<FileChooser> FileChooser::start(const std::string& title, const std::string& filter_name,
                                                const std::vector<std::string>& extensions,
                                                std::string& error) {
  for (const auto& line : command_lines(title, filter_name, extensions)) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      error = std::string("file chooser: ") + std::strerror(errno);
      return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Actions run in order, so this must follow the dup2: it closes the pipe's original
    // descriptors and whatever else the host has open from 3 up.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<char*> argv;
    for (const std::string& a : line) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child holds its own copy; with this one open, the read end would not reach end of file.
    close(fds[1]);
    if (rc == 0) {
      fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
      return std::unique_ptr<FileChooser>(new FileChooser(pid, fds[0]));
    }
    close(fds[0]);
    // ENOENT means the program is not installed, so the next one is tried; other errors end the
    // search.
    if (rc != ENOENT) {
      error = std::string("file chooser: ") + std::strerror(rc);
      return nullptr;
    }
  }
  error = "no file chooser found: install zenity or kdialog";
  return nullptr;
}

FileChooser::~FileChooser() {
  if (!done_) {
    kill(pid_, SIGTERM);
    int status = 0;
    // Waits up to 50 x 4 ms, about 200 ms, for SIGTERM to work. If the loop reaped the child, the
    // next waitpid returns -1 and no SIGKILL is sent.
    for (int i = 0; i < 50 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  close(fd_);
}

bool FileChooser::poll(std::optional<std::string>& path) {
  if (done_) return true;
  // Emptied before the exit check so a full pipe cannot block the child, and again after it for
  // the last bytes.
  drain(fd_, output_);
  int status = 0;
  const pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == 0) return false;
  drain(fd_, output_);
  done_ = true;
  path.reset();
  const bool ok = r == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::string first = output_.substr(0, output_.find('\n'));
  if (ok && !first.empty()) path = first;
  return true;
}

}  // namespace hm
