// Orvo through hushmere-render, as a user renders it: notes, controllers, tempo and state.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/dsp/orvo/mod/mod_targets.h"
#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/util/json_strict.h"
#include "render_report.h"
#include "support/wav_io.h"

namespace hm {
namespace {

using testing::Wav;

// Drives the Orvo synth through the command-line renderer and checks both the audio it writes and
// the readouts it reports. Each test passes options to the fixture's render(), which returns the
// WAV and keeps the JSON report, so readout() describes the latest render only. The readouts used
// are voices sounding at 0, modulation sources from 4 up and the idle flag at 30. They are
// compared with values worked out from note times, tempo or block size, while table changes are
// judged by comparing whole renders.
std::string dst(std::string_view row) {
  return std::to_string(orvo_destination_of_row(orvo_param_index(row).value()).value());
}

class OrvoRender : public ::testing::Test {
 protected:
  Wav render(std::vector<std::string> args) {
    const std::string out = dir.file("out.wav");
    // Every render in a test writes the same out.wav, so a result needed later must be kept as the
    // returned samples, not as the file.
    args.insert(args.begin(), {"--out", out});
    report = testing::render_report("orvo", args);
    return testing::read_wav(out);
  }
  float readout(std::size_t i) const { return report["values"][i].get<float>(); }

  testing::ScratchDir dir{"orvo-render"};
  Json report;
};

float peak(const std::vector<float>& v) {
  float p = 0;
  for (float x : v) p = std::max(p, std::fabs(x));
  return p;
}

TEST_F(OrvoRender, SilentAndAsleepBeforeAnyNote) {
  const Wav out = render({"--seconds", "0.5"});
  ASSERT_EQ(out.left.size(), 24000u);
  EXPECT_EQ(peak(out.left), 0.0f);
  EXPECT_EQ(peak(out.right), 0.0f);
  EXPECT_EQ(readout(30), 1.0f);
  EXPECT_EQ(readout(0), 0.0f);
}

TEST_F(OrvoRender, SleepsAfterTheTailsUnlessTheShimmerIsFrozen) {
  struct Case {
    std::vector<std::string> sets;
    std::string seconds;
    float idle;
  };
  const Case cases[] = {
      {{}, "1", 1.0f},
      {{"fx_reverb_on=1"}, "5", 0.0f},
      {{"fx_reverb_on=1"}, "9.5", 1.0f},  // the room sinks under the silence floor in about 2.7 s
      {{"fx_shimmer_on=1", "fx_shimmer_freeze=1"}, "9", 0.0f},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--note", "0,60,100,0.2", "--seconds", c.seconds};
    for (const auto& s : c.sets) args.insert(args.end(), {"--set", s});
    const Wav out = render(args);
    EXPECT_EQ(readout(30), c.idle) << c.seconds;
    // Asleep has to mean exact zeros at the end of the file, not merely a very quiet tail.
    if (c.idle == 1.0f) {
      EXPECT_EQ(out.left.back(), 0.0f);
    }
  }
}

TEST_F(OrvoRender, SoftClipKeepsFullScale) {
  for (const char* clip : {"soft_clip=1", "soft_clip=0"}) {
    const Wav out = render({"--note", "0,48,127,0.3", "--note", "0,55,127,0.3", "--note", "0,60,127,0.3",
                            "--seconds", "0.3", "--set", "level_db=24", "--set", clip});
    // "soft_clip=" is ten characters long, so index 10 is the digit. The unclipped run must exceed
    // 1.0, which proves the chord is loud enough for the clipped run to mean something.
    if (clip[10] == '1')
      EXPECT_LE(peak(out.left), 1.0f);
    else
      EXPECT_GT(peak(out.left), 1.0f);
  }
}

TEST_F(OrvoRender, ThreeVoicesStealTheOldest) {
  // All four notes last 2 s and the render stops at 0.5 s, so no key has been released when the
  // voices are counted.
  render({"--set", "voices=3", "--note", "0,60,100,2", "--note", "0.05,64,100,2", "--note", "0.1,67,100,2",
          "--note", "0.15,71,100,2", "--seconds", "0.5"});
  EXPECT_EQ(readout(0), 3.0f);
}

TEST_F(OrvoRender, PedalHoldsAndMonoReturnsToTheHeldKey) {
  // Status 176 with controller 64 is the sustain pedal. The key is released at 0.15 s, so a voice
  // at 0.5 s is there because of the pedal.
  render({"--midi", "0,176,64,127", "--note", "0.05,60,100,0.1", "--seconds", "0.5"});
  EXPECT_EQ(readout(0), 1.0f);
  // The pedal lifts at 0.3 s, and the 1 ms release lets the voice finish well before the count at
  // 0.5 s.
  render({"--set", "env1_release_ms=1", "--midi", "0,176,64,127", "--note", "0.05,60,100,0.1", "--midi",
          "0.3,176,64,0", "--seconds", "0.5"});
  EXPECT_EQ(readout(0), 0.0f);
  // Keytrack of the sounding note: 0 on C4, 4/60 on E4.
  for (const char* seconds : {"0.25", "0.5"}) {
    // E4 sounds from 0.1 to 0.4 s over a held C4. A render ending at 0.25 s stops on E4, one
    // ending at 0.5 s after the return to C4.
    render({"--set", "mode=1", "--note", "0,60,100,1", "--note", "0.1,64,100,0.3", "--seconds", seconds});
    EXPECT_EQ(readout(0), 1.0f);
    EXPECT_NEAR(readout(4 + 10), seconds[2] == '2' ? 4.0f / 60.0f : 0.0f, 1e-6f) << seconds;
  }
}

TEST_F(OrvoRender, SongLockedLfoFollowsTheBeatInControlBlocksPerRate) {
  struct Case {
    int rate;
    int block;
  };
  // The block grows with the rate, so each case has control blocks of 1/3000 s and expects the
  // same LFO value.
  for (const Case& c : {Case{48000, 16}, Case{96000, 32}, Case{192000, 64}}) {
    render({"--rate", std::to_string(c.rate), "--seconds", "1", "--play", "--tempo", "120", "--note", "0,60,100,2",
            "--set", "mod1_src=5", "--set", "mod1_dst=" + dst("filter1_cutoff"), "--set", "mod1_amt=0.1", "--set",
            "lfo1_shape=2", "--set", "lfo1_sync=7", "--set", "lfo1_retrig=0"});
    // The last control block starts one block before the end: 2 beats a second, saw up from -1.
    const double beats = 2.0 * (c.rate - c.block) / c.rate;
    // At 48000 Hz, beats is 2 * 47984 / 48000 = 1.99933, giving about 0.9987. Taking the end of
    // the render instead would give 2 whole beats and wrap the saw to -1.
    EXPECT_NEAR(readout(4 + 5), 2.0 * (beats - std::floor(beats)) - 1.0, 1e-4) << c.rate;
  }
}

TEST_F(OrvoRender, UserTablesPlayOnTheirSlots) {
  const std::string state = dir.file("state.json");
  std::ofstream(state) << R"({"preset":null,"user":[{"name":"saw-ish","about":"","frames":1,"harm":4,)"
                       << R"("data":"//8AAP9/AACqKgAA/z8AAA=="},null,null]})";
  auto play = [&](const char* table) {
    return render({"--state", state, "--note", "0,60,100,0.2", "--seconds", "0.2", "--set", table}).left;
  };
  const std::vector<float> factory0 = play("osc1_table=0"), slot1 = play("osc1_table=160"),
                           empty = play("osc1_table=161");
  // Without this check a silent slot would also pass as different from the factory table.
  EXPECT_GT(peak(slot1), 0.01f);
  EXPECT_NE(slot1, factory0);
  EXPECT_EQ(empty, factory0);  // an empty slot falls back to factory table 0
}

TEST_F(OrvoRender, AutomatedTableChangesPlayFromTheirTime) {
  const std::vector<std::string> base = {"--note", "0,60,100,1", "--seconds", "0.5"};
  const std::vector<float> still = render(base).left;
  std::vector<std::string> moved = base;
  moved.insert(moved.end(), {"--auto", "osc1_table@0.25=57"});
  const std::vector<float> changed = render(moved).left;
  const std::size_t at = 12000;
  // The change at 0.25 s falls on frame 12000. The 512 frames on either side are left out of both
  // comparisons, so the switch need not land on an exact sample.
  EXPECT_TRUE(std::equal(still.begin(), still.begin() + at - 512, changed.begin()));
  EXPECT_FALSE(std::equal(still.begin() + at + 512, still.end(), changed.begin() + at + 512));
}

}  // namespace
}  // namespace hm
