#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/dsp/more/signals.h"
#include "engine/registry/registry.h"
#include "retro_fixture.h"
#include "tests/support/alloc_count.h"

namespace hm {
namespace {

using namespace hm::testing;

TEST_F(RetroTest, LinesRoomAndLatencyFollowTheRate) {
  struct Case {
    float rate;
    std::uint32_t latency;
    std::size_t line;
    std::array<std::size_t, 4> room;
  };
  for (const Case& c : {Case{44100, 265, 1024, {604, 851, 1053, 1283}}, Case{48000, 288, 1024, {657, 926, 1147, 1396}},
                        Case{96000, 576, 2048, {1315, 1852, 2294, 2793}}}) {
    build(quiet_retro(), c.rate);
    EXPECT_EQ(retro->latency(), c.latency) << c.rate;
    EXPECT_EQ(retro->line_length(), c.line) << c.rate;
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(retro->room_length(i), c.room[i]) << c.rate << " line " << i;
  }
  // A second prepare at a new rate re-sizes everything and reports the new latency.
  retro->prepare(44100, 1024);
  EXPECT_EQ(retro->latency(), 265u);
}

TEST_F(RetroTest, UnpreparedDeviceReportsNoLatencyAndLeavesAudioAlone) {
  Retro fresh;
  EXPECT_EQ(fresh.latency(), 0u);
  fresh.apply_params(quiet_retro({{"output_db", 6}}));
  Stereo s{noise(300, 0.5f), noise(300, 0.5f, 3)};
  const Stereo before = s;
  fresh.process(s.left, s.right, {});
  EXPECT_EQ(s.left, before.left);
  EXPECT_EQ(s.right, before.right);
}

// With every module at 0 the device is the input delayed by exactly its latency, whatever the
// mix (both paths are aligned), the block size or the rate.
TEST_F(RetroTest, EveryModuleAtZeroIsAnExactDelayOfTheLatency) {
  for (float rate : {44100.0f, 48000.0f})
    for (double mix : {1.0, 0.5, 0.0})
      for (std::size_t block : {1u, 37u, 1024u}) {
        build(quiet_retro({{"mix", mix}}), rate);
        const Stereo in{noise(4000, 0.9f), noise(4000, 0.9f, 11)};
        const Stereo out = run(in, true, block);
        const std::size_t lag = retro->latency();
        for (std::size_t i = 0; i < in.left.size(); ++i) {
          const float want_l = i < lag ? 0.0f : in.left[i - lag], want_r = i < lag ? 0.0f : in.right[i - lag];
          ASSERT_EQ(out.left[i], want_l) << rate << " mix " << mix << " block " << block << " frame " << i;
          ASSERT_EQ(out.right[i], want_r) << rate << " mix " << mix << " block " << block << " frame " << i;
        }
        EXPECT_EQ(taps->value(Retro::kPitchCents), 0.0f);
      }
  // magnitude 0 silences the modules at their defaults just the same.
  build(quiet_retro({{"noise", 1}, {"wobble", 1}, {"distort", 1}, {"digital", 1}, {"space", 1}, {"magnetic", 1},
                     {"magnitude", 0}}));
  const Stereo in{noise(1000, 0.9f), noise(1000, 0.9f, 5)};
  const Stereo out = run(in);
  for (std::size_t i = 288; i < in.left.size(); ++i) ASSERT_EQ(out.left[i], in.left[i - 288]) << i;
}

TEST_F(RetroTest, ParametersAreLimitedAndScaledByTheMaster) {
  build(quiet_retro({{"wobble_rate_hz", 20}, {"rate_hz", 50}, {"bits", 1}, {"noise_type", 2.6}}));
  EXPECT_EQ(retro->wobble_rate(), 8.0f);
  EXPECT_EQ(retro->control(Retro::kRate).target, 100.0f);
  EXPECT_EQ(retro->control(Retro::kBits).target, 2.0f);
  EXPECT_EQ(retro->noise_type(), 3);

  // A map without the names takes the device's own fallbacks, magnitude 1 among them.
  build({});
  const float want[] = {0.15f, 0.2f, 0.15f, 0.0f, 0.1f, 0.2f};
  for (int m = Retro::kNoise; m <= Retro::kMagnetic; ++m)
    EXPECT_EQ(retro->control(static_cast<Retro::Control>(m)).target, want[m]) << m;
  EXPECT_EQ(retro->control(Retro::kRate).target, 12000.0f);
  EXPECT_EQ(retro->control(Retro::kTone).target, -0.15f);
  EXPECT_EQ(retro->wobble_rate(), 0.6f);

  // magnitude halves the six modules and nothing else.
  ParamMap p = default_param_map(device_info("retro")->params);
  p["magnitude"] = 0.5;
  p["mix"] = 0.8;
  retro->apply_params(p);
  for (int m = Retro::kNoise; m <= Retro::kMagnetic; ++m)
    EXPECT_FLOAT_EQ(retro->control(static_cast<Retro::Control>(m)).target, want[m] * 0.5f) << m;
  EXPECT_FLOAT_EQ(retro->control(Retro::kMix).target, 0.8f);
  EXPECT_EQ(retro->control(Retro::kOutput).target, 1.0f);
  EXPECT_EQ(retro->control(Retro::kTone).target, -0.15f);

  // A NaN from a caller outside the shell counts as missing instead of sticking in a smoother;
  // the digital rate's NaN is its floor of 100 Hz.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  build(quiet_retro({{"wobble", nan}, {"mix", nan}, {"output_db", nan}, {"rate_hz", nan}, {"magnitude", nan}}));
  EXPECT_EQ(retro->control(Retro::kWobble).target, 0.2f);
  EXPECT_EQ(retro->control(Retro::kMix).target, 1.0f);
  EXPECT_EQ(retro->control(Retro::kOutput).target, 1.0f);
  EXPECT_EQ(retro->control(Retro::kRate).target, 100.0f);
  const Stereo out = run({noise(2000, 0.5f), noise(2000, 0.5f, 2)});
  for (float v : out.left) ASSERT_TRUE(std::isfinite(v));
}

TEST_F(RetroTest, ControlsGlideAfterTheFirstMap) {
  build(quiet_retro());
  retro->apply_params(quiet_retro({{"mix", 0}, {"wobble", 1}}));
  EXPECT_EQ(retro->control(Retro::kMix).value, 1.0f);  // the first map was taken at once
  silence(1200);  // 25 ms
  EXPECT_NEAR(retro->control(Retro::kMix).value, std::exp(-1.0f), 0.01f);
  EXPECT_NEAR(retro->control(Retro::kWobble).value, 1.0f - std::exp(-1.0f), 0.01f);
}

TEST_F(RetroTest, ToneRunsNeitherFilterNearTheMiddle) {
  struct Case {
    double tone;
    bool low, high;
  };
  for (const Case& c : {Case{0.0, false, false}, Case{0.009, false, false}, Case{-0.009, false, false},
                        Case{-0.015, true, false}, Case{0.5, false, true}, Case{-1, true, false}}) {
    build(quiet_retro({{"tone", c.tone}}));
    silence(32);
    EXPECT_EQ(retro->tone_low_pass_on(), c.low) << c.tone;
    EXPECT_EQ(retro->tone_high_pass_on(), c.high) << c.tone;
  }
  // tone -1: a 1600 Hz low-pass (-3 dB there, and well down an octave above).
  build(quiet_retro({{"tone", -1}}));
  const auto at = [&](float freq) {
    const auto s = sine(9600, freq, 48000, 0.5f);
    return rms(run({s, s}).left, 4800) / rms(s);
  };
  EXPECT_NEAR(at(1600), std::sqrt(0.5f), 0.03f);
  EXPECT_LT(at(3200), 0.3f);
  EXPECT_NEAR(at(200), 1.0f, 0.01f);
}

TEST_F(RetroTest, ReadoutsAndMeterTaps) {
  build(quiet_retro({{"wobble", 1}}));
  Stereo out = run({sine(4800, 440, 48000, 0.5f), sine(4800, 440, 48000, -0.25f)});
  EXPECT_NE(taps->value(Retro::kPitchCents), 0.0f);
  EXPECT_EQ(taps->value(Retro::kDropoutGain), 1.0f);
  EXPECT_NEAR(taps->value(Retro::kInputPeak), 0.5f, 1e-3f);
  EXPECT_NEAR(taps->value(Retro::kOutputPeak), out.peak(), 1e-6f);
  ASSERT_EQ(taps->taps.size(), 4u);
  EXPECT_EQ(taps->taps[0].count(), 12u);  // one plain point per 400 frames
  EXPECT_EQ(taps->taps[3].count(), 4800u);
  EXPECT_EQ(taps->taps[3].latest(1)[0], (out.left.back() + out.right.back()) / 2.0f);
  // The pitch tap holds signed values, not a running maximum.
  const auto pitch = taps->taps[0].latest(12);
  EXPECT_EQ(pitch.back(), taps->value(Retro::kPitchCents));

  // An empty call writes the pitch and dropout readouts from the state and clears the peaks.
  const float cents = taps->value(Retro::kPitchCents);
  retro->process({}, {}, {});
  EXPECT_EQ(taps->value(Retro::kPitchCents), cents);
  EXPECT_EQ(taps->value(Retro::kDropoutGain), 1.0f);
  for (auto r : {Retro::kNoisePeak, Retro::kInputPeak, Retro::kOutputPeak}) EXPECT_EQ(taps->value(r), 0.0f);
}

TEST_F(RetroTest, ResetEndsADropoutAndClearsTheLines) {
  build(quiet_retro({{"magnetic", 1}}));
  ProcessContext ctx;
  std::vector<float> l(480), r(480);
  for (int b = 0; b < 2000 && retro->dropout_gain() > 0.9f; ++b) retro->process(l, r, ctx);
  ASSERT_LT(retro->dropout_gain(), 0.9f) << "no dropout in 20 s";
  retro->reset();
  EXPECT_EQ(retro->dropout_gain(), 1.0f);
  // Nothing of the earlier signal comes out after a reset.
  build(quiet_retro({{"space", 1}}));
  run({noise(2000, 0.5f), noise(2000, 0.5f, 4)});
  retro->reset();
  const Stereo after = silence(4000);
  EXPECT_LT(after.peak(), 1e-15f);  // only the room's anti-denormal offset is left
}

// One finite sample of 1e20 in a tone: its square is past the float range, which once left the
// tape curve and the filters after it at NaN for good. Now the tone plays on as it would without.
TEST_F(RetroTest, ASpikeOf1e20PassesAndTheToneComesBack) {
  for (const ParamMap& params : {default_param_map(device_info("retro")->params), quiet_retro({{"magnetic", 1.0}})}) {
    const auto play = [&](bool spike) {
      build(params);
      Stereo in{sine(4 * 48000, 220.0f, 48000.0f, 0.5f), sine(4 * 48000, 220.0f, 48000.0f, 0.5f)};
      if (spike) in.left[4800] = in.right[4800] = 1e20f;
      return run(in);
    };
    const Stereo reference = play(false), spiked = play(true);
    std::size_t non_finite = 0;
    for (std::size_t i = 0; i < spiked.left.size(); ++i)
      non_finite += !std::isfinite(spiked.left[i]) + !std::isfinite(spiked.right[i]);
    EXPECT_EQ(non_finite, 0u);
    const auto last_second_db = [](const Stereo& s) {
      double sum = 0.0;
      for (std::size_t i = s.left.size() - 48000; i < s.left.size(); ++i) sum += double(s.left[i]) * s.left[i];
      return 10.0 * std::log10(sum / 48000.0);
    };
    EXPECT_NEAR(last_second_db(spiked), last_second_db(reference), 0.5);
  }
}

TEST(RetroDevice, TheRegistryBuildsItAndItsAudioThreadWorkDoesNotAllocate) {
  DeviceBox d = create_device("retro");
  ASSERT_NE(dynamic_cast<Retro*>(d.get()), nullptr);
  d->prepare(48000.0f, 1024);
  const ParamMap defaults = default_param_map(device_info("retro")->params);
  ParamMap all_on = defaults;
  for (const char* m : {"noise", "wobble", "distort", "digital", "space", "magnetic"}) all_on[m] = 1;
  all_on["tone"] = 0.7;
  d->apply_params(defaults);
  std::vector<float> l(1024, 0.25f), r(1024, -0.25f);
  ProcessContext ctx;
  ctx.playing = true;
  test::start_counting_allocations();
  d->process(l, r, ctx);
  for (double type : {0.0, 1.0, 2.0, 3.0}) {
    all_on["noise_type"] = type;
    d->apply_params(all_on);
    d->process(l, r, ctx);
  }
  d->reset();
  d->process({}, {}, ctx);
  EXPECT_EQ(test::stop_counting_allocations(), 0);
}

}  // namespace
}  // namespace hm
