#pragma once
// A click rendered through one device of the registry by hushmere-render, as a user renders it:
// a tempo, a playing transport and an odd host block. The tool's JSON report stays in `report`.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/util/json_strict.h"
#include "support/run_program.h"
#include "support/wav_io.h"

namespace hm::testing {

inline constexpr int kRate = 48000;
inline constexpr std::size_t kClick = 4800;  // the click sits 0.1 s in

class ClickRender : public ::testing::Test {
 protected:
  // `frames` long input with a full-scale click on both sides at kClick.
  ClickRender(std::string device, std::size_t frames) : device_(std::move(device)), frames_(frames) {}

  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("hm-" + device_ + "-render-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    Wav click{kRate, std::vector<float>(frames_), std::vector<float>(frames_)};
    click.left[kClick] = click.right[kClick] = 1.0f;
    ASSERT_TRUE(write_wav(in(), click));
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string in() const { return (dir / "click.wav").string(); }

  // The click through the device at `tempo` with the transport playing and `sets` applied.
  Wav render(double tempo, std::vector<std::string> sets) {
    const std::string out = (dir / "out.wav").string();
    std::vector<std::string> args = {HUSHMERE_RENDER_PATH, "--device", device_, "--in", in(), "--out", out,
                                     "--tempo", std::to_string(tempo), "--play", "--block", "300"};
    for (auto& s : sets) args.insert(args.end(), {"--set", s});
    const auto run = run_capturing(args);
    EXPECT_EQ(run.status, 0);
    auto j = read_json_strict(run.out);
    EXPECT_TRUE(j.ok()) << run.out;
    report = j.value;
    return read_wav(out);
  }

  std::filesystem::path dir;
  Json report;

 private:
  std::string device_;
  std::size_t frames_;
};

}  // namespace hm::testing
