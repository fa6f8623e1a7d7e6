// The host lets the library go (deinit, then dlclose) while a background job it started is still
// running: deinit tells the job to stop, waits for it, and returns within its bound, so that no
// worker runs the library's code or uses its stores afterwards. HushmereSeam.clap is
// Hushmere.clap with a seam that starts a job made slow on purpose.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/fake_host.h"
#include "tests/support/loopback.h"
#include "tests/support/scoped_env.h"
#include "tests/support/wav_io.h"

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

// Whether a thread of this process carries `name` (as the job keeper names them).
bool thread_named(const std::string& name) {
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == name) return true;
  }
  return false;
}

// A loopback HTTP server that answers every request with a long body and sends it a byte every
// 10 ms, so that a download through it runs until the client gives up.
class TrickleServer {
 public:
  TrickleServer() {
    fd_ = hm::testing::listen_on_loopback(port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~TrickleServer() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  int served_bytes() const { return served_.load(); }
  bool client_left() const { return left_.load(); }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      char request[4096];
      (void)!recv(c, request, sizeof request, 0);
      const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n";
      (void)!send(c, head.data(), head.size(), MSG_NOSIGNAL);
      while (!stop_ && send(c, "x", 1, MSG_NOSIGNAL) == 1) {
        served_.fetch_add(1);
        std::this_thread::sleep_for(10ms);
      }
      left_ = !stop_.load();
      close(c);
    }
  }
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false}, left_{false};
  std::atomic<int> served_{0};
  std::thread thread_;
};

using StartKitLoad = void (*)(const char* dir);
using StartInstall = void (*)(const char* kits, const char* base_url, const char* id);
using StartArt = void (*)(const char* path);
using StartInstrumentLoad = bool (*)(const char* folder);

// Each kind of background job the library starts, unloaded while it runs: after the deinit and
// dlclose no thread of that kind is left, and what the job was doing has been given up.
class UnloadDuringWork : public ::testing::Test {
 protected:
  void SetUp() override {
    env.set("QUORVANE_SETTINGS_DIR", (root / "settings").string());
    env.set("QUORVANE_KITS_DIR", (root / "kits").string());
    fs::create_directories(root / "settings");
    fs::create_directories(root / "kits");
  }
  void TearDown() override { fs::remove_all(root); }

  // Opens the library, lets `start` begin the job, waits for its thread `name` and unloads.
  void unload_while(const std::string& name, const std::function<void(PluginLibrary&)>& start) {
    PluginLibrary library;
    ASSERT_TRUE(library.open(HUSHMERE_SEAM_CLAP_PATH)) << library.error();
    start(library);
    bool seen = false;
    for (int i = 0; i < 5000 && !(seen = thread_named(name)); ++i) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(seen) << "no " << name << " thread ran";
    const auto before = std::chrono::steady_clock::now();
    library.close();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
    // A joined thread's entry may stay listed a moment after it ended.
    bool left = true;
    for (int i = 0; i < 200 && (left = thread_named(name)); ++i) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(left) << "a " << name << " thread outlived the library";
  }

  const fs::path root = fs::temp_directory_path() / ("hm_unload_work_" + std::to_string(getpid()));
  hm::testing::ScopedEnv env;
};

TEST_F(UnloadDuringWork, KitLoad) {
  // Enough samples, resampled from 44.1 kHz, that the load is still decoding when the library goes.
  const fs::path kit = root / "kits" / "big-kit";
  fs::create_directories(kit / "samples");
  hm::testing::Wav wav;
  wav.rate = 44100;
  for (int i = 0; i < 44100; ++i) wav.left.push_back(0.5f * std::sin(0.05f * static_cast<float>(i)));
  wav.right = wav.left;
  std::string pads;
  for (int n = 0; n < 240; ++n) {
    const std::string file = "samples/s" + std::to_string(n) + ".wav";
    ASSERT_TRUE(hm::testing::write_wav((kit / file).string(), wav));
    pads += std::string(n ? "," : "") + R"({"note":)" + std::to_string(n % 128) + R"(,"layers":[{"vel":[1,127],"rr":[{"files":{"main":")" +
            file + R"("}}]}]})";
  }
  std::ofstream(kit / "kit.json") << R"({"name":"Big","pads":[)" << pads << "]}";
  unload_while("druvon-kit-load", [&](PluginLibrary& library) {
    auto start = reinterpret_cast<StartKitLoad>(library.symbol("hushmere_seam_start_kit_load"));
    ASSERT_NE(start, nullptr);
    start(kit.c_str());
  });
}

TEST_F(UnloadDuringWork, PackInstall) {
  TrickleServer server;
  const std::string base = server.base();
  // The kept index of that server lists the pack, so the install goes straight to its download.
  std::ofstream(root / "kits" / ".packs-index.json")
      << R"([")" << base << R"(",[{"id":"slow-kit","name":"Slow Kit","category":"","tags":[],"about":"",)"
      << R"("license":"","credit":"","bytes":1000000,"sha256":")" << std::string(64, '0') << R"("}]])";
  unload_while("druvon-install", [&](PluginLibrary& library) {
    auto start = reinterpret_cast<StartInstall>(library.symbol("hushmere_seam_start_install"));
    ASSERT_NE(start, nullptr);
    start((root / "kits").c_str(), base.c_str(), "slow-kit");
    for (int i = 0; i < 5000 && server.served_bytes() == 0; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_GT(server.served_bytes(), 0);
  });
  for (int i = 0; i < 500 && !server.client_left(); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(server.client_left()) << "the download went on after the library was let go";
  for (const auto& e : fs::directory_iterator(root / "kits"))
    EXPECT_FALSE(e.path().filename().string().starts_with(".installing-slow-kit")) << e.path();
}

TEST_F(UnloadDuringWork, InstrumentLoad) {
  unload_while("sampled-load", [&](PluginLibrary& library) {
    auto start = reinterpret_cast<StartInstrumentLoad>(library.symbol("hushmere_seam_start_instrument_load"));
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(start((root / "guitar").c_str()));
  });
}

TEST_F(UnloadDuringWork, PictureDecode) {
  // A plain PPM picture large enough that scaling it down takes a while.
  const int side = 2048;
  const fs::path picture = root / "big.ppm";
  {
    std::ofstream out(picture, std::ios::binary);
    out << "P6\n" << side << " " << side << "\n255\n";
    std::vector<char> row(static_cast<std::size_t>(side) * 3);
    for (int y = 0; y < side; ++y) {
      for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<char>((i + static_cast<std::size_t>(y)) & 0xFF);
      out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
  }
  unload_while("pellum-art", [&](PluginLibrary& library) {
    auto start = reinterpret_cast<StartArt>(library.symbol("hushmere_seam_start_art"));
    ASSERT_NE(start, nullptr);
    start(picture.c_str());
  });
}

}  // namespace
}  // namespace hm::test
