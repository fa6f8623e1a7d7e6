#include "engine/dsp/modfx/synced_lfo.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/tempo/tempo_map.h"

namespace hm {
namespace {

constexpr float kRate = 48000.0f;

ProcessContext song(double tempo, std::uint64_t position, bool playing = true) {
  ProcessContext ctx;
  ctx.tempo = tempo;
  ctx.position = position;
  ctx.playing = playing;
  return ctx;
}

// Distance between two phases around the circle.
double phase_gap(double a, double b) {
  const double d = std::fabs(a - b);
  return std::min(d, 1.0 - d);
}

TEST(SyncedLfo, FreeRunIsIndependentOfBlockSizes) {
  std::vector<double> ends;
  for (std::size_t block : {1u, 64u, 333u, 1024u, 4096u}) {
    SyncedLfo lfo;
    LfoBlock first = lfo.block({}, kRate, 0.4f, 0.0f, block);
    EXPECT_EQ(first.start_phase, 0.0);  // a fresh oscillator starts at phase 0
    EXPECT_DOUBLE_EQ(first.increment, double(0.4f) / 48000.0);
    EXPECT_FLOAT_EQ(first.rate_hz, 0.4f);
    for (std::size_t done = block; done < 120000; done += block)
      lfo.block({}, kRate, 0.4f, 0.0f, std::min<std::size_t>(block, 120000 - done));
    ends.push_back(lfo.phase);
  }
  // One cycle every 2.5 s: back at phase 0 (up to the f32 rate), the same for every block size.
  EXPECT_LT(phase_gap(ends[0], 0.0), 1e-6);
  for (double e : ends) EXPECT_EQ(e, ends[0]);
}

TEST(SyncedLfo, SyncedPhaseFollowsTheSongPosition) {
  struct Case {
    float sync;
    std::uint64_t position;
    double start;
  };
  // 120 BPM at 48000 Hz: one beat is 24000 frames.
  for (const Case c : {Case{1, 24000, 0.0}, Case{1, 36000, 0.5}, Case{1, 30000, 0.25}, Case{4, 48000, 0.5},
                       Case{4, 96000, 0.0}, Case{0.25f, 27000, 0.5}, Case{16, 0, 0.0}}) {
    SyncedLfo lfo;
    lfo.phase = 0.7;  // whatever it did before: a playing song sets the phase
    const LfoBlock b = lfo.block(song(120, c.position), kRate, 3.0f, c.sync, 512);
    EXPECT_NEAR(b.start_phase, c.start, 1e-12) << c.sync << " " << c.position;
    EXPECT_DOUBLE_EQ(b.increment, 1.0 / 24000.0 / c.sync);
    EXPECT_FLOAT_EQ(b.rate_hz, 2.0f / c.sync);  // 2 beats a second
    EXPECT_NEAR(lfo.phase, std::fmod(c.start + 512 * b.increment, 1.0), 1e-12);
    EXPECT_EQ(lfo.last_increment, 0.0);
  }
}

TEST(SyncedLfo, StoppedTransportKeepsSweepingFromTheLastPosition) {
  SyncedLfo lfo;
  lfo.block(song(120, 36000), kRate, 1.0f, 1.0f, 6000);  // ends at beat 1.75
  const LfoBlock stopped = lfo.block(song(120, 0, false), kRate, 1.0f, 1.0f, 6000);
  EXPECT_NEAR(stopped.start_phase, 0.75, 1e-12);
  const LfoBlock still = lfo.block(song(120, 0, false), kRate, 1.0f, 1.0f, 100);
  EXPECT_NEAR(still.start_phase, 0.0, 1e-12);  // beat 2.0
  // Playback jumps to the song position's phase.
  const LfoBlock played = lfo.block(song(120, 30000), kRate, 1.0f, 1.0f, 100);
  EXPECT_NEAR(played.start_phase, 0.25, 1e-12);
}

TEST(SyncedLfo, TempoFloorAndUnusableTempos) {
  struct Case {
    double tempo, counted;
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (const Case c : {Case{10, 20}, Case{19.99, 20}, Case{20, 20}, Case{90, 90}, Case{0, 120}, Case{-60, 120},
                       Case{std::nan(""), 120}, Case{inf, 120}, Case{-inf, 120}}) {
    SyncedLfo lfo;
    const LfoBlock b = lfo.block(song(c.tempo, 48000), kRate, 1.0f, 1.0f, 64);
    EXPECT_DOUBLE_EQ(b.increment, c.counted / 60.0 / 48000.0) << c.tempo;
    EXPECT_NEAR(b.start_phase, std::fmod(c.counted / 60.0, 1.0), 1e-12) << c.tempo;  // one second in
    EXPECT_TRUE(std::isfinite(lfo.phase) && std::isfinite(lfo.beat)) << c.tempo;
  }
}

TEST(SyncedLfo, TempoMapGivesTheBeatPosition) {
  const TempoMap map = TempoMap::build(60, {4, 4}, {}, {});
  ProcessContext ctx = song(120, 72000);  // 1.5 s at 60 BPM is beat 1.5, whatever the tempo says
  ctx.tempo_map = &map;
  SyncedLfo lfo;
  EXPECT_NEAR(lfo.block(ctx, kRate, 1.0f, 2.0f, 64).start_phase, 0.75, 1e-12);
}

TEST(SyncedLfo, ModeAndRateChangesContinueFromThePhaseReached) {
  SyncedLfo lfo;
  lfo.block(song(120, 30000), kRate, 2.0f, 1.0f, 1200);  // 0.25 .. 0.3
  EXPECT_NEAR(lfo.phase, 0.3, 1e-12);
  LfoBlock free = lfo.block(song(120, 31200), kRate, 2.0f, 0.0f, 2400);
  EXPECT_NEAR(free.start_phase, 0.3, 1e-12);
  EXPECT_DOUBLE_EQ(free.increment, 2.0 / 48000.0);
  EXPECT_NEAR(lfo.phase, 0.4, 1e-12);
  // A new free rate re-anchors where the old one got to.
  free = lfo.block({}, kRate, 4.0f, 0.0f, 1200);
  EXPECT_NEAR(free.start_phase, 0.4, 1e-12);
  EXPECT_NEAR(lfo.phase, 0.5, 1e-12);
  EXPECT_NEAR(lfo.block({}, kRate, 4.0f, 0.0f, 10).start_phase, 0.5, 1e-12);
  // A NaN rate leaves a usable phase, and a good rate runs on from it.
  lfo.block({}, kRate, std::nanf(""), 0.0f, 10);
  EXPECT_TRUE(lfo.phase >= 0.0 && lfo.phase < 1.0);
  EXPECT_TRUE(std::isfinite(lfo.block({}, kRate, 1.0f, 0.0f, 10).start_phase));
}

TEST(Glide, CoefficientAndHelpers) {
  EXPECT_FLOAT_EQ(glide_coef(0.02f, 48000.0f), 1.0f - std::exp(-1.0f / 960.0f));
  std::array<ParamSmoother, 2> s{};
  for (auto& p : s) p.set_target(1.0f);
  s[0].target = 3.0f;
  set_glide(s, 0.5f);
  EXPECT_EQ(s[0].step(), 2.0f);
  snap_all(s);
  EXPECT_EQ(s[0].value, 3.0f);
  EXPECT_EQ(s[1].coef, 0.5f);
  EXPECT_EQ(wrap_phase(-0.25), 0.75);
  EXPECT_EQ(wrap_phase(-1e-30), 0.0);  // rounds to 1, which is no phase
  EXPECT_EQ(wrap_phase(2.5f), 0.5f);
  EXPECT_EQ(wrap_phase(std::nan("")), 0.0);
}

}  // namespace
}  // namespace hm
