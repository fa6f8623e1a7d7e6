#pragma once
// Kit folders written by the tests themselves, in a temporary folder removed afterwards, and a
// library whose locks fail.
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/dsp/druvon/library_sweep.h"

namespace hm::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "hm-druvon-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// A kit folder `name` under `root` holding kit.json with `json`; gives the folder.
inline std::filesystem::path write_kit(const std::filesystem::path& root, const std::string& name,
                                       const std::string& json) {
  write_file(root / name / "kit.json", json);
  return root / name;
}

// While it lives, every claim's flock fails with `error` (as on a file system without flock), and
// with `every_lock` the lock file's lock too.
class FailingLocks {
 public:
  FailingLocks(int error, bool every_lock) {
    error_ = error;
    hm::set_claim_lock_calls_for_tests({&fail, every_lock ? &fail_lock : nullptr});
  }
  ~FailingLocks() { hm::set_claim_lock_calls_for_tests({}); }
  FailingLocks(const FailingLocks&) = delete;
  FailingLocks& operator=(const FailingLocks&) = delete;

 private:
  static int fail(int, int) {
    errno = error_;
    return -1;
  }
  static int fail_lock(int, bool) {
    errno = error_;
    return -1;
  }
  static inline int error_ = 0;
};

}  // namespace hm::testing
