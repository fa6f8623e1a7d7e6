#pragma once
// What the render tests share: hushmere-render run on one device with its report read back, and
// a scratch folder of the test process's own for the files a render reads and writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/util/json_strict.h"
#include "support/run_program.h"

namespace hm::testing {

// The tool's report of one render of device `id` with `more` arguments; a failed run or a report
// that is not strict JSON fails the calling test.
inline Json render_report(const std::string& id, const std::vector<std::string>& more) {
  std::vector<std::string> args = {HUSHMERE_RENDER_PATH, "--device", id};
  args.insert(args.end(), more.begin(), more.end());
  const auto run = run_capturing(args);
  EXPECT_EQ(run.status, 0) << id << ": " << run.err;
  auto j = read_json_strict(run.out);
  EXPECT_TRUE(j.ok()) << run.out;
  return j.value;
}

// A folder named after `tag` and the process, made at once and removed with the object.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag)
      : path_(std::filesystem::temp_directory_path() / ("hm-" + tag + "-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace hm::testing
