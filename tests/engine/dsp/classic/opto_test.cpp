#include "engine/dsp/classic/opto.h"

#include <cmath>

#include "engine/dsp/builtin/dynamics_fixture.h"

namespace hm::testing {
namespace {

OptoCompressor& opto(Rig& rig) { return dynamic_cast<OptoCompressor&>(*rig.device); }

TEST(OptoCompressor, LimitSwitchesAboveOneHalfAndGlidesTheCurve) {
  Rig rig("opto", 48000.0f, params_of("opto", {{"limit", 0.6}, {"peak_reduction", 1}}));
  EXPECT_EQ(opto(rig).control(OptoCompressor::kLimit).value, 1.0f);  // primed at once
  EXPECT_EQ(opto(rig).control(OptoCompressor::kThreshold).value, -46.0f);
  rig.device->apply_params(params_of("opto", {{"limit", 0.5}}));
  EXPECT_EQ(opto(rig).control(OptoCompressor::kLimit).target, 0.0f);
  EXPECT_EQ(opto(rig).control(OptoCompressor::kLimit).value, 1.0f);
  rig.run(constant(1200, 0.0f));  // one 25 ms time constant
  EXPECT_NEAR(opto(rig).control(OptoCompressor::kLimit).value, std::exp(-1.0f), 0.01f);
}

TEST(OptoCompressor, PeakReductionZeroLeavesFullScaleAlone) {
  Rig rig("opto", 48000.0f, params_of("opto", {{"peak_reduction", 0}}));
  rig.run(square(24000, 1.0f));
  EXPECT_EQ(rig.value(0), 0.0f);  // +6 dBFS threshold: full scale sits at the knee's lower edge
}

TEST(OptoCompressor, MemoryLengthensTheSlowReleaseAfterLongHardWork) {
  Rig idle("opto", 48000.0f, params_of("opto", {{"peak_reduction", 1}}));
  idle.run(constant(48000, 0.0f));
  EXPECT_EQ(idle.value(2), 1.0f);  // after silence the tail releases over 1 s

  // A short hit leaves the memory small.
  Rig hit("opto", 48000.0f, params_of("opto", {{"peak_reduction", 1}}));
  hit.run(square(2400, 1.0f));
  EXPECT_LT(hit.value(1), 0.05f);
  EXPECT_LT(hit.value(2), 1.2f);

  // Seconds of heavy reduction raise it towards 1, and the tail's release towards 5 s.
  Rig burst("opto", 48000.0f, params_of("opto", {{"peak_reduction", 1}}));
  burst.run(square(8 * 48000, 1.0f));
  EXPECT_GT(burst.value(0), 12.0f);
  EXPECT_GT(burst.value(1), 0.9f);
  EXPECT_GT(burst.value(2), 4.6f);

  // Right after the burst the fast stage lets go and half the slow envelope holds the reduction.
  burst.run(constant(9600, 0.0f));
  EXPECT_NEAR(burst.value(0), burst.value(3), 1e-4f);
  EXPECT_GT(burst.value(0), 5.0f);
}

TEST(OptoCompressor, SlowReleaseCoefficientIsTakenOncePerBlock) {
  // The slow release time comes from the memory at the block's start and holds for the whole
  // block, even though the memory keeps decaying inside it.
  Rig rig("opto", 48000.0f, params_of("opto", {{"peak_reduction", 1}}));
  rig.run(square(4 * 48000, 1.0f));
  rig.run(constant(9600, 0.0f));  // the cell and the fast stage have let go; gr is 0 from here
  OptoCompressor& d = opto(rig);
  const float memory = d.memory();
  const float c = OptoCompressor::slow_release_coef(memory, 48000.0f);
  float expect = d.slow_db();
  for (int i = 0; i < 1024; ++i) expect *= c;
  rig.run(constant(1024, 0.0f), nullptr, nullptr, nullptr, 1024);
  EXPECT_EQ(d.slow_db(), expect);
  EXPECT_LT(d.memory(), memory);  // it moved during the block, the coefficient did not
  EXPECT_EQ(rig.value(2), OptoCompressor::slow_release_s(d.memory()));
}

TEST(OptoCompressor, MixZeroPassesTheInputAndWarmthZeroIsNearlyLinear) {
  Rig dry("opto", 48000.0f, params_of("opto", {{"mix", 0}, {"peak_reduction", 1}, {"gain_db", 20}}));
  const Signal in = sine(4800, 0.9f, 440, 48000);
  EXPECT_EQ(dry.run(in).first, in);

  Rig clean("opto", 48000.0f, params_of("opto", {{"warmth", 0}, {"peak_reduction", 0}}));
  const Signal small = sine(48000, 0.01f, 1000, 48000);
  EXPECT_NEAR(peak_of(clean.run(small).first, 40000), 0.01f, 0.0002f);
}

TEST(OptoCompressor, SilenceSettlesEveryStageToZero) {
  Rig rig("opto", 48000.0f, params_of("opto", {{"peak_reduction", 1}}));
  rig.run(square(4800, 1.0f));
  const float memory = rig.value(1);
  rig.run(constant(20 * 48000, 0.0f), nullptr, nullptr, nullptr, 1024);
  EXPECT_EQ(rig.value(0), 0.0f);
  EXPECT_EQ(rig.value(3), 0.0f);
  // The memory drains over about 8 s (in 32-bit steps of under 3e-6 the rounding bends it a little).
  EXPECT_LT(rig.value(1), memory * 0.2f);
}

}  // namespace
}  // namespace hm::testing
