/*
 * Checks the click device at 48000 Hz from two sides: the tick grid it computes and the sound it
 * renders. Grid tests walk next_click from position 0 and compare sample positions and tick kinds,
 * with and without a tempo map. Sound tests place a block at a chosen transport position, then
 * read the two voices, the taps and the output. Successive clicks take voice 0 and voice 1 in
 * turn, so the voice a test inspects depends on how many clicks have started since the last build.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/catalog/catalog.h"
#include "engine/dsp/click/click.h"
#include "engine/dsp/device_harness.h"
#include "engine/dsp/tap/tap.h"
#include "engine/registry/registry.h"

namespace hm {
namespace {

using namespace hm::testing;

class ClickTest : public DeviceTest<ClickDevice> {
 protected:
  void SetUp() override { build({}); }
  void build(ParamMap params) { build_device("click", 48000, std::move(params)); }
  static ProcessContext transport(double tempo, std::uint32_t num, std::uint32_t den, std::uint64_t pos = 0,
                                  bool playing = true) {
    ProcessContext ctx;
    ctx.tempo = tempo;
    ctx.time_signature = {num, den};
    ctx.position = pos;
    ctx.playing = playing;
    return ctx;
  }
  // The grid ticks from position 0 up to `end` samples.
  std::vector<GridTick> grid(const ProcessContext& ctx, std::uint64_t end) {
    std::vector<GridTick> out;
    // next_click may return a tick at the very position it is given, so the search resumes one
    // sample later; without the + 1 the loop would find the same tick forever. A tick exactly at
    // `end` is left out.
    for (auto t = dev->next_click(0, ctx); t && t->position < end; t = dev->next_click(t->position + 1, ctx))
      out.push_back(*t);
    return out;
  }
};

TEST_F(ClickTest, CatalogEntry) {
  const DeviceInfo* info = device_info("click");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->name, "Click");
  ASSERT_EQ(info->params.size(), 5u);
  EXPECT_EQ(info->params[1].unit, "bool");
  // The default level is -6 dB: 10^(-6/20) = 0.501187.
  EXPECT_NEAR(dev->level_gain(), 0.501187f, 1e-6f);
}

TEST_F(ClickTest, GridWithoutATempoMap) {
  struct Case {
    const char* what;
    double tempo;
    std::uint32_t num, den, sub;
    double step;             // samples between ticks
    std::size_t bar_every;   // a Bar every this many ticks
    std::size_t beat_every;  // a Beat (or Bar) every this many ticks
  };
  // Tempo counts quarter notes whatever the meter: at 120 a quarter is 24000 samples, so the
  // eighths of 17/8 are 12000 apart and the whole-note beat of 1/1 is 96000.
  const Case cases[] = {
      {"120 in 4/4", 120, 4, 4, 1, 24000, 4, 1},
      {"120 in 17/8", 120, 17, 8, 1, 12000, 17, 1},
      {"eighths in 4/4", 120, 4, 4, 2, 12000, 8, 2},
      {"triplets in 3/4", 90, 3, 4, 3, 32000.0 / 3, 9, 3},
      {"tempo 0 is 1 bpm", 0, 4, 4, 1, 2880000, 4, 1},
      {"0/0 is 1/1", 120, 0, 0, 1, 96000, 1, 1},
  };
  for (const auto& c : cases) {
    build({{"subdivision", double(c.sub)}});
    const auto ticks = grid(transport(c.tempo, c.num, c.den), std::uint64_t(c.step * 40));
    ASSERT_GE(ticks.size(), 39u) << c.what;
    for (std::size_t k = 0; k < ticks.size(); ++k) {
      // A tick between samples moves up to the next one: the first triplet at 10666.67 lands on
      // 10667. Taking off 1e-6 stops rounding noise in k * step from pushing a whole position up
      // by one, and the zero tolerance makes the match exact.
      EXPECT_NEAR(double(ticks[k].position), std::ceil(double(k) * c.step - 1e-6), 0.0) << c.what << " " << k;
      // Bar is tested first because a bar's first tick is also a multiple of beat_every.
      const TickKind want = k % c.bar_every == 0    ? TickKind::Bar
                            : k % c.beat_every == 0 ? TickKind::Beat
                                                    : TickKind::Subdivision;
      EXPECT_EQ(ticks[k].kind, want) << c.what << " " << k;
    }
  }
}

TEST_F(ClickTest, GridFollowsTheTempoMap) {
  const TempoPoint tempo[] = {{0, 120, false}, {4, 60, false}};
  const MeterPoint meters[] = {{3, 4, 2}};
  const TempoMap map = TempoMap::build(120, {4, 4}, tempo, meters);
  auto ctx = transport(999, 7, 8);  // the map wins over the context's tempo and meter
  // The context holds only a pointer, so the map has to outlive each use of ctx.
  ctx.tempo_map = &map;
  const auto ticks = grid(ctx, 48000 * 12);
  // Beats 0..3 at 0.5 s, then 1 s each; the 3/4 bar starts at beat 8 (6 s).
  const double seconds[] = {0, 0.5, 1, 1.5, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  ASSERT_EQ(ticks.size(), std::size(seconds));
  for (std::size_t k = 0; k < ticks.size(); ++k) {
    EXPECT_EQ(ticks[k].position, std::uint64_t(seconds[k] * 48000)) << k;
    // Two 4/4 bars start at ticks 0 and 4, then 3/4 bars at 8 and 11; the next bar, at 12 s, falls
    // on the excluded end.
    const bool bar = k == 0 || k == 4 || k == 8 || k == 11;
    EXPECT_EQ(ticks[k].kind, bar ? TickKind::Bar : TickKind::Beat) << k;
  }
}

TEST_F(ClickTest, ClicksSoundOnTheGridWithAccentsAndReadouts) {
  const auto ctx = transport(120, 4, 4, 24000 * 4);  // a bar start at frame 0 of the block
  run_block(*device, 256, {}, ctx);
  const ClickVoice& bar = dev->voice(0);
  EXPECT_EQ(bar.frequency, 1600.0f);
  // The accent adds 6 dB, a factor of 1.995262, which brings a bar click at the default level to
  // almost exactly 1.
  EXPECT_NEAR(bar.amplitude, 0.501187f * 1.995262f, 1e-5f);
  EXPECT_EQ(bar.length, 1440u);
  EXPECT_EQ(bar.count, 256u);
  EXPECT_EQ(taps->value(0), 0.0f);
  EXPECT_EQ(taps->value(1), bar.amplitude);

  // Beat 5 falls on frame 100 of this block, so its voice has rendered 256 - 100 = 156 samples by
  // the end.
  run_block(*device, 256, {}, transport(120, 4, 4, 24000 * 5 - 100));
  const ClickVoice& beat = dev->voice(1);
  EXPECT_EQ(beat.frequency, 1000.0f);
  EXPECT_NEAR(beat.amplitude, 0.501187f, 1e-6f);
  EXPECT_EQ(beat.count, 156u);
  EXPECT_EQ(taps->value(0), 1.0f);

  // With the accent off, a bar start gets the frequency and level of a plain beat.
  build({{"accent", 0}});
  run_block(*device, 16, {}, transport(120, 4, 4, 0));
  EXPECT_EQ(dev->voice(0).frequency, 1000.0f);
  EXPECT_NEAR(dev->voice(0).amplitude, 0.501187f, 1e-6f);

  build({{"subdivision", 2}, {"sound", 1}});
  run_block(*device, 16, {}, transport(120, 4, 4, 12000));
  EXPECT_EQ(dev->voice(0).frequency, 1500.0f);
  // Subdivisions sit 8 dB below the beat: 10^(-8/20) = 0.398107.
  EXPECT_NEAR(dev->voice(0).amplitude, 0.501187f * 0.398107f, 1e-6f);
  EXPECT_EQ(taps->value(0), 2.0f);
}

TEST_F(ClickTest, StoppedTransportStartsNothingButRingsOut) {
  auto out = run_block(*device, 512, {}, transport(120, 4, 4, 0, false));
  EXPECT_EQ(out.peak(), 0.0f);
  // The bar click lasts 1440 samples, so 100 frames leave most of it to ring into the stopped
  // block.
  run_block(*device, 100, {}, transport(120, 4, 4, 0));
  auto tail = run_block(*device, 512, {}, transport(120, 4, 4, 24000, false));  // on a tick
  EXPECT_GT(tail.peak(), 0.0f);
  // Voice 1 would have taken the tick at 24000; it stays idle, so the tail is voice 0 alone.
  EXPECT_EQ(dev->voice(1).remaining, 0u);
}

TEST_F(ClickTest, AddsOntoTheBuffers) {
  auto out = run_block(*device, 64, {}, transport(120, 4, 4, 0), 0.5f);
  EXPECT_EQ(out.left[0], 0.5f);  // the first sample of a sine is 0
  EXPECT_NE(out.left[10], 0.5f);
  EXPECT_EQ(out.left, out.right);
}

TEST_F(ClickTest, EverySoundEndsQuietlyAndTwoVoicesAlternate) {
  for (int sound = 0; sound < 4; ++sound) {
    build({{"sound", double(sound)}});
    auto out = run_block(*device, 14000, {}, transport(120, 4, 4, 1));  // next tick 24000: none here
    EXPECT_EQ(out.peak(), 0.0f);
    // The tick lands on frame 10 and the next one, at 48000, lies beyond the block, so the output
    // holds a single click.
    out = run_block(*device, 14000, {}, transport(120, 4, 4, 24000 - 10));
    const ClickVoice& v = dev->voice(0);
    const std::size_t end = 10 + v.length;
    ASSERT_LT(end, out.left.size());
    EXPECT_GT(out.peak(), 0.05f) << sound;
    // The last sounding sample must be under 5% of the click's amplitude, so that the cut to exact
    // zero after it makes no audible step.
    EXPECT_LT(std::abs(out.left[end - 1]), 0.05f * v.amplitude) << sound;
    EXPECT_EQ(out.left[end], 0.0f) << sound;
  }
  // Bell at 120 in 17/16 (eighth of a beat apart): the third click takes the first's voice.
  build({{"sound", 3}});
  // Ticks come every 6000 samples, at 0, 6000 and 12000. Voice 0 restarts at 12000 while voice 1
  // still sounds from 6000, which leaves counts of 3000 and 9000.
  run_block(*device, 15000, {}, transport(120, 17, 16, 0));
  EXPECT_EQ(dev->voice(0).count, 15000u - 12000u);
  EXPECT_EQ(dev->voice(1).count, 15000u - 6000u);
  device->reset();
  EXPECT_EQ(dev->voice(0).remaining, 0u);
  EXPECT_EQ(dev->voice(1).remaining, 0u);
  // The transport is stopped so that no new click can start; any sound here would be a bell that
  // survived the reset.
  auto silent = run_block(*device, 512, {}, transport(120, 17, 16, 15000, false));
  EXPECT_EQ(silent.peak(), 0.0f);
}

}  // namespace
}  // namespace hm
