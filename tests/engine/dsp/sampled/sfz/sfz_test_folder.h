/*
 * Builds a folder path under the system's temporary directory from the process id and the running
 * test's name, empties it on construction and deletes it on destruction.
 */
#pragma once
// A fresh folder per test for the SFZ texts and files a test writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace hm::sfz::test {

class SfzFolder {
 public:
  // Needs a running test, since current_test_info() is null otherwise. Two instances alive in one
  // test would share, and clear, the same folder.
  SfzFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = std::filesystem::temp_directory_path() /
            ("hm-sfz-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
             info->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  ~SfzFolder() {
    // With an error_code, a failed delete does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path write(const std::string& relative, std::string_view bytes) const {
    const auto path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes when this statement ends, so the file can be read once write()
    // returns.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace hm::sfz::test
