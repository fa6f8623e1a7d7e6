// hushmere-render programming Calmyr through its patch command before it plays.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace hm {
namespace {

// Runs the render tool as a child process, reads the WAV it leaves in a scratch folder and judges
// timing by loudness alone. One channel is pulled out of the interleaved frames, then the RMS just
// after each step edge is set against the RMS just before it. A file that can't be opened gives an
// empty vector, which the length check catches before any window is indexed.
std::vector<float> left_channel(const std::string& wav) {
  SF_INFO info{};
  SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
  if (!f) return {};
  std::vector<float> both(static_cast<std::size_t>(info.frames) * info.channels);
  sf_readf_float(f, both.data(), info.frames);
  sf_close(f);
  std::vector<float> left;
  for (std::size_t i = 0; i < both.size(); i += info.channels) left.push_back(both[i]);
  return left;
}

// Needs from < to <= x.size(): nothing is clamped, and an empty window would divide zero by zero.
double rms(const std::vector<float>& x, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += double(x[i]) * x[i];
  return std::sqrt(sum / double(to - from));
}

// Berlin Night Train's pattern in sixteenths at 120 BPM: a step every 6000 frames, each one
// sounding at its start and nearly silent just before it (gate 0.45).
TEST(RenderTool, APatchCommandLoadsASequenceThatPlaysInTime) {
  const auto dir = std::filesystem::temp_directory_path() / ("hm-calmyr-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string wav = (dir / "train.wav").string();
  auto r = testing::run_capturing({HUSHMERE_RENDER_PATH, "--device", "calmyr", "--command", "calmyr_patch",
                                   R"({"preset": "Berlin Night Train", "params": {"delay_on": false}})", "--note",
                                   "0,48,100,2.6", "--play", "--tempo", "120", "--seconds", "2.5", "--out", wav});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<float> x = left_channel(wav);
  ASSERT_EQ(x.size(), 120000u);
  for (std::size_t step = 1; step < 19; ++step) {
    // Step 1 compares frames 6000 to 7199 with 4500 to 5699; a 0.45 gate closes 2700 frames into a
    // step, so the earlier window holds only the release.
    const std::size_t at = step * 6000;
    EXPECT_GT(rms(x, at, at + 1200), 8 * rms(x, at - 1500, at - 300)) << "step " << step;
  }

  // run_guarded collects standard error, which the message check needs; a killed run's -1 would
  // pass the status check alone.
  auto bad = testing::run_guarded({HUSHMERE_RENDER_PATH, "--device", "calmyr", "--command", "calmyr_patch",
                                     R"({"preset": "nope"})", "--out", wav});
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.err.find("no Calmyr preset 'nope'"), std::string::npos) << bad.err;
  auto plugin = testing::run_guarded({HUSHMERE_RENDER_PATH, "--command", "calmyr_patch", "{}", "--out", wav});
  EXPECT_NE(plugin.status, 0);
  EXPECT_NE(plugin.err.find("--command needs --device"), std::string::npos) << plugin.err;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace hm
