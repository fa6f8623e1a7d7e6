// The Voice Shifter through hushmere-render, as a user renders it: a sung C#4 (40 cents sharp)
// in, the reported latency, the output pitch readout and the measured pitch of the WAV out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/dsp/tune/sung_tone.h"
#include "engine/util/json_strict.h"
#include "support/run_program.h"
#include "support/wav_io.h"

namespace hm {
namespace {

constexpr double kRate = 48000.0;

TEST(VoiceRender, ShiftsQuantizesAndRobotisesASungTone) {
  const auto dir = std::filesystem::temp_directory_path() / ("hm-voice-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string in = (dir / "sung.wav").string(), out = (dir / "shifted.wav").string();
  const auto tone = testing::sung_tone([](double) { return 61.4; }, kRate, 72000);
  ASSERT_TRUE(testing::write_wav(in, {static_cast<int>(kRate), tone, tone}));

  struct Case {
    std::vector<std::string> sets;
    double want;
    unsigned latency;
  } cases[] = {
      {{"pitch=12"}, 73.4, 0},
      {{"pitch=-7"}, 54.4, 0},
      {{"pitch=3", "quantize=1"}, 64.0, 0},               // onto E of C major
      {{"robot=1"}, 57.0, 0},                              // A, the octave nearest the voice
      {{"robot=1", "robot_note=0", "mode=1"}, 60.0, 768},  // C with the mid look-ahead
      {{"formant=-5", "mode=1", "voice=2"}, 61.4, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sets.front());
    std::vector<std::string> args = {HUSHMERE_RENDER_PATH, "--device", "voice", "--in", in, "--out", out};
    for (const auto& s : c.sets) args.insert(args.end(), {"--set", s});
    const auto run = testing::run_capturing(args);
    ASSERT_EQ(run.status, 0) << run.out;
    const auto j = read_json_strict(run.out);
    ASSERT_TRUE(j.ok()) << run.out;
    EXPECT_EQ(j.value["latency"], c.latency);
    EXPECT_EQ(j.value["values"][3], 1.0);  // a voice is held
    EXPECT_NEAR(j.value["values"][7].get<double>(), c.want, 0.1);
    const auto shifted = testing::read_wav(out);
    ASSERT_EQ(shifted.left.size(), tone.size());
    for (double s : {0.8, 1.2})
      EXPECT_NEAR(testing::measured_pitch(shifted.left, static_cast<std::size_t>(s * kRate), 2048, kRate), c.want,
                  0.06)
          << s << " s";
  }

  // mix 0 in mix mode: the input, later by exactly the reported latency.
  const auto run = testing::run_capturing(
      {HUSHMERE_RENDER_PATH, "--device", "voice", "--in", in, "--out", out, "--set", "mix=0", "--set", "mode=1"});
  ASSERT_EQ(run.status, 0) << run.out;
  const auto dry = testing::read_wav(out);
  ASSERT_EQ(dry.left.size(), tone.size());
  for (std::size_t i = 0; i < tone.size(); ++i) ASSERT_EQ(dry.left[i], i < 768 ? 0.0f : tone[i - 768]) << i;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace hm
