// Murmel through hushmere-render, as a user renders it: a sung vowel in, played notes or a
// carrier on the sidechain, its JSON report and the vocoded WAV out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "engine/dsp/vocoder/voice_signal.h"
#include "engine/util/json_strict.h"
#include "support/run_program.h"
#include "support/wav_io.h"

namespace hm {
namespace {

constexpr int kRate = 48000;

class VocoderRender : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("hm-vocoder-render-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto voice = test::sung_vowel(220.0, 1.0);  // an "ah" on A3
    ASSERT_TRUE(testing::write_wav(path("voice.wav"), {kRate, voice, voice}));
    std::vector<float> tone(voice.size());
    for (std::size_t i = 0; i < tone.size(); ++i)
      tone[i] = static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 700.0 * static_cast<double>(i) / kRate));
    ASSERT_TRUE(testing::write_wav(path("carrier.wav"), {kRate, tone, tone}));
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  // Renders the voice with `more` arguments; the readouts of the report, and the left output.
  std::vector<double> render(std::vector<std::string> more, std::vector<float>& out) {
    std::vector<std::string> args = {HUSHMERE_RENDER_PATH, "--device", "vocoder", "--in", path("voice.wav"),
                                     "--out", path("out.wav")};
    args.insert(args.end(), more.begin(), more.end());
    const auto run = testing::run_capturing(args);
    EXPECT_EQ(run.status, 0);
    const auto j = read_json_strict(run.out);
    EXPECT_TRUE(j.ok()) << run.out;
    std::vector<double> values;
    if (j.ok())
      for (const auto& v : j.value["values"]) values.push_back(v.get<double>());
    values.resize(9);
    out = testing::read_wav(path("out.wav")).left;
    return values;
  }

  std::filesystem::path dir;
};

double level_at(const std::vector<float>& x, double note) {
  return test::tone_amplitude(x, 440.0 * std::exp2((note - 69.0) / 12.0), kRate, x.size() / 2);
}

TEST_F(VocoderRender, TheVoiceSpeaksThroughItsHarmonyPlayedNotesAndTheHostCarrier) {
  std::vector<float> out;
  // Harmony, the default: the sung A is heard and the F major triad (F3 A3 C4) speaks.
  auto v = render({}, out);
  EXPECT_NEAR(v[1], 57.0, 0.05);
  EXPECT_EQ(v[2], 53.0);
  EXPECT_EQ(v[3], (1 << 0) | (1 << 5) | (1 << 9));
  EXPECT_EQ(v[8], 0.0);
  EXPECT_GT(level_at(out, 53), 0.002);

  // Played notes: C3 E3 G3 from the note input.
  v = render({"--set", "notes=2", "--note", "0,48,100,1", "--note", "0,52,100,1", "--note", "0,55,100,1"}, out);
  EXPECT_EQ(v[2], 48.0);
  EXPECT_EQ(v[3], (1 << 0) | (1 << 4) | (1 << 7));
  EXPECT_GT(level_at(out, 48), 0.002);
  EXPECT_LT(level_at(out, 53), 0.2 * level_at(out, 48));

  // The host's carrier on the sidechain: its 700 Hz speaks, the synth's notes do not.
  v = render({"--set", "carrier=1", "--sidechain", path("carrier.wav")}, out);
  EXPECT_EQ(v[8], 1.0);
  const double carrier = test::tone_amplitude(out, 700.0, kRate, out.size() / 2);
  EXPECT_GT(carrier, 0.02);
  EXPECT_LT(level_at(out, 53), 0.05 * carrier);  // only the breath noise is left there
}

}  // namespace
}  // namespace hm
