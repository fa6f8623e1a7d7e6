// Hushmere.vst3 in a real host: Debian's Ardour 7 scans the installed bundle with its VST3
// scanner, and its headless Lua session plays a test tone through the plug-in; the bounce must
// match hushmere-render's output from the same input within 1e-6. Skipped where Ardour is not
// installed (scripts/setup.sh installs it).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/wav_io.h"

namespace hm::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kScanner[] = "/usr/lib/ardour7/ardour-vst3-scanner";
constexpr char kLua[] = "/usr/bin/ardour7-lua";

// A home of its own for Ardour: the bundle installed in ~/.vst3 as a user installs it, the test
// tone among the user's Lua scripts, and Ardour's caches.
class ArdourHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!fs::exists(kScanner) || !fs::exists(kLua)) return;
    home = new fs::path(fs::temp_directory_path() / ("hushmere-ardour-" + std::to_string(getpid())));
    fs::remove_all(*home);
    fs::create_directories(*home / ".vst3");
    const fs::path bundle = *home / ".vst3" / "Hushmere.vst3";
    fs::copy(HUSHMERE_VST3_PATH, bundle, fs::copy_options::recursive);
    // Ardour trusts its scan cache only when the cache is newer than the bundle; a copy made in
    // the same second as the scan would be scanned again, which its headless session does not do.
    const auto earlier = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(bundle, earlier);
    for (const auto& e : fs::recursive_directory_iterator(bundle)) fs::last_write_time(e.path(), earlier);
    fs::create_directories(*home / ".config" / "ardour7" / "scripts");
    fs::copy_file(fs::path(HM_ARDOUR_DIR) / "test_tone.lua",
                  *home / ".config" / "ardour7" / "scripts" / "hushmere_test_tone.lua");
    setenv("HOME", home->c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CACHE_HOME");
    setenv("LD_LIBRARY_PATH", "/usr/lib/ardour7", 1);
    scan = new ProgramRun(run_capturing({kScanner, "-f", "-v", bundle.string()}));
  }
  static void TearDownTestSuite() {
    if (home && !getenv("HM_KEEP_ARDOUR_HOME")) fs::remove_all(*home);
  }
  void SetUp() override {
    if (!home) GTEST_SKIP() << "Ardour 7 is not installed: scripts/setup.sh installs it";
  }
  static inline fs::path* home = nullptr;
  static inline ProgramRun* scan = nullptr;
};

std::string cache_text(const fs::path& home) {
  for (const auto& e : fs::recursive_directory_iterator(home / ".cache" / "ardour7"))
    if (e.path().extension() == ".v3i") {
      std::ifstream in(e.path());
      return std::string(std::istreambuf_iterator<char>(in), {});
    }
  return "";
}

TEST_F(ArdourHost, ScannerListsThePluginWithItsNameVendorAndCategories) {
  ASSERT_EQ(scan->status, 0) << scan->out;
  EXPECT_NE(scan->out.find("Class: 0 'Sothren' 'Audio Module Class'"), std::string::npos) << scan->out;
  EXPECT_NE(scan->out.find("Found Plugin: Sothren"), std::string::npos) << scan->out;
  const std::string cache = cache_text(*home);
  for (const char* field : {"name=\"Sothren\"", "vendor=\"Quorvane\"", "category=\"Fx|EQ\"", "version=\"1.0.0\"",
                            "n_inputs=\"2\"", "n_outputs=\"2\""})
    EXPECT_NE(cache.find(field), std::string::npos) << field << "\n" << cache;
}

TEST_F(ArdourHost, HeadlessSessionRendersAsHushmereRenderDoes) {
  const fs::path session = *home / "session";
  setenv("HM_SESSION_DIR", session.c_str(), 1);
  const ProgramRun lua = run_capturing({kLua, (fs::path(HM_ARDOUR_DIR) / "render.lua").string()});
  ASSERT_EQ(lua.status, 0) << lua.out;

  // "dry PATH" and "wet PATH" lines, left channel first.
  std::string dry[2], wet[2];
  std::istringstream lines(lua.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name, path;
    words >> name >> path;
    std::string* side = name == "dry" ? dry : name == "wet" ? wet : nullptr;
    if (side) (side[0].empty() ? side[0] : side[1]) = path;
  }
  ASSERT_FALSE(dry[1].empty() || wet[1].empty()) << lua.out;
  Wav in, out;
  in.rate = 48000;
  in.left = read_wav(dry[0]).left, in.right = read_wav(dry[1]).left;
  out.left = read_wav(wet[0]).left, out.right = read_wav(wet[1]).left;
  ASSERT_EQ(in.left.size(), 48000u);
  ASSERT_EQ(out.left.size(), 48000u);
  const fs::path dry_file = *home / "dry.wav", ref_file = *home / "ref.wav";
  ASSERT_TRUE(write_wav(dry_file, in));

  const ProgramRun render = run_capturing({HUSHMERE_RENDER_PATH, "--in", dry_file.string(), "--out", ref_file.string()});
  ASSERT_EQ(render.status, 0) << render.out;
  const auto at = render.out.find("\"latency\": ");
  ASSERT_NE(at, std::string::npos) << render.out;
  const std::size_t latency = std::stoul(render.out.substr(at + 11));
  ASSERT_GT(latency, 0u);
  const Wav ref = read_wav(ref_file);

  // Ardour's bounce takes the plug-in's reported latency out; hushmere-render's output keeps it.
  double worst = 0, energy = 0;
  for (std::size_t i = 0; i + latency < out.left.size(); ++i) {
    worst = std::fmax(worst, std::fabs(out.left[i] - ref.left[i + latency]));
    worst = std::fmax(worst, std::fabs(out.right[i] - ref.right[i + latency]));
    energy += out.left[i] * out.left[i];
  }
  EXPECT_LT(worst, 1e-6);
  EXPECT_GT(energy, 100.0);  // the tone came through
}

}  // namespace
}  // namespace hm::testing
