#include "engine/dsp/modfx/flanger.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/dsp/modfx/modfx_harness.h"

namespace hm {
namespace {

using namespace hm::testing;

class FlangerTest : public SweepDeviceTest<Flanger> {
 protected:
  FlangerTest() : SweepDeviceTest("flanger") {}
  Stereo run_held(Stereo s, double q, float rate = 48000, std::size_t block = 64) {
    return testing::run_held(*device, std::move(s), q, rate, block);
  }
};

TEST_F(FlangerTest, LineLengthAndLatency) {
  struct Case {
    float rate;
    std::size_t length;
    std::uint32_t latency;
  };
  for (const Case c : {Case{48000, 1444, 480}, Case{44100, 1327, 441}, Case{96000, 2884, 960}}) {
    build({}, c.rate);
    EXPECT_EQ(dev->line_length(), c.length) << c.rate;
    EXPECT_EQ(device->latency(), 0u) << c.rate;
    build({{"through_zero", 1.0}}, c.rate);
    EXPECT_EQ(device->latency(), c.latency) << c.rate;
    ParamMap off = defaults();
    off["through_zero"] = 0.4;
    device->apply_params(off);  // at once, while the sound glides
    EXPECT_EQ(device->latency(), 0u) << c.rate;
    EXPECT_FLOAT_EQ(dev->control(Flanger::kThrough).value, 1.0f);
  }
}

TEST_F(FlangerTest, SweepRangeInBothModes) {
  struct Case {
    double through, delay_ms, depth, phase;
    float rate;
    float readout_ms;  // the left delay, less 10 ms through zero
  };
  const Case cases[] = {
      {0, 2.5, 0.8, 0.0, 48000, 2.5f},   {0, 2.5, 0.8, 0.5, 48000, 0.5f},
      {0, 2.5, 0.8, 0.25, 48000, 1.5f},  {0, 2.5, 0.0, 0.5, 48000, 2.5f},
      {0, 2.5, 1.0, 0.5, 48000, 0.02f},  // the 0.02 ms floor ...
      {0, 2.5, 1.0, 0.5, 22050, 0.5f / 22.05f},  // ... under half a sample, half a sample
      {1, 10, 1.0, 0.0, 48000, 0.5f / 48 - 10},  {1, 10, 1.0, 0.25, 48000, 0.0f},
      {1, 10, 1.0, 0.5, 48000, 10.0f},   {1, 2.5, 0.8, 0.75, 48000, 0.0f},
      {1, 2.5, 0.8, 0.5, 48000, 2.0f},
  };
  for (const Case& c : cases) {
    build({{"through_zero", c.through}, {"delay_ms", c.delay_ms}, {"depth", c.depth}, {"sync", 16.0}}, c.rate);
    run_block(*device, 1, {}, held_at(c.phase, c.rate));
    EXPECT_NEAR(taps->value(Flanger::kDelayMs), c.readout_ms, 2e-4f)
        << c.through << " " << c.delay_ms << " " << c.depth << " " << c.phase << " " << c.rate;
  }
  EXPECT_NEAR(taps->value(Flanger::kLfoRate), 20.0f / 60 / 16, 1e-7f);
  device->process({}, {}, {});
  EXPECT_EQ(taps->value(Flanger::kDelayMs), 0.0f);
}

TEST_F(FlangerTest, ImpulseShowsTheCombAndItsFeedback) {
  // The first echo after 2.5 ms; the fed-back sample enters the line one frame after it was
  // read, so each further echo is a sample later.
  build({{"depth", 0.0}, {"delay_ms", 2.5}, {"feedback", -0.5}, {"mix", 0.5}});
  const Stereo out = run_song(*device, impulse_pair(1024), 256);
  for (std::size_t i = 0; i < 1024; ++i) {
    float want = 0.0f;
    if (i == 0) want = 0.5f;
    if (i >= 120 && (i - 120) % 121 == 0) want = 0.5f * std::pow(-0.5f, static_cast<float>((i - 120) / 121));
    ASSERT_NEAR(out.left[i], want, 1e-6f) << i;
    ASSERT_EQ(out.right[i], out.left[i]) << i;
  }
}

TEST_F(FlangerTest, ThroughZeroDelaysTheDryPathByTheLatencyAndCancelsWhereTheDelaysMeet) {
  const ParamMap tz{{"through_zero", 1.0}, {"delay_ms", 10.0}, {"depth", 1.0}, {"sync", 16.0}, {"feedback", 0.5}};
  ParamMap dry_only = tz;
  dry_only["mix"] = 0.0;
  dry_only["feedback"] = 0.0;  // the dry tap reads the comb's line, echoes included
  build(dry_only);
  const Stereo dry = run_held(impulse_pair(1024), 0.1);
  for (std::size_t i = 0; i < 1024; ++i) ASSERT_EQ(dry.left[i], i == device->latency() ? 1.0f : 0.0f) << i;

  const Stereo tone{sine(9600, 330, 48000), sine(9600, 330, 48000)};
  build(tz);
  const Stereo met = run_held(tone, 0.25, 48000, 1);  // both paths 10 ms: silence
  EXPECT_LT(rms(met.left, 960), 1e-5f);
  build(tz);
  const Stereo apart = run_held(tone, 0.0);  // the swept copy near zero delay, the dry 10 ms late
  EXPECT_GT(rms(apart.left, 960), 0.3f);
}

TEST_F(FlangerTest, SubSampleDelaysHearTheCurrentInput) {
  // Through zero at the bottom of the sweep: half a sample, fully wet and inverted. The
  // interpolation reaches into the slot this frame writes; reading that slot's old content
  // would bring the impulse back a line (30 ms) later.
  build({{"through_zero", 1.0}, {"delay_ms", 10.0}, {"depth", 1.0}, {"sync", 16.0}, {"feedback", 0.0}, {"mix", 1.0}});
  const Stereo out = run_held(impulse_pair(4 * 1444), 0.0);
  EXPECT_FLOAT_EQ(out.left[0], -0.5f);
  EXPECT_FLOAT_EQ(out.left[1], -0.5f);
  for (std::size_t i = 2; i < out.left.size(); ++i) ASSERT_EQ(out.left[i], 0.0f) << i;
}

TEST_F(FlangerTest, MixZeroMonoAndUnequalBuffers) {
  const Stereo noisy{noise(4096, 0.5f, 3), noise(4096, 0.5f, 4)};
  build({{"mix", 0.0}, {"feedback", 0.9}, {"rate_hz", 4.0}});
  const Stereo dry = run_song(*device, noisy, 512);
  EXPECT_EQ(dry.left, noisy.left);
  EXPECT_EQ(dry.right, noisy.right);

  build({{"rate_hz", 4.0}, {"spread", 0.0}});
  const Stereo mono = run_song(*device, {noisy.left, noisy.left}, 512);
  EXPECT_EQ(mono.left, mono.right);

  build({{"mix", 1.0}});
  std::vector<float> l(100, 0.5f), r(60, 0.5f);
  device->process(l, r, {});
  for (std::size_t i = 60; i < 100; ++i) EXPECT_EQ(l[i], 0.5f);
  EXPECT_NE(r, std::vector<float>(60, 0.5f));
}

TEST_F(FlangerTest, UnpreparedAndUnusableSettings) {
  Flanger raw;
  EXPECT_EQ(raw.control(Flanger::kMix).coef, 0.002f);
  std::vector<float> l(64, 0.25f), r(64, 0.25f);
  raw.process(l, r, {});
  EXPECT_EQ(l, std::vector<float>(64, 0.25f));
  EXPECT_EQ(raw.meters()->value(Flanger::kLfoRate), 0.0f);

  // A NaN delay sits at the half-sample bound; strong feedback stays bounded.
  build({{"delay_ms", std::nan("")}, {"feedback", 0.95}, {"mix", 1.0}});
  const Stereo out = run_song(*device, {noise(4800, 1.0f, 8), noise(4800, 1.0f, 9)}, 256);
  EXPECT_NEAR(taps->value(Flanger::kDelayMs), 0.5f / 48, 1e-6f);
  EXPECT_TRUE(std::isfinite(out.peak()));
  for (double fb : {-0.95, 0.95}) {
    build({{"feedback", fb}, {"depth", 1.0}, {"rate_hz", 10.0}, {"through_zero", 1.0}, {"spread", 90.0}});
    const Stereo loud = run_song(*device, {noise(48000, 1.0f, 5), noise(48000, 1.0f, 6)}, 1024);
    EXPECT_LT(loud.peak(), 40.0f) << fb;
  }
}

}  // namespace
}  // namespace hm
