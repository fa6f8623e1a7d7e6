/*
 * Checks what happens once per control block around the voices: parameter smoothing, output gain
 * and soft clipping, falling asleep, the sidechain slice handed to the effects, and the mono bass
 * filter. Probe voices put out a constant level, so a change in the output comes from the stages
 * after them. Several tests first run a block with a note because smoothing needs the engine
 * awake.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/dsp/orvo/mod/mod_targets.h"
#include "engine/dsp/tap/tap.h"
#include "tests/engine/dsp/orvo/synth/probe_voice.h"

namespace hm {
namespace {

std::size_t row(std::string_view name) { return orvo_param_index(name).value(); }
// Parameter maps hold doubles, so the destination index is converted before it can be used as a
// mod slot's value.
double dst(std::string_view name) { return static_cast<double>(orvo_destination_of_row(row(name)).value()); }

// The probe level is static, so it is cleared on both sides of each test and cannot reach tests
// outside this fixture either.
class OrvoControlBlock : public testing::Test {
 protected:
  void SetUp() override { ProbeVoice::dc = 0.0f; }
  void TearDown() override { ProbeVoice::dc = 0.0f; }
};

TEST_F(OrvoControlBlock, SoftClipEasesIntoFullScale) {
  struct Case {
    float in, out;
  };
  // Values up to 0.5 pass unchanged, 0.9 is eased to 0.8785, and from 1.584 on the output is full
  // scale. Negative input mirrors positive.
  for (const Case& c : {Case{0.9f, 0.8785f}, Case{-0.9f, -0.8785f}, Case{0.5f, 0.5f}, Case{1.584f, 1.0f},
                        Case{7.0f, 1.0f}, Case{-2.0f, -1.0f}})
    EXPECT_NEAR(orvo_soft_clip(c.in), c.out, 5e-5f) << c.in;
  EXPECT_EQ(orvo_soft_clip(1.584f), 1.0f);

  for (double clip : {1.0, 0.0}) {
    auto s = make_probe_synth({{"level_db", 0}, {"soft_clip", clip}});
    // At 0 dB the gain is 1, so the output is the probe level itself, clipped or not.
    ProbeVoice::dc = 0.9f;
    const std::vector<float> l = run_block(*s, {on(0, 60)}, 64);
    for (float x : l) ASSERT_NEAR(x, clip > 0 ? 0.8785f : 0.9f, 5e-5f);
  }
}

TEST_F(OrvoControlBlock, SleepsAfterTheTailsHaveHadTheirTime) {
  struct Case {
    ParamMap params;
    double seconds;  // 0: never
  };
  // The wait depends on which effects are on: a quarter of a second with the defaults and six
  // seconds with the reverb. A frozen shimmer keeps its tail for good, so the device must not
  // sleep at all.
  const Case cases[] = {
      {{}, 0.25},
      {{{"fx_reverb_on", 1}}, 6.0},
      {{{"fx_shimmer_on", 1}, {"fx_shimmer_freeze", 1}}, 0.0},
  };
  for (const Case& c : cases) {
    auto s = make_probe_synth(c.params);
    run_block(*s, {on(0, 60), off(16, 60)}, 16 * 5);  // the probe frees itself after its release blocks
    ASSERT_EQ(s->voice(0).state, OrvoVoiceState::free);
    std::size_t slept_after = 0;
    // The synth is polled every 480 frames for at most 8 seconds, so the time found can be off by
    // one step. A quarter of a second is 12000 frames, or 25 steps.
    for (std::size_t frames = 0; frames < 48000 * 8 && !s->idle(); frames += 480) {
      run_block(*s, {}, 480);
      slept_after = frames + 480;
    }
    if (c.seconds == 0.0) {
      EXPECT_FALSE(s->idle());
    } else {
      EXPECT_TRUE(s->idle());
      EXPECT_NEAR(static_cast<double>(slept_after), c.seconds * 48000, 480.0) << c.seconds;
      EXPECT_EQ(s->meters()->value(kOrvoReadoutIdle), 1.0f);
    }
  }
}

TEST_F(OrvoControlBlock, NothingAdvancesWhileAsleep) {
  // Retrigger is off, so the LFO runs in the synth's shared state and its phase can be watched
  // without a voice.
  auto s = make_probe_synth({{"mod1_src", 5}, {"mod1_dst", dst("filter1_cutoff")}, {"mod1_amt", 0.5},
                             {"lfo1_retrig", 0}, {"lfo1_rate", 0.3}});
  run_block(*s, {on(0, 60), off(10, 60)}, 2000);
  for (int i = 0; i < 40 && !s->idle(); ++i) run_block(*s, {}, 480);
  ASSERT_TRUE(s->idle());
  const float phase = s->shared_lfo(0).phase;
  // The phase must have moved while the synth was awake, or standing still afterwards would prove
  // nothing.
  EXPECT_GT(phase, 0.0f);
  for (int i = 0; i < 100; ++i) run_block(*s, {}, 480);
  EXPECT_EQ(s->shared_lfo(0).phase, phase);
}

TEST_F(OrvoControlBlock, TargetsCloseEnoughSnapAndSmoothingStops) {
  auto s = make_probe_synth();
  run_block(*s, {on(0, 60)}, 16);
  const std::size_t cutoff = row("filter1_cutoff");
  const float v = s->context().values[cutoff];
  s->set_param(cutoff, v * 0.99999);  // a step far below 1e-5 of the knob
  EXPECT_TRUE(s->smoothing());
  run_block(*s, {}, 16);
  EXPECT_FALSE(s->smoothing());
  // Exact equality is intended: the smoothed value is set to the target, not merely brought close,
  // and that is what lets smoothing stop.
  EXPECT_EQ(s->context().smoothed[cutoff], s->context().values[cutoff]);
  EXPECT_EQ(s->context().positions[cutoff], s->target_positions()[cutoff]);

  s->set_param(cutoff, 200.0);  // a real move glides
  run_block(*s, {}, 16);
  EXPECT_TRUE(s->smoothing());
  EXPECT_GT(s->context().smoothed[cutoff], 200.0f);
}

TEST_F(OrvoControlBlock, MacroOnTheLevelRampsWithoutASingleStep) {
  // The level starts at -24 dB to leave room for the macro to raise it, and soft clipping is off
  // so that it cannot hide a jump.
  auto s = make_probe_synth({{"level_db", -24},
                             {"mod1_src", 15},
                             {"mod1_dst", dst("level_db")},
                             {"mod1_amt", 0.3},
                             {"soft_clip", 0}});
  ProbeVoice::dc = 0.5f;
  run_block(*s, {on(0, 60)}, 480);
  s->set_param(row("macro1"), 1.0);
  const std::vector<float> l = run_block(*s, {}, 4800);
  float largest_step = 0.0f;
  for (std::size_t i = 1; i < l.size(); ++i) largest_step = std::max(largest_step, std::fabs(l[i] - l[i - 1]));
  // Makes sure the gain really rose, since an unchanged level would pass the step check as well.
  EXPECT_GT(l.back(), 2.0f * l.front());
  // The gain moves at most what 8 ms of smoothing allows within one sample, never jumps.
  EXPECT_LT(largest_step, 0.002f);
  EXPECT_NEAR(s->context().macros[0], 1.0f, 1e-4f);
}

TEST_F(OrvoControlBlock, TheRackHearsEachControlBlocksOwnSliceOfTheSidechain) {
  auto s = make_probe_synth({{"fx_pump_on", 1}, {"fx_pump_trigger", 1}, {"fx_pump_depth", 1}, {"fx_pump_smooth", 0}});
  ProbeVoice::dc = 0.5f;
  std::vector<float> key_l(1024, 0.0f), key_r(1024, 0.0f);
  ProcessContext ctx;
  // The context refers to these buffers, so filling key_l later changes what the second run hears.
  ctx.sidechain = Sidechain{key_l, key_r};
  run_block(*s, {on(0, 60)}, 1024, nullptr, ctx);  // the pump fades in on a silent key
  // The key plays from sample 512 on; an event at 100 cuts the block into two stretches.
  std::fill(key_l.begin() + 512, key_l.end(), 1.0f);
  const std::vector<float> l = run_block(*s, {cc(100, 1, 0)}, 1024, nullptr, ctx);
  const float open = l[0];
  ASSERT_GT(open, 0.1f);
  // The key is silent up to sample 512, so the gain must not move at all before it. If the stretch
  // after the cut at 100 read the key from the wrong offset, the ducking would start at the wrong
  // sample.
  for (std::size_t i = 0; i < 512; ++i) ASSERT_EQ(l[i], open) << i;
  EXPECT_LT(l[1023], 0.1f * open);
}

TEST(OrvoMonoBass, BelowTheCornerBothChannelsCarryTheTone) {
  // The tone is on the left only. Below the 120 Hz corner both channels get the mean, (1 + 0) / 2
  // = 0.5, while at 5000 Hz the tone stays on the left.
  for (float hz : {50.0f, 5000.0f}) {
    MonoBass m;
    std::vector<float> l(48000), r(48000, 0.0f);
    for (std::size_t i = 0; i < l.size(); ++i)
      l[i] = std::sin(2.0f * std::numbers::pi_v<float> * hz * static_cast<float>(i) / 48000.0f);
    m.process(120.0f, 48000.0f, l, r);
    float peak_l = 0, peak_r = 0;
    // The first half second is skipped so that the filters' settling does not count towards the
    // peaks.
    for (std::size_t i = 24000; i < l.size(); ++i) {
      peak_l = std::max(peak_l, std::fabs(l[i]));
      peak_r = std::max(peak_r, std::fabs(r[i]));
    }
    if (hz < 100.0f) {
      EXPECT_NEAR(peak_l, 0.5f, 0.06f);
      EXPECT_NEAR(peak_r, 0.5f, 0.06f);
    } else {
      EXPECT_NEAR(peak_l, 1.0f, 0.02f);
      EXPECT_LT(peak_r, 0.05f);  // only the high-pass phase shift leaks across
    }
  }
  MonoBass off;
  std::vector<float> l{1.0f, 0.5f}, r{0.0f, 0.0f};
  // With the corner at 1 the stage is off and the samples must come through bit for bit.
  off.process(1.0f, 48000.0f, l, r);
  EXPECT_EQ(l, (std::vector<float>{1.0f, 0.5f}));
}

}  // namespace
}  // namespace hm
