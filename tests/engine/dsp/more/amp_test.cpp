/*
 * Drives the amp device through its public interface and checks parameter mapping, filter
 * coefficients and memories, published readouts and rendered audio. The fixture builds a device
 * from an empty parameter map before each test, and tests needing other settings build again.
 * Signals then go through in blocks, and results are read from the returned stereo pair, from the
 * readouts in taps, or straight from the filter sections. Readouts describe the latest block only,
 * so they have to be read before the next block or build.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/catalog/catalog.h"
#include "engine/dsp/more/amp.h"
#include "engine/dsp/more/signals.h"

namespace hm {
namespace {

using namespace hm::testing;

class AmpTest : public DeviceTest<Amp> {
 protected:
  void SetUp() override { build(ParamMap{}); }
  void build(ParamMap params) { build_device("amp", 48000, std::move(params)); }
  // The two memories of section s on the left channel only; a test that needs the right channel
  // has to read the section itself.
  std::array<float, 2> state(std::size_t s) const { return {dev->section(0, s).z1, dev->section(0, s).z2}; }
};

TEST_F(AmpTest, ModelCabinetAndLevelFromTheMap) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    double value;
    AmpModel model;
  };
  // The value is rounded, then limited to the three models: 2.6 rounds to 3 and is held at
  // HighGain, 0.5 rounds up to Crunch, and NaN falls to Clean.
  for (const Case c : {Case{2.6, AmpModel::HighGain}, Case{0.5, AmpModel::Crunch}, Case{-1, AmpModel::Clean},
                       Case{1.4, AmpModel::Crunch}, Case{7, AmpModel::HighGain}, Case{nan, AmpModel::Clean}}) {
    device->apply_params({{"model", c.value}});
    EXPECT_EQ(dev->model(), c.model) << c.value;
  }
  struct CabCase {
    double value;
    bool on;
  };
  // The switch turns on strictly above 0.5, so exactly 0.5 is off, whereas the same value rounds
  // up for the model.
  for (const CabCase c : {CabCase{0.5, false}, CabCase{0.51, true}, CabCase{0, false}, CabCase{1, true}}) {
    device->apply_params({{"cab", c.value}});
    EXPECT_EQ(dev->cab(), c.on) << c.value;
  }
  // An empty map: crunch, 24 dB of gain, cabinet on and -6 dB (not the catalog's -10).
  device->apply_params({});
  EXPECT_EQ(dev->model(), AmpModel::Crunch);
  EXPECT_TRUE(dev->cab());
  EXPECT_NEAR(dev->gain(), 15.848932f, 1e-4f);
  EXPECT_NEAR(dev->level(), 0.501187f, 1e-6f);
  device->apply_params(default_param_map(device_info("amp")->params));
  EXPECT_NEAR(dev->level(), 0.316228f, 1e-6f);
}

TEST_F(AmpTest, FlatToneStackIsTransparent) {
  for (std::size_t s : {kToneBass, kToneMid, kToneTreble, kTonePresence}) {
    const BiquadCoeffs& c = dev->section(1, s).coeffs;
    // At 0 dB a section's numerator equals its denominator, so they cancel and the signal passes
    // unchanged.
    EXPECT_NEAR(c.b0, 1.0f, 1e-6f) << s;
    EXPECT_NEAR(c.b1, c.a1, 1e-6f) << s;
    EXPECT_NEAR(c.b2, c.a2, 1e-6f) << s;
  }
  device->apply_params({{"bass", 6.0}});
  EXPECT_GT(dev->section(0, kToneBass).coeffs.b0, 1.0f);
}

TEST_F(AmpTest, SilenceStaysSilentAndEmptyBlocksZeroTheReadouts) {
  for (double model : {0.0, 1.0, 2.0}) {
    build({{"model", model}, {"gain_db", 48.0}});
    const Stereo out = process_blocks(*device, {std::vector<float>(4800), std::vector<float>(4800)});
    // 48 dB multiplies by about 251, so even a tiny offset added ahead of the gain would show
    // here.
    EXPECT_LT(out.peak(), 1e-6f) << model;
  }
  process_blocks(*device, {noise(512, 0.5f), noise(512, 0.5f, 3)});
  // The peak must be above zero first, or the zeros after the empty block would prove nothing.
  ASSERT_GT(taps->value(Amp::kOutputPeak), 0.0f);
  const auto count = taps->taps[0].count();
  std::vector<float> none;
  device->process(none, none, {});
  EXPECT_EQ(taps->taps[0].count(), count);
  for (std::size_t v : {Amp::kInputPeak, Amp::kDrivePeak, Amp::kOutputPeak}) EXPECT_EQ(taps->value(v), 0.0f);
}

TEST_F(AmpTest, ReadoutsAndMonoScope) {
  // A 750 Hz sine of peak 0.1 through crunch at 24 dB: the mid boost doubles it before the gain.
  const auto s = sine(9600, 750.0f, 48000, 0.1f);
  // Two blocks of 4800: the first lets the filters settle, and the peaks read below belong to the
  // second, frames 4800 to 9599.
  const Stereo out = process_blocks(*device, {s, s}, 4800);
  EXPECT_NEAR(taps->value(Amp::kInputPeak), 0.1f, 1e-4f);
  // 0.1 times 15.85 times 2 is about 3.17, the level after the gain.
  EXPECT_NEAR(taps->value(Amp::kDrivePeak), 0.1f * 15.85f * 2.0f, 0.1f);
  float peak = 0;
  for (std::size_t i = 4800; i < 9600; ++i) peak = std::max({peak, std::abs(out.left[i]), std::abs(out.right[i])});
  EXPECT_FLOAT_EQ(taps->value(Amp::kOutputPeak), peak);
  std::vector<float> mono(64);
  for (std::size_t i = 0; i < 64; ++i) mono[i] = (out.left[9536 + i] + out.right[9536 + i]) * 0.5f;
  EXPECT_EQ(taps->taps[0].latest(64), mono);
  EXPECT_EQ(taps->taps[0].count(), 9600u);
}

TEST_F(AmpTest, HighGainNeverFeedsMoreThanUnityIntoTheToneStack) {
  // Flat tone stack, no cabinet and 0 dB of level: the output is what enters the tone stack.
  build({{"model", 2.0}, {"gain_db", 48.0}, {"cab", 0.0}, {"level_db", 0.0}});
  const Stereo out = process_blocks(*device, {noise(48000, 1.0f), noise(48000, 1.0f, 5)});
  EXPECT_LE(out.peak(), 1.0f + 1e-5f);
  // The lower bound shows that the signal really reaches the ceiling, so the upper one is not met
  // by a quiet output.
  EXPECT_GT(out.peak(), 0.9f);
}

TEST_F(AmpTest, SkippedSectionsKeepTheirStateAcrossSwitches) {
  const auto s = noise(2048, 0.5f);
  process_blocks(*device, {s, s});
  const auto cab_state = state(kCabinetFirst + 3);
  const auto stage2_state = state(kStage2Coupling);
  // Nonzero memories are needed here, since zeros would also match if the skipped sections had
  // been cleared.
  ASSERT_NE(cab_state[0], 0.0f);
  ASSERT_NE(stage2_state[0], 0.0f);

  device->apply_params({{"cab", 0.0}, {"model", 0.0}});
  const Stereo clean = process_blocks(*device, {s, s});
  EXPECT_EQ(state(kCabinetFirst + 3), cab_state);
  EXPECT_EQ(state(kStage2Coupling), stage2_state);
  EXPECT_NE(state(kInputHighPass)[0], 0.0f);

  // Coefficients change, memories stay; reset is the only thing that clears them.
  device->apply_params({{"cab", 1.0}, {"model", 1.0}});
  EXPECT_EQ(state(kCabinetFirst + 3), cab_state);
  device->reset();
  for (std::size_t ch : {0u, 1u})
    for (std::size_t k = 0; k < kAmpSections; ++k) {
      EXPECT_EQ(dev->section(ch, k).z1, 0.0f);
      EXPECT_EQ(dev->section(ch, k).z2, 0.0f);
    }
}

TEST_F(AmpTest, ModelsSoundDifferentAndCabinetDarkens) {
  const auto s = sine(24000, 3000.0f, 48000, 0.05f);
  auto level_of = [&](ParamMap p) {
    build(std::move(p));
    return rms(process_blocks(*device, {s, s}).left, 12000);
  };
  const float clean = level_of({{"model", 0.0}, {"cab", 0.0}});
  const float crunch = level_of({{"model", 1.0}, {"cab", 0.0}});
  const float high = level_of({{"model", 2.0}, {"cab", 0.0}});
  EXPECT_NE(clean, crunch);
  EXPECT_NE(crunch, high);
  // The cabinet's low-passes at 5.2 and 6 kHz take the top off 3 kHz harmonics.
  const auto bright = sine(24000, 9000.0f, 48000, 0.05f);
  build({{"model", 0.0}, {"cab", 0.0}});
  const float open = rms(process_blocks(*device, {bright, bright}).left, 12000);
  build({{"model", 0.0}, {"cab", 1.0}});
  const float closed = rms(process_blocks(*device, {bright, bright}).left, 12000);
  // 9 kHz lies above both low-passes; a factor of 0.3 is a drop of about 10.5 dB.
  EXPECT_LT(closed, open * 0.3f);
}

TEST_F(AmpTest, BlockSizeDoesNotChangeTheOutput) {
  // Sample by sample (blocks of 1) against the section-by-section runs of long blocks.
  const Stereo in{noise(3000, 0.7f, 8), noise(3000, 0.7f, 9)};
  for (double model : {0.0, 1.0, 2.0}) {
    build({{"model", model}, {"bass", 4.0}, {"presence", -3.0}});
    const Stereo one = process_blocks(*device, in, 1);
    // Saved before the rebuild. With blocks of 1 it covers just the last frame, while the long
    // run's readout covers the last 1000 frames, that one included, so it can't be smaller.
    const float drive = taps->value(Amp::kDrivePeak);
    build({{"model", model}, {"bass", 4.0}, {"presence", -3.0}});
    const Stereo long_blocks = process_blocks(*device, in, 1000);
    EXPECT_EQ(one.left, long_blocks.left) << model;
    EXPECT_EQ(one.right, long_blocks.right) << model;
    EXPECT_LE(drive, taps->value(Amp::kDrivePeak));
  }
}

TEST_F(AmpTest, CatalogRows) {
  const DeviceInfo* info = device_info("amp");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->name, "Amp");
  EXPECT_FALSE(info->is_instrument);
  // Stops the test on a wrong count, because index 7 below would otherwise read past the end.
  ASSERT_EQ(info->params.size(), 8u);
  EXPECT_EQ(info->params[7].default_value, -10.0);
  EXPECT_EQ(taps->taps.size(), 1u);
  EXPECT_EQ(taps->taps[0].length(), 8192u);
}

}  // namespace
}  // namespace hm
