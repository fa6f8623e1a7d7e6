// Orvo's effects rack through hushmere-render, as a user renders it: a held note through the
// gate, pump, delay, tape stop, compressor and shimmer, with tempo and transport.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/util/json_strict.h"
#include "render_report.h"
#include "support/wav_io.h"

namespace hm {
namespace {

using testing::Wav;

class OrvoRackRender : public ::testing::Test {
 protected:
  // Renders Orvo with `args`, each "name=value" in `sets` set before rendering.
  std::vector<float> render(std::vector<std::string> args, const std::vector<std::string>& sets) {
    const std::string out = dir.file("out.wav");
    args.insert(args.begin(), {"--out", out});
    for (const auto& s : sets) args.insert(args.end(), {"--set", s});
    testing::render_report("orvo", args);
    return testing::read_wav(out).left;
  }

  testing::ScratchDir dir{"orvo-rack-render"};
};

float peak(const std::vector<float>& v, std::size_t from, std::size_t to) {
  float p = 0;
  for (std::size_t j = from; j < std::min(to, v.size()); ++j) p = std::max(p, std::fabs(v[j]));
  return p;
}

// Samples of [from, to) with nothing above `floor` within 24 samples either side: the closed
// stretches of a gated tone, whose own zero crossings do not count.
std::size_t closed_samples(const std::vector<float>& v, std::size_t from, std::size_t to, float floor) {
  std::size_t n = 0;
  for (std::size_t j = from; j < to; ++j) n += peak(v, j - 24, j + 25) < floor;
  return n;
}

const std::vector<std::string> kHeldNote = {"--note", "0,60,100,2", "--seconds", "2", "--tempo", "120"};

TEST_F(OrvoRackRender, GateClosesTheLastFifthOfEverySixteenthFromTheSongOrItsOwnClock) {
  const std::vector<std::string> gate = {"fx_gate_on=1", "fx_gate_rate=13", "fx_gate_pattern=1", "fx_gate_smooth=0"};
  auto args = kHeldNote;
  args.push_back("--play");
  const std::vector<float> playing = render(args, gate);
  const float level = peak(playing, 0, playing.size());
  ASSERT_GT(level, 0.01f);
  // A sixteenth at 120 bpm is 6000 samples: 4800 open, 1200 closed (less the 1 ms edges).
  for (std::size_t step = 2; step < 15; ++step) {
    const std::size_t closed = closed_samples(playing, step * 6000, (step + 1) * 6000, 0.05f * level);
    EXPECT_NEAR(static_cast<double>(closed), 1100.0, 120.0) << step;
    EXPECT_GT(peak(playing, step * 6000 + 100, step * 6000 + 4700), 0.5f * level) << step;
  }
  // With the transport stopped the gate's own clock starts at 0 too: the same cuts, but for
  // a sample at a step's edge where the counted clock and the song position round apart.
  const std::vector<float> stopped = render(kHeldNote, gate);
  ASSERT_EQ(stopped.size(), playing.size());
  float apart = 0.0f;
  for (std::size_t j = 0; j < playing.size(); ++j) apart = std::max(apart, std::fabs(stopped[j] - playing[j]));
  EXPECT_LT(apart, 0.05f * level);
}

TEST_F(OrvoRackRender, PumpWithoutASidechainStaysOnTempo) {
  const std::vector<std::string> pump = {"fx_pump_on=1", "fx_pump_depth=1", "fx_pump_rate=7", "fx_pump_smooth=0"};
  auto keyed = pump, tempo = pump;
  keyed.push_back("fx_pump_trigger=1");
  tempo.push_back("fx_pump_trigger=0");
  const std::vector<float> a = render(kHeldNote, keyed);
  EXPECT_EQ(a, render(kHeldNote, tempo));
  // A beat is 24000 samples; the sidechain shape ducks at its start and is open by its end.
  EXPECT_LT(peak(a, 24000 + 480, 24000 + 960), 0.1f * peak(a, 24000 + 18000, 48000));
}

TEST_F(OrvoRackRender, PumpTriggeredByTheSidechainDucksWhileTheKeyPlays) {
  // A key silent for the first second and loud for the second.
  std::vector<float> key(96000, 0.0f);
  std::fill(key.begin() + 48000, key.end(), 0.5f);
  const std::string key_file = dir.file("key.wav");
  ASSERT_TRUE(testing::write_wav(key_file, {48000, key, key}));
  auto args = kHeldNote;
  args.insert(args.end(), {"--sidechain", key_file});
  const std::vector<float> out =
      render(args, {"fx_pump_on=1", "fx_pump_depth=1", "fx_pump_smooth=0", "fx_pump_trigger=1"});
  const float open = peak(out, 24000, 48000);
  ASSERT_GT(open, 0.01f);
  EXPECT_LT(peak(out, 49000, 96000), 0.01f * open);
}

TEST_F(OrvoRackRender, DelaySyncedToAnEighthEchoesAfterItsTempoTime) {
  struct Case {
    const char* tempo;
    std::size_t echo;  // samples
  };
  for (const Case c : {Case{"120", 12000}, Case{"90", 16000}}) {
    const std::vector<float> out =
        render({"--note", "0,60,100,0.05", "--seconds", "0.6", "--tempo", c.tempo},
               {"fx_delay_on=1", "fx_delay_sync=10", "fx_delay_feedback=0", "fx_delay_mix=1"});
    // The unit fades in over its first 8 ms, letting a little of the dry note through.
    const auto first = std::find_if(out.begin() + 960, out.end(), [](float v) { return std::fabs(v) > 1e-4f; });
    ASSERT_NE(first, out.end()) << c.tempo;
    const auto at = static_cast<std::size_t>(first - out.begin());
    EXPECT_GE(at, c.echo) << c.tempo;
    EXPECT_LT(at, c.echo + 200) << c.tempo;
  }
}

TEST_F(OrvoRackRender, TapeStopHalfwayPlaysAtHalfLevel) {
  const std::vector<float> running = render(kHeldNote, {"fx_tape_on=1", "fx_tape_stop=0"});
  const std::vector<float> slowed = render(kHeldNote, {"fx_tape_on=1", "fx_tape_stop=0.5"});
  const float ratio = peak(slowed, 48000, 96000) / peak(running, 48000, 96000);
  EXPECT_NEAR(ratio, 0.5f, 0.08f);
}

TEST_F(OrvoRackRender, CompressorPullsTheNoteDownAndItsMixZeroLeavesIt) {
  const std::vector<float> dry = render(kHeldNote, {});
  const std::vector<std::string> comp = {"fx_comp_on=1", "fx_comp_threshold_db=-50", "fx_comp_ratio=20"};
  const std::vector<float> squeezed = render(kHeldNote, comp);
  EXPECT_LT(peak(squeezed, 48000, 96000), 0.5f * peak(dry, 48000, 96000));
  auto unmixed = comp;
  unmixed.push_back("fx_comp_mix=0");
  const std::vector<float> same = render(kHeldNote, unmixed);
  EXPECT_NEAR(peak(same, 48000, 96000), peak(dry, 48000, 96000), 1e-4f);
}

TEST_F(OrvoRackRender, ShimmerFreezeHoldsTheTail) {
  const std::vector<std::string> shimmer = {"fx_shimmer_on=1", "fx_shimmer_mix=1", "fx_shimmer_decay_s=1",
                                            "fx_shimmer_amount=0"};
  const std::vector<std::string> note = {"--note", "0,60,100,0.3", "--seconds", "4"};
  auto frozen_args = note;
  frozen_args.insert(frozen_args.end(), {"--auto", "fx_shimmer_freeze@0.5=1"});
  const std::vector<float> frozen = render(frozen_args, shimmer);
  const std::vector<float> free = render(note, shimmer);
  const float early = peak(frozen, 36000, 48000);
  ASSERT_GT(early, 0.001f);
  EXPECT_GT(peak(frozen, 180000, 192000), 0.25f * early);
  EXPECT_LT(peak(free, 180000, 192000), 0.01f * early);
}

}  // namespace
}  // namespace hm
