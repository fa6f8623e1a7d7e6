// Vocal Tune through hushmere-render, as a user renders it: a generated detuned sung tone in,
// its JSON report and the corrected WAV out.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/util/json_strict.h"
#include "support/run_program.h"
#include "sung_tone.h"

namespace hm {
namespace {

constexpr double kRate = 48000.0;

// Writes the mono signal to both channels as 32-bit float, so no rounding to integer samples
// disturbs the pitch measurement. Returns false when the file cannot be opened.
bool write_wav(const std::string& path, const std::vector<float>& mono) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(kRate);
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  std::vector<float> frames;
  for (float v : mono) frames.insert(frames.end(), {v, v});
  // The count is in frames, so it is the mono length although the buffer holds two values per
  // frame.
  sf_writef_float(f, frames.data(), static_cast<sf_count_t>(mono.size()));
  sf_close(f);
  return true;
}

// Returns the first channel, or nothing when the file cannot be opened, which the caller's length
// check then catches.
std::vector<float> read_left(const std::string& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return {};
  // sf_open has filled in info by now; the buffer needs frames x channels values because the
  // samples are interleaved.
  std::vector<float> frames(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(f, frames.data(), info.frames);
  sf_close(f);
  std::vector<float> left;
  for (std::size_t i = 0; i < frames.size(); i += static_cast<std::size_t>(info.channels)) left.push_back(frames[i]);
  return left;
}

TEST(TuneRender, ADetunedSungToneComesOutOnTheNoteWithItsReadouts) {
  // The process id keeps test runs going on at the same time out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("hm-tune-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string in = (dir / "sung.wav").string(), out = (dir / "tuned.wav").string();
  // C#4 + 40 cents gliding 40 cents either way: D4 is the nearest note of C major.
  ASSERT_TRUE(write_wav(in, testing::sung_tone(testing::gliding(61.6, 2.0), kRate, 96000)));

  // Latency is the look-ahead at 48000 Hz: none without mode=1, 10 ms or 480 samples with voice=2,
  // and 16 ms or 768 samples when the voice is left at its default. The transpose of -12 moves the
  // output to 50 but not the target readout.
  struct Case {
    std::vector<std::string> sets;
    double want;  // output pitch; the target readout stays 62
    unsigned latency;
  } cases[] = {
      {{"humanize=0", "vibrato=0"}, 62.0, 0},
      {{"humanize=0", "vibrato=0", "mode=1", "voice=2"}, 62.0, 480},
      {{"hard_tune=1", "transpose=-12", "mode=1"}, 50.0, 768},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {HUSHMERE_RENDER_PATH, "--device", "tune", "--in", in, "--out", out};
    for (const auto& s : c.sets) args.insert(args.end(), {"--set", s});
    const auto run = testing::run_capturing(args);
    ASSERT_EQ(run.status, 0) << run.out;
    const auto j = read_json_strict(run.out);
    ASSERT_TRUE(j.ok()) << run.out;
    EXPECT_EQ(j.value["latency"], c.latency);
    const auto& v = j.value["values"];
    EXPECT_EQ(v[3], 1.0);                                      // active
    // The tone swings from 61.2 to 62.0, nearer to 62 than to 60 throughout, so the target is the
    // same wherever in the glide the render ends.
    EXPECT_EQ(v[1], 62.0);                                     // target note
    EXPECT_NEAR(v[0].get<double>(), 61.6, 0.45);               // sung
    // The third readout is the distance from target to sung note in cents, negative when the voice
    // is flat.
    EXPECT_NEAR(v[2].get<double>(), (v[0].get<double>() - v[1].get<double>()) * 100.0, 0.01);
    EXPECT_EQ(v[5], static_cast<double>(c.latency));
    EXPECT_GT(v[9].get<double>(), 0.9);                        // the detector's clarity
    const auto tuned = read_left(out);
    // As long as the 2 s input: the latency does not lengthen the file.
    ASSERT_EQ(tuned.size(), 96000u);
    // Starts at 0.75 s to leave time for the voice to be found and pulled in. The five points fall
    // on different parts of the 2 s glide, so an uncorrected tone would miss the 0.06 tolerance at
    // some of them.
    for (double s = 0.75; s < 1.9; s += 0.25)
      EXPECT_NEAR(testing::measured_pitch(tuned, static_cast<std::size_t>(s * kRate), 2048, kRate), c.want, 0.06)
          << s << " s";
  }
  std::filesystem::remove_all(dir);
}

TEST(TuneRender, LatencyOfTheLookAheadAtTheToolsOwnRate) {
  const auto run = testing::run_capturing({HUSHMERE_RENDER_PATH, "--device", "tune", "--rate", "44100", "--seconds",
                                           "0.1", "--set", "mode=1"});
  ASSERT_EQ(run.status, 0);
  const auto j = read_json_strict(run.out);
  ASSERT_TRUE(j.ok()) << run.out;
  EXPECT_EQ(j.value["latency"], 706);  // 16 ms at 44100 Hz, 705.6 rounded
}

}  // namespace
}  // namespace hm
