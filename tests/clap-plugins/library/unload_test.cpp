// The host lets the library go (deinit, then dlclose) while a background job it started is still
// running: deinit tells the job to stop, waits for it, and returns within its bound, so that no
// worker runs the library's code or uses its stores afterwards. HushmereSeam.clap is
// Hushmere.clap with a seam that starts a job made slow on purpose.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/host/fake_host.h"
#include "tests/support/scoped_env.h"

namespace hm::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using StartSlowJob = bool (*)(int slow_ms, std::atomic<int>* phase);

// Outlives every library opened here.
std::atomic<int> g_phase[2];

TEST(Unload, WhileASlowJobRuns) {
  const fs::path settings = fs::temp_directory_path() / ("hm_unload_" + std::to_string(getpid()));
  fs::create_directories(settings);
  hm::testing::ScopedEnv env;
  env.set("QUORVANE_SETTINGS_DIR", settings.string());

  for (std::atomic<int>& phase : g_phase) {  // twice: a library opened again after deinit works as well
    PluginLibrary library;
    ASSERT_TRUE(library.open(HUSHMERE_SEAM_CLAP_PATH)) << library.error();
    {
      FakeHost host;
      const clap::clap_plugin* plugin = host.create(library, "com.quorvane.resonance");
      ASSERT_NE(plugin, nullptr);
      ASSERT_TRUE(plugin->init(plugin));
      ASSERT_TRUE(plugin->activate(plugin, 48000, 1, 512));
      plugin->deactivate(plugin);
      host.destroy();
    }
    auto start = reinterpret_cast<StartSlowJob>(library.symbol("hushmere_seam_start_slow_job"));
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(start(60'000, &phase));
    for (int i = 0; i < 5000 && phase.load() == 0; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(phase.load(), 1);

    const auto before = std::chrono::steady_clock::now();
    library.close();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
    EXPECT_EQ(phase.load(), 3) << "the job was still running when the library was let go";
  }
  std::this_thread::sleep_for(50ms);
  fs::remove_all(settings);
}

}  // namespace
}  // namespace hm::test
