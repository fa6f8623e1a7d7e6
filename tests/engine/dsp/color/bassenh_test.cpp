#include <gtest/gtest.h>

#include <cmath>

#include "engine/catalog/catalog.h"
#include "engine/dsp/color/bassenh.h"
#include "engine/dsp/color/color_signals.h"
#include "engine/dsp/more/signals.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

using namespace hm::testing;

class BassEnhancerTest : public DeviceTest<BassEnhancer> {
 protected:
  void build(ParamMap p) { build_device("bassenh", 48000, std::move(p)); }
  // The harmonics added to a steady sine, from the third scope tap, after a second to settle.
  std::vector<float> added_to(float freq, float amp) {
    const auto s = sine(96000, freq, 48000, amp);
    process_blocks(*device, {s, s});
    return taps->taps[2].latest(4800);
  }
};

TEST_F(BassEnhancerTest, LowSineGainsItsSecondThirdAndFourthHarmonics) {
  build({{"freq", 100}, {"harmonics", 1}});
  const auto added = added_to(50, 0.5f);
  const double h1 = tone_amplitude(added, 50, 48000), h2 = tone_amplitude(added, 100, 48000),
               h3 = tone_amplitude(added, 150, 48000), h4 = tone_amplitude(added, 200, 48000);
  // 0.9 : 0.55 : 0.25 from the polynomials, then the crossover high-pass pair: -6 dB at 100 Hz,
  // 0.835 at 150 Hz and 0.941 at 200 Hz.
  EXPECT_NEAR(h3 / h2, (0.55 * 0.835) / (0.9 * 0.5), 0.1);
  EXPECT_NEAR(h4 / h2, (0.25 * 0.941) / (0.9 * 0.5), 0.08);  // the envelope sags between peaks
  EXPECT_LT(h1, 0.1 * h2);
  // The band's level is the sine's through the low-pass pair (0.941), scaled by 1.3.
  EXPECT_NEAR(h2, 1.3 * 0.9 * 0.5 * 0.5 * 0.941, 0.03);
  EXPECT_NEAR(taps->value(0), 0.5f * 0.941f, 0.02f);
}

TEST_F(BassEnhancerTest, WithoutHarmonicsTheSplitSumsFlat) {
  build({{"harmonics", 0}, {"bass_db", 0}});
  for (float f : {40.0f, 100.0f, 400.0f, 5000.0f}) {
    const auto s = sine(24000, f, 48000, 0.5f);
    const Stereo out = process_blocks(*device, {s, s});
    EXPECT_NEAR(tone_amplitude(out.left, f, 48000, 12000), 0.5, 0.002) << f;
  }
}

TEST_F(BassEnhancerTest, BassDownKeepsTheHarmonics) {
  build({{"bass_db", 0}});
  const auto s = sine(96000, 50, 48000, 0.5f);
  const Stereo full = process_blocks(*device, {s, s});
  const float harmonics = taps->value(1);
  build({{"bass_db", -24}});
  const Stereo low = process_blocks(*device, {s, s});
  EXPECT_NEAR(taps->value(1), harmonics, 1e-6f);
  // The two Linkwitz-Riley bands are in phase: 0.941 of 50 Hz lies below the crossover, 0.059 above.
  EXPECT_NEAR(tone_amplitude(full.left, 50, 48000, 48000), 0.5, 0.01);
  EXPECT_NEAR(tone_amplitude(low.left, 50, 48000, 48000), 0.5 * (db_to_gain(-24.0) * 0.941 + 0.0588), 0.003);
}

TEST_F(BassEnhancerTest, CrossoverClampsOnlyOutsideTwentyToFourHundred) {
  build({});
  for (auto [value, want] : {std::pair{400.0, 400.0f}, std::pair{500.0, 400.0f}, std::pair{10.0, 20.0f}}) {
    device->apply_params({{"freq", value}});
    EXPECT_EQ(dev->control(BassEnhancer::kFreq).target, want) << value;
  }
}

TEST_F(BassEnhancerTest, SilenceLetsTheEnvelopeFallAndEmptyBlocksKeepIt) {
  build({});
  const auto s = sine(9600, 60, 48000, 0.5f);
  process_blocks(*device, {s, s});
  const float env = dev->envelope();
  ASSERT_GT(env, 0.1f);
  // 60 ms of silence takes the envelope down by about e (the low band rings out meanwhile).
  process_blocks(*device, {std::vector<float>(2880), std::vector<float>(2880)});
  EXPECT_LT(dev->envelope(), env * 0.45f);
  const Stereo quiet = process_blocks(*device, {std::vector<float>(96000), std::vector<float>(96000)});
  EXPECT_LT(dev->envelope(), 1e-5f);
  EXPECT_LT(taps->value(1), 1e-9f);
  EXPECT_LT(std::fabs(quiet.left.back()), 1e-9f);
  const float held = dev->envelope();
  std::vector<float> none;
  device->process(none, none, {});
  EXPECT_EQ(taps->value(0), held);
  EXPECT_EQ(taps->value(1), 0.0f);
  EXPECT_EQ(taps->value(2), 0.0f);
}

}  // namespace
}  // namespace hm
