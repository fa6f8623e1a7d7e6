// The lo-fi colour box rendered by hushmere-render as a user runs it: its latency per rate, the
// exact delay with every module off, noise that comes out the same whatever the blocks or the
// tempo, and the digital module's steps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/util/json_strict.h"
#include "support/run_program.h"
#include "support/wav_io.h"

namespace hm {
namespace {

using testing::read_wav;
using testing::Wav;
using testing::write_wav;

class RetroRender : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("hm-retro-render-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  // An input file of noise (or silence) at `rate`, half a second long.
  std::string input(int rate, bool silent = false) {
    Wav w{rate, std::vector<float>(rate / 2), std::vector<float>(rate / 2)};
    std::uint32_t seed = 99;
    for (std::size_t i = 0; i < w.left.size() && !silent; ++i) {
      seed = seed * 1664525u + 1013904223u;
      w.left[i] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
      w.right[i] = 0.5f * w.left[i];
    }
    const std::string p = path("in" + std::to_string(rate) + (silent ? "-silent" : "") + ".wav");
    EXPECT_TRUE(write_wav(p, w));
    return p;
  }

  // Renders `in` through retro with every module off unless `sets` says otherwise; returns the
  // written file and leaves the JSON report in `report`.
  Wav render(const std::string& in, std::vector<std::string> sets, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {HUSHMERE_RENDER_PATH, "--device", "retro", "--in", in, "--out", path("out.wav")};
    for (const char* off : {"noise", "wobble", "distort", "digital", "space", "magnetic", "tone"})
      args.insert(args.end(), {"--set", std::string(off) + "=0"});
    for (auto& s : sets) args.insert(args.end(), {"--set", s});
    args.insert(args.end(), more.begin(), more.end());
    const auto run = testing::run_capturing(args);
    EXPECT_EQ(run.status, 0);
    auto j = read_json_strict(run.out);
    EXPECT_TRUE(j.ok()) << run.out;
    report = j.value;
    return read_wav(path("out.wav"));
  }

  std::filesystem::path dir;
  Json report;
};

TEST_F(RetroRender, LatencyPerRateAndTheExactDelayWithEveryModuleOff) {
  for (const auto& [rate, lag] : {std::pair{48000, 288u}, std::pair{44100, 265u}}) {
    const std::string in = input(rate);
    const Wav src = read_wav(in);
    const Wav out = render(in, {"mix=0.5"}, {"--tempo", "93", "--play", "--block", "100"});
    EXPECT_EQ(report["latency"], lag) << rate;
    ASSERT_EQ(out.left.size(), src.left.size());
    for (std::size_t i = 0; i < out.left.size(); ++i) {
      ASSERT_EQ(out.left[i], i < lag ? 0.0f : src.left[i - lag]) << rate << " frame " << i;
      ASSERT_EQ(out.right[i], i < lag ? 0.0f : src.right[i - lag]) << rate << " frame " << i;
    }
  }
}

// The device path reads its input as the shell does: a finite sample past +-1024 arrives held
// there, a NaN as silence, and everything else as it is.
TEST_F(RetroRender, AbsurdInputSamplesReachTheDeviceHeld) {
  Wav w = read_wav(input(48000));
  w.left[100] = 1e20f;
  w.right[100] = -3e38f;
  w.left[101] = std::nanf("");
  w.right[101] = -1000.0f;
  const std::string in = path("absurd.wav");
  ASSERT_TRUE(write_wav(in, w));
  const Wav out = render(in, {});
  const std::size_t lag = 288;
  ASSERT_EQ(out.left.size(), w.left.size());
  EXPECT_EQ(out.left[100 + lag], 1024.0f);
  EXPECT_EQ(out.right[100 + lag], -1024.0f);
  EXPECT_EQ(out.left[101 + lag], 0.0f);
  EXPECT_EQ(out.right[101 + lag], -1000.0f);
  EXPECT_EQ(out.left[102 + lag], w.left[102]);
}

TEST_F(RetroRender, NoiseIsTheSameWhateverTheBlocksAndTempoAndStopsWithTheTransport) {
  const std::string in = input(48000, true);
  for (const char* type : {"noise_type=0", "noise_type=1"}) {
    const Wav a = render(in, {"noise=1", type}, {"--play", "--tempo", "120", "--block", "64"});
    const Wav b = render(in, {"noise=1", type}, {"--play", "--tempo", "71", "--block", "1000"});
    EXPECT_EQ(a.left, b.left) << type;
    EXPECT_EQ(a.right, b.right) << type;
    EXPECT_GT(report["values"][2].get<double>(), 0.0) << type;  // the noise peak readout
    const Wav stopped = render(in, {"noise=1", type}, {"--tempo", "120"});
    for (float v : stopped.left) ASSERT_EQ(v, 0.0f) << type;
  }
}

TEST_F(RetroRender, DigitalModuleHoldsAndSteps) {
  const std::string in = input(48000);
  const Wav out = render(in, {"digital=1", "bits=4", "rate_hz=1000"}, {"--play"});
  std::size_t changes = 0;
  for (std::size_t i = 0; i < out.left.size(); ++i) {
    ASSERT_NEAR(out.left[i] * 8.0f, std::round(out.left[i] * 8.0f), 1e-5f) << i;
    if (i > 288 && std::fabs(out.left[i] - out.left[i - 1]) > 1e-6f) ++changes;
  }
  // At most one new value per 48 frames over the 0.49 s after the latency.
  EXPECT_LE(changes, 495u);
  EXPECT_GT(changes, 400u);
}

}  // namespace
}  // namespace hm
