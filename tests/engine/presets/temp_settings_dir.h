/*
 * Gives each fixture test its own folder on disk and plain whole-file text helpers. SetUp creates
 * the folder before publishing its path in the environment; TearDown unsets the variable before
 * deleting the tree, so the variable never names a folder that is already gone.
 */
#pragma once
// A fresh settings folder per test: QUORVANE_SETTINGS_DIR points into a temporary folder that is
// removed afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace hm::testing {

inline std::filesystem::path make_temp_dir() {
  // mkdtemp overwrites the six X characters in place, so it needs this writable string.
  std::string tmpl = (std::filesystem::temp_directory_path() / "hm-settings-XXXXXX").string();
  return mkdtemp(tmpl.data());
}

inline void write_text(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

inline std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class TempSettingsDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = make_temp_dir();
    setenv("QUORVANE_SETTINGS_DIR", dir.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("QUORVANE_SETTINGS_DIR");
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path presets() const { return dir / "presets"; }
  std::filesystem::path dir;
};

}  // namespace hm::testing
