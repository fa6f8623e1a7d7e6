#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/dsp/orvo/rack/gate_unit.h"
#include "engine/dsp/orvo/rack/pump_unit.h"
#include "engine/dsp/orvo/rack/rack.h"
#include "tests/engine/dsp/orvo/rack/unit_harness.h"

namespace hm {
namespace {

using test::constant;
using test::run_unit;
using test::Stereo;

// rate, pattern, depth, smooth, mix
std::vector<float> gate_values(float rate, float pattern, float depth = 1, float smooth = 0, float mix = 1) {
  return {rate, pattern, depth, smooth, mix};
}

ProcessContext at_tempo(double bpm, bool playing = false, std::uint64_t position = 0) {
  ProcessContext c;
  c.tempo = bpm;
  c.playing = playing;
  c.position = position;
  return c;
}

TEST(GateUnit, SixteenthsAt120BpmOpenFourFifthsOfEachStep) {
  // A 1/16 step at 120 bpm is 0.125 s = 6000 samples: open 4800, closed 1200.
  GateUnit g;
  g.reset();
  const Stereo out = run_unit(g, gate_values(13, 1), constant(6000 * 4, 1.0f, 1.0f), at_tempo(120));
  for (std::size_t step = 0; step < 4; ++step) {
    std::size_t open = 0;
    for (std::size_t j = step * 6000; j < (step + 1) * 6000; ++j) open += out.l[j] > 0.5f;
    EXPECT_NEAR(static_cast<double>(open), 4800.0, 40.0) << step;
    EXPECT_LT(out.l[step * 6000 + 5990], 1e-3f);       // closed near the step's end
    EXPECT_GT(out.l[step * 6000 + 4700], 1 - 1e-3f);   // and fully open before it
  }
  EXPECT_EQ(out.l, out.r);
}

TEST(GateUnit, SmoothSoftensTheEdges) {
  GateUnit hard, soft;
  for (GateUnit* g : {&hard, &soft}) g->reset();
  const Stereo a = run_unit(hard, gate_values(13, 1, 1, 0), constant(6000, 1.0f, 1.0f), at_tempo(120));
  const Stereo b = run_unit(soft, gate_values(13, 1, 1, 1), constant(6000, 1.0f, 1.0f), at_tempo(120));
  // 50 ms (0.4 of a step) instead of 1 ms: 100 samples after closing the soft gate has barely moved.
  EXPECT_LT(a.l[4900], 0.2f);
  EXPECT_GT(b.l[4900], 0.9f);
}

TEST(GateUnit, TempoIsFlooredAt20AndANonNumberCountsAs120) {
  struct Case {
    double tempo, same_as;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const Case c : {Case{0, 20}, Case{5, 20}, Case{-30, 20}, Case{nan, 120}, Case{inf, 120}}) {
    GateUnit a, b;
    a.reset();
    b.reset();
    // A 1/32 step at 20 bpm is 0.375 s, so a second of audio crosses a few steps.
    const Stereo x = run_unit(a, gate_values(15, 0), constant(48000, 1, 1), at_tempo(c.tempo));
    const Stereo y = run_unit(b, gate_values(15, 0), constant(48000, 1, 1), at_tempo(c.same_as));
    EXPECT_EQ(x.l, y.l) << c.tempo;
  }
}

TEST(GateUnit, FreeClockRunsFromZeroWhileStoppedAndJumpsToTheSongWhenPlaying) {
  GateUnit g;
  g.reset();
  // Stopped: eighths pattern, step 0 is open from the free clock's 0.
  Stereo out = run_unit(g, gate_values(13, 0), constant(480, 1, 1), at_tempo(120));
  EXPECT_GT(out.l.back(), 0.99f);
  EXPECT_NEAR(g.clock().position(), 480.0 * 2.0 / 48000.0, 1e-12);  // beats
  // Playing at song position 6100 samples: step 1, closed.
  out = run_unit(g, gate_values(13, 0), constant(480, 1, 1), at_tempo(120, true, 6100));
  EXPECT_LT(out.l.back(), 1e-3f);
  EXPECT_EQ(g.clock().position(), 0.0);
  // Stopped again: the free clock starts over at 0, an open step.
  out = run_unit(g, gate_values(13, 0), constant(480, 1, 1), at_tempo(120));
  EXPECT_GT(out.l.back(), 0.99f);
}

TEST(GateUnit, InTheRackEachControlBlockKeepsItsPlaceInThePattern) {
  // One 4096-sample device block and the same samples as 64 separate blocks at their positions.
  std::vector<float> values(kRackRows, 0.0f);
  values[kRackOffsets[13]] = 1.0f;
  const auto g = gate_values(13, 4, 1, 0.3f);
  std::copy(g.begin(), g.end(), values.begin() + kRackOffsets[13] + 2);
  OrvoRack whole, cut;
  whole.prepare(48000.0f);
  cut.prepare(48000.0f);
  ProcessContext ctx = at_tempo(140, true, 123456);
  Stereo a = constant(4096, 0.7f, -0.4f), b = a;
  whole.process(values, a.l, a.r, ctx, 220.0f);
  for (std::size_t at = 0; at < 4096; at += 64) {
    ProcessContext c = ctx;
    c.position += at;
    cut.process(values, std::span<float>(b.l).subspan(at, 64), std::span<float>(b.r).subspan(at, 64), c, 220.0f);
  }
  EXPECT_EQ(a.l, b.l);
  EXPECT_EQ(a.r, b.r);
}

// rate, shape, depth, smooth, mix, trigger
std::vector<float> pump_values(float shape, float depth, float mix, float trigger = 0) {
  return {7, shape, depth, 0.2f, mix, trigger};
}

TEST(PumpUnit, OpeningCurves) {
  struct Case {
    unsigned shape;
    float h, g;
  };
  const Case cases[] = {{0, 0.0f, 0.0f},  {0, 0.625f, 1.0f}, {1, 0.3f, 0.0f},  {1, 0.425f, 0.5f},
                        {2, 0.5f, 0.25f}, {3, 0.75f, 0.125f}, {4, 0.5f, 1.0f}, {5, 0.49f, 1.0f},
                        {5, 0.5f, 0.0f},  {6, 0.5f, 0.0f},   {9, 0.0f, 1.0f}};
  for (const Case& c : cases) EXPECT_NEAR(PumpUnit::opening(c.shape, c.h), c.g, 1e-6f) << c.shape << " " << c.h;
}

TEST(PumpUnit, TriggerWithoutSidechainStaysOnTempo) {
  PumpUnit keyed, tempo;
  keyed.reset();
  tempo.reset();
  const Stereo a = run_unit(keyed, pump_values(1, 1, 1, 1), constant(24000, 1, 1), at_tempo(128));
  const Stereo b = run_unit(tempo, pump_values(1, 1, 1, 0), constant(24000, 1, 1), at_tempo(128));
  EXPECT_EQ(a.l, b.l);
  std::array<float, 8> m{};
  keyed.meters(m);
  EXPECT_EQ(m[1], 0.0f);
  EXPECT_LT(*std::min_element(a.l.begin(), a.l.end()), 0.05f);  // it does pump
}

TEST(PumpUnit, SidechainModeDucksOnTheKey) {
  PumpUnit p;
  p.reset();
  Stereo key = constant(9600, 0.0f, 0.0f);
  std::fill(key.l.begin() + 4800, key.l.end(), 0.5f);  // silent, then loud on the left only
  ProcessContext ctx = at_tempo(120);
  ctx.sidechain = Sidechain{key.l, key.r};
  const Stereo out = run_unit(p, pump_values(0, 1, 1, 1), constant(9600, 1, 1), ctx);
  EXPECT_NEAR(out.l[4700], 1.0f, 1e-5f);
  EXPECT_LT(out.l[9500], 1e-3f);
  std::array<float, 8> m{};
  p.meters(m);
  EXPECT_EQ(m[1], 1.0f);
}

TEST(PumpUnit, DepthOrMixZeroLeavesTheSignal) {
  for (auto v : {pump_values(1, 0, 1), pump_values(1, 1, 0)}) {
    PumpUnit p;
    p.reset();
    Stereo in = constant(4800, 0.3f, -0.6f);
    const Stereo out = run_unit(p, v, in, at_tempo(120));
    EXPECT_EQ(out.l, in.l);
    EXPECT_EQ(out.r, in.r);
  }
}

}  // namespace
}  // namespace hm
