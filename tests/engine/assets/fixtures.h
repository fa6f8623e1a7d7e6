/*
 * Gives a test suite a temporary folder, made before its first test and deleted after its last,
 * with helpers that synthesise audio into it and move raw bytes to and from disk. The folder
 * outlives single tests, so a file one test leaves behind is visible to later tests of that suite.
 */
#pragma once
// Audio fixtures made at test time with the ffmpeg command-line tool, in a private folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace hm::testing {

class AudioFixtureDir : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "hm-audio-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so tmpl is the real folder name only once the call
    // succeeds.
    if (mkdtemp(tmpl.data())) dir_ = tmpl;
    have_ffmpeg_ = run_quietly({"ffmpeg", "-version"}) == 0;
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
  }

  static std::filesystem::path path(const std::string& name) { return dir_ / name; }

  // Runs ffmpeg with `args` (split at blanks, no shell in between) writing `name`.
  std::filesystem::path make(const std::string& name, const std::string& args) {
    if (!have_ffmpeg_) {
      ADD_FAILURE() << "ffmpeg is not installed (scripts/setup.sh installs it)";
      return {};
    }
    const auto out = path(name);
    // With -y a test may make the same name again, and -nostdin keeps ffmpeg from reading the
    // test's input.
    std::vector<std::string> argv{"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    std::istringstream words(args);
    for (std::string w; words >> w;) argv.push_back(w);
    argv.push_back(out.string());
    // A failed run marks the test failed but still returns the path, so the caller carries on.
    EXPECT_EQ(run_quietly(argv), 0) << args;
    return out;
  }

  static std::vector<unsigned char> read_bytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  static void write_bytes(const std::filesystem::path& p, const std::vector<unsigned char>& b) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }

  static inline std::filesystem::path dir_;
  static inline bool have_ffmpeg_ = false;
};

}  // namespace hm::testing
