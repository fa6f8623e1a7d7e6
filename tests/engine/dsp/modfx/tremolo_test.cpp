#include "engine/dsp/modfx/tremolo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/dsp/modfx/modfx_harness.h"

namespace hm {
namespace {

using namespace hm::testing;

class TremoloTest : public SweepDeviceTest<Tremolo> {
 protected:
  TremoloTest() : SweepDeviceTest("tremolo") {}
  static Stereo ones(std::size_t n) { return {std::vector<float>(n, 1.0f), std::vector<float>(n, 1.0f)}; }
  float left_gain() const { return taps->value(Tremolo::kLeftGain); }
  float right_gain() const { return taps->value(Tremolo::kRightGain); }
};

TEST_F(TremoloTest, ShapeIsRoundedAndLimited) {
  struct Case {
    double value;
    Tremolo::Shape shape;
  };
  for (const Case c : {Case{3.6, Tremolo::kSaw}, Case{2.4, Tremolo::kSquare}, Case{0.5, Tremolo::kTriangle},
                       Case{-1, Tremolo::kSine}, Case{9, Tremolo::kSaw}, Case{std::nan(""), Tremolo::kSine}}) {
    build({{"shape", c.value}});
    EXPECT_EQ(dev->shape(), c.shape) << c.value;
  }
}

TEST_F(TremoloTest, LevelAlongEachShape) {
  struct Case {
    double shape, phase;
    float level;  // with depth 0.8
  };
  for (const Case c : {Case{0, 0.0, 0.2f}, Case{0, 0.5, 1.0f}, Case{0, 0.25, 0.6f}, Case{1, 0.0, 0.2f},
                       Case{1, 0.25, 0.6f}, Case{1, 0.5, 1.0f}, Case{2, 0.25, 1.0f}, Case{2, 0.75, 0.2f},
                       Case{3, 0.0, 1.0f}, Case{3, 0.5, 0.6f}, Case{3, 0.999, 0.2f}}) {
    // The fastest corner (the 0.05 ms floor) settles within a few frames of the held phase.
    build({{"shape", c.shape}, {"depth", 0.8}, {"smooth_ms", 0.0}, {"sync", 16.0}});
    const Stereo out = run_held(*device, ones(256), c.phase, 48000, 1);
    EXPECT_NEAR(left_gain(), c.level, 2e-3f) << c.shape << " " << c.phase;
    EXPECT_EQ(right_gain(), left_gain());
    EXPECT_EQ(out.left.back(), left_gain());
  }
}

TEST_F(TremoloTest, SquareAtFullDepthAlternatesFullAndSilence) {
  // 4 Hz: 6000 frames up, 6000 down. The gain settles on exact zero in the silent half
  // rather than a subnormal, and nothing written out is subnormal.
  build({{"shape", 2.0}, {"depth", 1.0}, {"smooth_ms", 0.0}});
  Stereo s = ones(12000);
  for (std::size_t done = 0; done < 12000; done += 100) {
    device->process(std::span(s.left).subspan(done, 100), std::span(s.right).subspan(done, 100), {});
    if (done + 100 == 6000) {
      EXPECT_EQ(left_gain(), 1.0f);
    }
    if (done + 100 == 12000) {
      EXPECT_EQ(left_gain(), 0.0f);
      EXPECT_EQ(right_gain(), 0.0f);
    }
  }
  EXPECT_NEAR(s.left[5999], 1.0f, 1e-6f);
  EXPECT_LT(s.left[6010], 0.02f);  // the corner takes a few frames at the 0.05 ms floor
  for (float v : s.left) ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL);
  // The slowest corner settles on zero too, over 8 s of a 24 s silent half.
  build({{"shape", 2.0}, {"depth", 1.0}, {"smooth_ms", 20.0}, {"sync", 16.0}});
  run_block(*device, 400000, {}, held_at(0.5));
  EXPECT_EQ(left_gain(), 0.0f);
}

TEST_F(TremoloTest, AutoPanAndMix) {
  build({{"phase", 180.0}, {"depth", 0.6}, {"smooth_ms", 0.0}});
  run_block(*device, 6000);  // 4 Hz: the left sine at its top
  EXPECT_NEAR(left_gain(), 1.0f, 1e-4f);
  EXPECT_NEAR(right_gain(), 0.4f, 1e-4f);
  run_block(*device, 6000);
  EXPECT_NEAR(left_gain(), 0.4f, 1e-4f);
  EXPECT_NEAR(right_gain(), 1.0f, 1e-4f);

  // mix 0 leaves the audio alone while the gains keep moving.
  const Stereo noisy{noise(6000, 0.5f, 1), noise(6000, 0.5f, 2)};
  build({{"mix", 0.0}, {"depth", 1.0}});
  const Stereo out = run_song(*device, noisy, 500);
  EXPECT_EQ(out.left, noisy.left);
  EXPECT_EQ(out.right, noisy.right);
  EXPECT_NEAR(left_gain(), 1.0f, 5e-3f);
}

TEST_F(TremoloTest, SyncedCycleStartsOnEverySixteenth) {
  build({{"sync", 0.25}});
  ProcessContext ctx;
  ctx.playing = true;
  ctx.tempo = 120;
  ctx.position = 6000 * 7;  // a sixteenth lasts 125 ms
  run_block(*device, 1, {}, ctx);
  EXPECT_FLOAT_EQ(taps->value(Tremolo::kLfoRate), 8.0f);
  EXPECT_NEAR(taps->value(Tremolo::kLfoPhase), 1.0 / 6000, 1e-7);
  ctx.position += 3000;
  run_block(*device, 1, {}, ctx);
  EXPECT_NEAR(taps->value(Tremolo::kLfoPhase), 0.5 + 1.0 / 6000, 1e-6);
}

TEST_F(TremoloTest, CornerFollowsTheRateInPrepare) {
  Tremolo t;
  EXPECT_EQ(t.corner_coef(), 0.01f);
  ParamMap p = defaults();
  p["smooth_ms"] = 10.0;
  t.apply_params(p);
  EXPECT_FLOAT_EQ(t.corner_coef(), glide_coef(0.01f, 48000.0f));
  t.prepare(96000.0f, 512);  // a direct caller that applied first
  EXPECT_FLOAT_EQ(t.corner_coef(), glide_coef(0.01f, 96000.0f));
  EXPECT_FLOAT_EQ(t.control(Tremolo::kMix).coef, glide_coef(0.015f, 96000.0f));
  p.erase("smooth_ms");  // missing: 2 ms
  t.apply_params(p);
  EXPECT_FLOAT_EQ(t.corner_coef(), glide_coef(0.002f, 96000.0f));
}

TEST_F(TremoloTest, UnequalBuffersAndEmptyBlocks) {
  build({{"depth", 1.0}});
  std::vector<float> l(100, 0.5f), r(60, 0.5f);
  device->process(l, r, {});
  for (std::size_t i = 60; i < 100; ++i) EXPECT_EQ(l[i], 0.5f);
  EXPECT_NE(r.back(), 0.5f);
  device->process({}, {}, {});
  EXPECT_FLOAT_EQ(taps->value(Tremolo::kLfoRate), 4.0f);
  EXPECT_NEAR(taps->value(Tremolo::kLfoPhase), 60 * 4.0 / 48000, 1e-7);
}

}  // namespace
}  // namespace hm
