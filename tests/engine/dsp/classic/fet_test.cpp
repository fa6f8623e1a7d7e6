#include "engine/dsp/classic/fet.h"

#include <cmath>

#include "engine/dsp/builtin/dynamics_fixture.h"
#include "engine/catalog/catalog.h"

namespace hm::testing {
namespace {

FetCompressor& fet(Rig& rig) { return dynamic_cast<FetCompressor&>(*rig.device); }

TEST(FetCompressor, RatioSnapsInTheDeviceAsInTheShell) {
  struct Case {
    double value, ratio, knee;
  } cases[] = {{5.5, 4, 6},  {5.65, 4, 6},   {5.66, 8, 4},  {6, 8, 4},    {9.79, 8, 4},  {9.8, 12, 3},
               {10, 12, 3},  {15.49, 12, 3}, {15.5, 20, 2}, {16, 20, 2},  {0, 4, 6},     {1000, 20, 2}};
  for (const Case& c : cases) {
    Rig rig("fet", 48000.0f, params_of("fet", {{"ratio", c.value}}));
    EXPECT_EQ(snap_stepped_param("fet", "ratio", c.value), c.ratio) << c.value;
    EXPECT_FLOAT_EQ(fet(rig).control(FetCompressor::kSlope).value, 1.0f - 1.0f / static_cast<float>(c.ratio)) << c.value;
    EXPECT_EQ(fet(rig).control(FetCompressor::kKnee).value, c.knee) << c.value;
  }
}

TEST(FetCompressor, FirstApplyJumpsLaterOnesGlideOverTwentyMilliseconds) {
  Rig rig("fet", 48000.0f, params_of("fet", {{"ratio", 20}, {"all", 1}}));
  EXPECT_FLOAT_EQ(fet(rig).control(FetCompressor::kSlope).value, 0.95f);
  EXPECT_EQ(fet(rig).control(FetCompressor::kAll).value, 1.0f);
  rig.device->apply_params(params_of("fet", {{"ratio", 4}, {"all", 0}}));
  EXPECT_FLOAT_EQ(fet(rig).control(FetCompressor::kSlope).value, 0.95f);  // not yet moved
  rig.run(constant(960, 0.0f));                                              // one time constant
  EXPECT_NEAR(fet(rig).control(FetCompressor::kAll).value, std::exp(-1.0f), 0.01f);
  rig.run(constant(48000, 0.0f));
  // In 32-bit floats the glide's last steps round away once they fall under half a step of the
  // value, so it settles within a few 1e-5 rather than on the target itself.
  EXPECT_NEAR(fet(rig).control(FetCompressor::kSlope).value, 0.75f, 0.0001f);
  EXPECT_EQ(fet(rig).control(FetCompressor::kAll).value, 0.0f);
  // A new prepare re-arms the jump.
  rig.device->prepare(48000.0f, 1024);
  rig.device->apply_params(params_of("fet", {{"ratio", 12}}));
  EXPECT_FLOAT_EQ(fet(rig).control(FetCompressor::kSlope).value, 1.0f - 1.0f / 12.0f);
}

// Settled reduction of a constant-magnitude input at `level_db` dBFS.
float settled_reduction(double level_db, ParamMap params) {
  Rig rig("fet", 48000.0f, std::move(params));
  rig.run(square(48000, static_cast<float>(std::pow(10.0, level_db / 20.0))));
  return rig.value(0);
}

TEST(FetCompressor, FixedThresholdSitsTenDecibelsBelowFullScaleOfTheDrivenSignal) {
  // input_db 6: peaks at -16 dBFS reach the threshold, inside the 6 dB knee of ratio 4.
  EXPECT_NEAR(settled_reduction(-16, params_of("fet")), 0.75 * 9 / 12, 1e-3);
  EXPECT_EQ(settled_reduction(-30, params_of("fet")), 0.0f);
  EXPECT_NEAR(settled_reduction(-6, params_of("fet")), 0.75 * 10, 1e-3);
  EXPECT_NEAR(settled_reduction(-6, params_of("fet", {{"ratio", 20}})), 0.95 * 10, 1e-3);
}

TEST(FetCompressor, AllModeOvercompressesLoudHits) {
  // Above both knees the reduction grows by 1.12 dB per dB of input: louder comes out quieter.
  const ParamMap all = params_of("fet", {{"all", 1}, {"input_db", 0}});
  const float at_0 = settled_reduction(0, all), at_10 = settled_reduction(10, all);
  EXPECT_NEAR(at_10 - at_0, 11.2, 0.01);
}

TEST(FetCompressor, ProgramDependentTimesInAllMode) {
  Rig rig("fet", 48000.0f, params_of("fet", {{"attack_us", 200}, {"release_ms", 250}}));
  const FetCompressor& d = fet(rig);
  EXPECT_FLOAT_EQ(d.all_attack_coef(), std::exp(-1.0f / (48000.0f * 0.00065f)));  // 2.5 x 0.2 + 0.15 ms
  EXPECT_FLOAT_EQ(d.all_release_coef(), std::exp(-1.0f / (48000.0f * 0.1375f)));  // 0.55 x 250 ms
  // After the same burst, all mode lets go in about 0.55 of the time.
  auto release_time = [](double all) {
    Rig r("fet", 48000.0f, params_of("fet", {{"all", all}, {"input_db", 0}}));
    r.run(square(24000, 1.0f));
    const float start = r.value(0);
    std::size_t n = 0;
    while (r.value(0) > start * std::exp(-1.0f) && n < 96000) r.run(constant(16, 0.0f)), n += 16;
    return static_cast<double>(n);
  };
  const double plain = release_time(0), smash = release_time(1);
  EXPECT_NEAR(plain, 0.25 * 48000, 0.05 * 0.25 * 48000);
  EXPECT_NEAR(smash / plain, 0.55, 0.05);
}

TEST(FetCompressor, MixZeroPassesTheInputWhateverTheOtherControls) {
  Rig rig("fet", 48000.0f, params_of("fet", {{"mix", 0}, {"input_db", 36}, {"output_db", -20}, {"all", 1}}));
  const Signal in = sine(4800, 0.9f, 440, 48000);
  EXPECT_EQ(rig.run(in).first, in);
}

TEST(FetCompressor, SmallSignalsPassAtUnityAndTheOffsetDecays) {
  Rig rig("fet", 48000.0f, params_of("fet", {{"input_db", 0}}));
  const Signal in = sine(48000, 0.01f, 1000, 48000);
  const Signal out = rig.run(in).first;
  EXPECT_NEAR(peak_of(out, 40000), 0.01f, 0.0002f);  // colour stage is unity for small signals
  // A constant input decays with the 5 Hz high-pass.
  Rig dc("fet", 48000.0f, params_of("fet", {{"input_db", 0}}));
  const Signal held = dc.run(constant(48000, 0.01f)).first;
  EXPECT_LT(std::fabs(held.back()), 0.0001f);
}

TEST(FetCompressor, EmptyBlockClearsTheColourReadoutOnly) {
  Rig rig("fet", 48000.0f, params_of("fet", {{"input_db", 24}}));
  rig.run(square(4800, 0.5f));
  const float reduction = rig.value(0);
  ASSERT_GT(rig.value(1), 0.0f);
  std::vector<float> none;
  rig.device->process(none, none, {});
  EXPECT_EQ(rig.value(1), 0.0f);
  EXPECT_EQ(rig.value(0), reduction);
}

}  // namespace
}  // namespace hm::testing
