/*
 * Runs the rack with stub units whose output is a constant, so the level that comes out shows the
 * gain the rack applied. The fixture swaps a probe in for each unit, and the tests then edit the
 * flat value table or the order, push blocks through and read back levels, call logs and counters.
 * With input 0 and one unit on, the output is that unit's fade; with input 1 and all units off, it
 * is the dip around an order change. Fade and dip state carry over from block to block, so the
 * number and order of the runs in a test matter.
 */
#include "engine/dsp/orvo/rack/rack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace hm {
namespace {

// Stands in for a unit: its wet output is a constant, and it writes down what it was handed.
struct Probe final : FxUnit {
  std::vector<int>* log = nullptr;
  int id = 0;
  float wet = 1.0f;
  int calls = 0, resets = 0;
  std::vector<float> seen;
  std::vector<std::uint64_t> positions;
  void reset() override { ++resets; }
  void process(std::span<const float> values, std::span<float> left, std::span<float> right,
               const FxUnitContext& ctx) override {
    ++calls;
    // Copies the slice, because the span points at memory the probe does not own and the tests
    // read it after the call.
    seen.assign(values.begin(), values.end());
    // Gains one entry per call, so its length also shows how many chunks a block was cut into.
    positions.push_back(ctx.ctx.position);
    if (log) log->push_back(id);
    for (float& v : left) v = wet;
    for (float& v : right) v = wet;
  }
};

struct RackFixture : ::testing::Test {
  OrvoRack rack;
  std::vector<float> values = std::vector<float>(kRackRows, 0.0f);
  std::vector<Probe*> probes;
  std::vector<int> log;
  ProcessContext ctx;

  void SetUp() override {
    // Comes before the probes go in, so nothing prepare does to the units shows up in their
    // counters.
    rack.prepare(48000.0f);
    for (std::size_t i = 0; i < kRackUnits; ++i) {
      auto p = std::make_unique<Probe>();
      p->id = static_cast<int>(i);
      p->log = &log;
      // The rack owns the probe after the move. The raw pointer is taken first and stays good as
      // long as the rack keeps that unit.
      probes.push_back(p.get());
      rack.replace_unit(i, std::move(p));
      // Each unit's rows start with its switch, then its position, then its own parameters.
      // Positions 1, 2, 3 and so on make the table agree with index order.
      values[kRackOffsets[i] + 1] = static_cast<float>(i + 1);
    }
  }
  void on(std::size_t i, bool v) { values[kRackOffsets[i]] = v ? 1.0f : 0.0f; }
  // One block of `input` through the rack; returns the left channel.
  std::vector<float> run(std::size_t n, float input) {
    std::vector<float> l(n, input), r(n, input);
    rack.process(values, l, r, ctx, 440.0f);
    // Both channels get the same input, so a fade or dip that treated them differently fails in
    // whichever test is running.
    EXPECT_EQ(l, r);
    return l;
  }
};

TEST_F(RackFixture, AllOffLeavesAudioUntouchedAndCallsNoUnit) {
  std::vector<float> l(64), r(64);
  // The right channel is the left negated, so swapped or summed channels would show.
  for (std::size_t j = 0; j < 64; ++j) l[j] = std::sin(0.1f * j), r[j] = -l[j];
  const auto l0 = l, r0 = r;
  rack.process(values, l, r, ctx, 440.0f);
  EXPECT_EQ(l, l0);
  EXPECT_EQ(r, r0);
  for (auto* p : probes) EXPECT_EQ(p->calls, 0);
}

TEST_F(RackFixture, SwitchingOnRampsInOverEightMsAndOffRampsOutThenSkips) {
  on(3, true);
  const auto first = run(64, 0.0f);  // 8 ms at 48 kHz is six 64-sample blocks
  EXPECT_EQ(probes[3]->resets, 1);
  // The ramp steps before it is applied: sample 0 already has 1/384 and sample 63 has 64/384 =
  // 1/6.
  EXPECT_NEAR(first[0], 1.0f / 6 / 64, 1e-6);
  EXPECT_NEAR(first[63], 1.0f / 6, 1e-6);
  for (int b = 0; b < 5; ++b) run(64, 0.0f);
  EXPECT_FLOAT_EQ(rack.fade(3), 1.0f);
  EXPECT_EQ(run(64, 0.0f), std::vector<float>(64, 1.0f));
  on(3, false);
  EXPECT_NEAR(run(64, 0.0f)[63], 5.0f / 6, 1e-5);
  for (int b = 0; b < 5; ++b) run(64, 0.0f);
  const int calls = probes[3]->calls;
  EXPECT_EQ(run(64, 0.25f), std::vector<float>(64, 0.25f));
  EXPECT_EQ(probes[3]->calls, calls);
  // Back on after silence starts from a reset unit; back on mid-fade does not reset.
  on(3, true);
  // Two blocks up reach 2/6 and one block down leaves 1/6. The fade never touches zero, so
  // switching on again must not reset the unit.
  run(64, 0.0f);
  run(64, 0.0f);
  EXPECT_EQ(probes[3]->resets, 2);
  on(3, false);
  run(64, 0.0f);
  on(3, true);
  run(64, 0.0f);
  EXPECT_EQ(probes[3]->resets, 2);
}

// Units left at 17 sort behind the named ones. In the third case unit 16 comes first at position
// 1, then 2 and 5 tie at position 2 and fall back to index order.
TEST(RackOrder, EqualPositionsRunByIndex) {
  struct Case {
    std::vector<std::pair<std::size_t, float>> pos;  // unit, position; others keep 17
    std::vector<std::uint64_t> head;
  };
  const Case cases[] = {
      {{{0, 1}, {1, 1}}, {0, 1}},
      {{{1, 1}, {0, 1}}, {0, 1}},
      {{{5, 2}, {16, 1}, {2, 2}}, {16, 2, 5}},
      {{}, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    std::vector<float> values(kRackRows, 17.0f);
    for (auto [u, p] : c.pos) values[kRackOffsets[u] + 1] = p;
    const RackOrder order = orvo_rack_order(values);
    for (std::size_t k = 0; k < c.head.size(); ++k) EXPECT_EQ(order[k], c.head[k]) << k;
  }
}

TEST_F(RackFixture, UnitsRunInTheOrderInForce) {
  on(0, true), on(1, true), on(2, true);
  values[kRackOffsets[0] + 1] = values[kRackOffsets[1] + 1] = 1.0f;
  values[kRackOffsets[2] + 1] = 0.0f;
  // The position rows alone do not reorder the rack; the order has to be handed over.
  rack.set_order(orvo_rack_order(values), false);
  run(64, 0.0f);
  EXPECT_EQ(log, (std::vector<int>{2, 0, 1}));
}

// No unit is on and the input is 1, so each output sample is the dip gain itself, moving by 1/192
// per sample.
TEST_F(RackFixture, OrderChangeWhileSoundingDipsFourMsEachWay) {
  RackOrder swapped = rack.order();
  std::swap(swapped[0], swapped[1]);
  rack.set_order(swapped, true);
  EXPECT_TRUE(rack.pending());
  // 4 ms is 192 samples: three blocks down to silence, where the order switches.
  const auto a = run(64, 1.0f);
  EXPECT_NEAR(a[63], 2.0f / 3, 1e-6);
  run(64, 1.0f);
  // Two blocks in, the gain is still 1/3, so the old order must hold until silence.
  EXPECT_NE(rack.order(), swapped);
  EXPECT_NEAR(run(64, 1.0f)[63], 0.0f, 1e-6);
  EXPECT_EQ(rack.order(), swapped);
  EXPECT_FALSE(rack.pending());
  EXPECT_NEAR(run(64, 1.0f)[63], 1.0f / 3, 1e-6);
  run(64, 1.0f);
  run(64, 1.0f);
  EXPECT_EQ(run(64, 1.0f), std::vector<float>(64, 1.0f));

  // A reset adopts a pending order at once, with no dip.
  rack.set_order(orvo_rack_order(values), true);
  run(64, 1.0f);
  rack.reset();
  EXPECT_EQ(rack.order(), orvo_rack_order(values));
  EXPECT_EQ(run(64, 1.0f), std::vector<float>(64, 1.0f));
  // An unfaded change applies at once and drops a pending one.
  rack.set_order(swapped, true);
  rack.set_order(swapped, false);
  EXPECT_FALSE(rack.pending());
  EXPECT_EQ(run(64, 1.0f), std::vector<float>(64, 1.0f));
}

TEST_F(RackFixture, ReturningToTheOrderInForceCallsOffAPendingSwitch) {
  const RackOrder kept = rack.order();
  RackOrder swapped = kept;
  std::swap(swapped[0], swapped[1]);
  rack.set_order(swapped, true);
  run(64, 1.0f);
  rack.set_order(kept, true);
  EXPECT_FALSE(rack.pending());
  // Eight blocks outlast a whole dip of six, so a switch that was not called off would have
  // happened by now.
  for (int b = 0; b < 8; ++b) run(64, 1.0f);
  EXPECT_EQ(rack.order(), kept);
  EXPECT_EQ(run(64, 1.0f), std::vector<float>(64, 1.0f));  // the dip climbs back out
}

TEST_F(RackFixture, EachUnitGetsItsOwnSlice) {
  // Each row holds its own index, so a value a probe sees names the row it came from. Only the
  // switch rows are then overwritten with 1.
  for (std::size_t r = 0; r < kRackRows; ++r) values[r] = static_cast<float>(r);
  for (std::size_t i = 0; i < kRackUnits; ++i) on(i, true);
  run(64, 0.0f);
  for (std::size_t i = 0; i < kRackUnits; ++i) {
    const auto& s = probes[i]->seen;
    // The slice leaves out the switch and position rows, hence the 2. The offsets have one entry
    // past the last unit, which ends that unit's slice.
    ASSERT_EQ(s.size(), kRackOffsets[i + 1] - kRackOffsets[i] - 2) << i;
    EXPECT_EQ(s.front(), kRackOffsets[i] + 2) << i;
    EXPECT_EQ(s.back(), kRackOffsets[i + 1] - 1) << i;
  }
}

TEST_F(RackFixture, LongBlocksRunInChunksOfSixtyFourWithTheirOwnPositions) {
  on(4, true);
  ctx.position = 1000;
  // 200 samples split into 64 + 64 + 64 + 8, so the last chunk is a short one.
  const auto out = run(200, 0.0f);
  EXPECT_EQ(probes[4]->positions, (std::vector<std::uint64_t>{1000, 1064, 1128, 1192}));
  // The ramp runs on past the first 64 samples: 200 samples of an 8 ms fade-in.
  EXPECT_NEAR(out[199], 200.0f / 384, 1e-5);
  EXPECT_GT(out[199], out[63]);
}

}  // namespace
}  // namespace hm
