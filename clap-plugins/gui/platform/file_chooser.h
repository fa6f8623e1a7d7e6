#pragma once
// The desktop's own open-file dialog as a separate process (zenity, else kdialog), started
// without a shell and polled on timer ticks so that the host's main thread never waits on it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hm {

class FileChooser {
 public:
  // [gui-thread] Null with a message for the status line when no chooser could be started.
  static std::unique_ptr<FileChooser> start(const std::string& title, const std::string& filter_name,
                                            const std::vector<std::string>& extensions,
                                            std::string& error);
  // [gui-thread] Ends a chooser still open (its answer is no longer wanted).
  ~FileChooser();
  FileChooser(const FileChooser&) = delete;
  FileChooser& operator=(const FileChooser&) = delete;

  // [gui-thread] Never waits. True once the chooser has ended; `path` is then the picked
  // file, or empty when it was cancelled.
  bool poll(std::optional<std::string>& path);

  // [any-thread] The command lines tried, in order (for tests and messages).
  static std::vector<std::vector<std::string>> command_lines(const std::string& title,
                                                            const std::string& filter_name,
                                                            const std::vector<std::string>& extensions);

 private:
  FileChooser(int pid, int fd) : pid_(pid), fd_(fd) {}
  int pid_;
  int fd_;
  std::string output_;
  bool done_ = false;
};

}  // namespace hm
