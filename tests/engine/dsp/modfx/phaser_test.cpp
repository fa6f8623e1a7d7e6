#include "engine/dsp/modfx/phaser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/dsp/modfx/modfx_harness.h"

namespace hm {
namespace {

using namespace hm::testing;

class PhaserTest : public SweepDeviceTest<Phaser> {
 protected:
  PhaserTest() : SweepDeviceTest("phaser") {}
  // A first map with another stage count than the start's 6 fades to it over 10 ms, which
  // `settled` skips.
  void build(const ParamMap& params, float rate = 48000, bool settled = true) {
    SweepDeviceTest::build(params, rate);
    if (settled) device->reset();
  }
  // A still sweep: the notches sit where the stages put them.
  ParamMap still(double stages, double mix) {
    return {{"stages", stages}, {"depth", 0.0}, {"feedback", 0.0}, {"mix", mix}, {"center_hz", 800.0}};
  }
  // Magnitude minima under -10 dB between 20 Hz and 20 kHz.
  int notches(double stages) {
    build(still(stages, 0.5));
    const Stereo ir = run_song(*device, impulse_pair(8192), 1024);
    const auto mags = magnitudes(ir.left, log_freqs(20, 20000, 600), 48000);
    int count = 0;
    for (std::size_t i = 1; i + 1 < mags.size(); ++i)
      if (mags[i] < mags[i - 1] && mags[i] <= mags[i + 1] && mags[i] < 0.316) ++count;
    return count;
  }
};

TEST_F(PhaserTest, StageCountIsRoundedAndLimited) {
  struct Case {
    double value;
    std::size_t stages;
  };
  for (const Case c : {Case{2.4, 2}, Case{12.6, 12}, Case{0, 2}, Case{-5, 2}, Case{7.5, 8}, Case{40, 12},
                       Case{std::nan(""), 2}, Case{6, 6}}) {
    build({{"stages", c.value}}, 48000, false);
    EXPECT_EQ(dev->stages(), c.stages) << c.value;
    EXPECT_EQ(dev->stage_fade(), c.stages == 6 ? 0.0f : 1.0f) << c.value;
  }
}

TEST_F(PhaserTest, EachPairOfStagesAddsANotch) {
  for (double stages : {2, 4, 6, 8, 12}) EXPECT_EQ(notches(stages), static_cast<int>(stages) / 2) << stages;
  // Mixed fully wet the chain only shifts phase: no notches, a flat magnitude.
  build(still(8, 1.0));
  const Stereo ir = run_song(*device, impulse_pair(8192), 1024);
  for (double m : magnitudes(ir.left, log_freqs(20, 20000, 200), 48000)) EXPECT_NEAR(m, 1.0, 1e-3);
}

TEST_F(PhaserTest, StageChangeCrossfadesOverTenMilliseconds) {
  // Without feedback every stage hears the same input whatever the count, so the changed
  // device's output is exactly a blend of the 6-stage and the 8-stage outputs.
  const Stereo in{noise(9600, 0.5f, 1), noise(9600, 0.5f, 2)};
  const ParamMap base{{"stages", 6.0}, {"feedback", 0.0}, {"mix", 1.0}, {"rate_hz", 3.0}};
  auto render = [&](double first, double second) {
    ParamMap p = base;
    p["stages"] = first;
    build(p);
    Stereo head{std::vector<float>(in.left.begin(), in.left.begin() + 4800),
                std::vector<float>(in.right.begin(), in.right.begin() + 4800)};
    head = run_song(*device, head, 256);
    p["stages"] = second;
    device->apply_params(p);
    Stereo tail{std::vector<float>(in.left.begin() + 4800, in.left.end()),
                std::vector<float>(in.right.begin() + 4800, in.right.end())};
    tail = run_song(*device, tail, 256);
    head.left.insert(head.left.end(), tail.left.begin(), tail.left.end());
    return head.left;
  };
  const auto six = render(6, 6), eight = render(8, 8), changed = render(6, 8);
  EXPECT_EQ(dev->previous_stages(), 6u);
  EXPECT_EQ(dev->stage_fade(), 0.0f);
  for (std::size_t i = 0; i < 4800; ++i) ASSERT_EQ(changed[i], six[i]) << i;
  for (std::size_t k = 0; k < 4800; ++k) {
    const float fade = std::max(1.0f - static_cast<float>(k + 1) / 480.0f, 0.0f);
    const std::size_t i = 4800 + k;
    ASSERT_NEAR(changed[i], fade * six[i] + (1 - fade) * eight[i], 1e-5f) << k;
  }
  EXPECT_EQ(changed.back(), eight.back());
}

TEST_F(PhaserTest, MixAndSpread) {
  const Stereo noisy{noise(4096, 0.5f, 3), noise(4096, 0.5f, 4)};
  build({{"mix", 0.0}, {"feedback", 0.9}});
  const Stereo dry = run_song(*device, noisy, 512);
  EXPECT_EQ(dry.left, noisy.left);
  EXPECT_EQ(dry.right, noisy.right);

  const Stereo same{noisy.left, noisy.left};
  build({{"spread", 0.0}, {"rate_hz", 5.0}});
  const Stereo mono = run_song(*device, same, 512);
  EXPECT_EQ(mono.left, mono.right);
  EXPECT_NE(mono.left, noisy.left);

  // 180 degrees: the right side runs half a cycle from the left, so it sounds like the left
  // side of a phaser half a cycle on (a bar-synced sweep started mid-bar).
  ProcessContext song;
  song.playing = true;
  song.tempo = 120;
  build({{"spread", 180.0}, {"sync", 4.0}});
  const Stereo opposite = run_song(*device, same, 512, song);
  song.position = 48000;  // half of a 2 s bar
  build({{"spread", 0.0}, {"sync", 4.0}});
  const Stereo later = run_song(*device, same, 512, song);
  for (std::size_t i = 0; i < same.left.size(); ++i) ASSERT_NEAR(opposite.right[i], later.left[i], 1e-4f) << i;
}

TEST_F(PhaserTest, Readouts) {
  build({{"depth", 0.0}, {"center_hz", 1234.0}});
  run_block(*device, 100);
  EXPECT_FLOAT_EQ(taps->value(Phaser::kCornerHz), 1234.0f);
  EXPECT_FLOAT_EQ(taps->value(Phaser::kLfoRate), 0.4f);
  EXPECT_NEAR(taps->value(Phaser::kLfoPhase), 100 * 0.4 / 48000, 1e-7);
  // The corner is clamped to 0.45 of the rate.
  build({{"depth", 0.0}, {"center_hz", 4000.0}}, 8000);
  run_block(*device, 10);
  EXPECT_FLOAT_EQ(taps->value(Phaser::kCornerHz), 3600.0f);
  // Synced to bars at 120 BPM: a 2 s cycle that starts at its lowest point on every bar.
  build({{"depth", 1.0}, {"sync", 4.0}});
  ProcessContext bar;
  bar.playing = true;
  bar.position = 96000 * 3;
  run_block(*device, 1, {}, bar);
  EXPECT_NEAR(taps->value(Phaser::kCornerHz), 800.0f / std::sqrt(32.0f), 1e-2f);
  EXPECT_FLOAT_EQ(taps->value(Phaser::kLfoRate), 0.5f);
  bar.position += 48000;  // half a bar on: the highest point
  run_block(*device, 1, {}, bar);
  EXPECT_NEAR(taps->value(Phaser::kCornerHz), 800.0f * std::sqrt(32.0f), 0.1f);
  // An empty block still writes them; the corner reads 0.
  device->process({}, {}, bar);
  EXPECT_EQ(taps->value(Phaser::kCornerHz), 0.0f);
  EXPECT_FLOAT_EQ(taps->value(Phaser::kLfoRate), 0.5f);
}

TEST_F(PhaserTest, UnequalBuffersProcessTheShorterLength) {
  build({{"mix", 1.0}});
  std::vector<float> l(100, 0.5f), r(60, 0.5f);
  device->process(l, r, {});
  build({{"mix", 1.0}});
  std::vector<float> l2(60, 0.5f), r2(60, 0.5f);
  device->process(l2, r2, {});
  EXPECT_TRUE(std::equal(l2.begin(), l2.end(), l.begin()));
  EXPECT_EQ(r, r2);
  for (std::size_t i = 60; i < 100; ++i) EXPECT_EQ(l[i], 0.5f);
}

TEST_F(PhaserTest, StrongFeedbackStaysBoundedAndFlushesInSilence) {
  for (double fb : {-0.9, 0.9}) {
    build({{"feedback", fb}, {"stages", 12.0}, {"depth", 1.0}, {"rate_hz", 10.0}});
    const Stereo out = run_song(*device, {noise(48000, 1.0f, 5), noise(48000, 1.0f, 6)}, 1024);
    EXPECT_LT(out.peak(), 40.0f) << fb;
    const Stereo quiet = run_song(*device, {std::vector<float>(96000), std::vector<float>(96000)}, 1024);
    EXPECT_EQ(quiet.left.back(), 0.0f);
    EXPECT_EQ(quiet.right.back(), 0.0f);
  }
}

}  // namespace
}  // namespace hm
