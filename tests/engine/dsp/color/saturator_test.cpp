/*
 * Drives a whole Saturator through parameter maps and audio blocks, then compares its controls,
 * filters, readouts and output with references built from the same helpers. Maps set control
 * targets, processing moves the current values towards them, and the tests read one or the other
 * depending on whether a glide matters. Sound takes the route of upsampling, curve, downsampling
 * and output trim, and the dry path shares the oversampling chains so that it can be rebuilt here
 * sample by sample.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/catalog/catalog.h"
#include "engine/dsp/color/color_signals.h"
#include "engine/dsp/color/saturator.h"
#include "engine/dsp/more/signals.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

using namespace hm::testing;
using S = SaturatorChannel;

class SaturatorTest : public DeviceTest<Saturator> {
 protected:
  void SetUp() override { build({}); }
  // Goes through build_device, so the map counts as the device's first and takes effect at once,
  // without a crossfade.
  void build(const ParamMap& changes) {
    ParamMap p = default_param_map(device_info("saturator")->params);
    for (const auto& [k, v] : changes) p[k] = v;
    build_device("saturator", 48000, p);
  }
  // Sends a further map to the running device, so a mode change crossfades. It starts from the
  // defaults again: a name set by an earlier call and not repeated here returns to its default.
  void apply(const ParamMap& changes) {
    ParamMap p = default_param_map(device_info("saturator")->params);
    for (const auto& [k, v] : changes) p[k] = v;
    device->apply_params(p);
  }
};

// Exact equality holds only when both designs were computed from identical inputs, so this suits
// coefficients that come from the same rate and frequency.
void expect_same(const BiquadCoeffs& a, const BiquadCoeffs& b) {
  EXPECT_EQ(a.b0, b.b0);
  EXPECT_EQ(a.b1, b.b1);
  EXPECT_EQ(a.b2, b.b2);
  EXPECT_EQ(a.a1, b.a1);
  EXPECT_EQ(a.a2, b.a2);
}

TEST_F(SaturatorTest, OversamplesThroughTheSharedOversamplerAtTwoOrFourTimes) {
  Oversampler twice;
  twice.set(48000, 2);
  for (std::size_t ch = 0; ch < 2; ++ch) {
    EXPECT_EQ(dev->channel(ch).oversampler.factor(), 2u);
    for (std::size_t i = 0; i < 6; ++i) expect_same(dev->channel(ch).oversampler.up()[i].coeffs, twice.up()[i].coeffs);
  }
  // Switching to 4x while playing clears the chains and redesigns the tone filter at 192 kHz.
  apply({{"tone_hz", 8000}});
  process_blocks(*device, {noise(2048, 0.5f), noise(2048, 0.5f, 9)});
  // Shows that the chain holds state before the switch; without this the zero check below could
  // pass on a chain that had never run.
  EXPECT_NE(dev->channel(0).oversampler.up()[0].z1, 0.0f);
  apply({{"tone_hz", 8000}, {"oversample", 1}});
  EXPECT_EQ(dev->factor(), 4u);
  for (const auto& s : dev->channel(0).oversampler.up()) EXPECT_EQ(s.z1, 0.0f);
  // The tone control is held as log2 of the frequency, hence exp2. Its current value is used, not
  // its target, because the filter follows the glide.
  expect_same(dev->channel(0).sections[S::kTone].coeffs,
              biquad_design(BiquadKind::LowPass, 192000, std::exp2(dev->control(Saturator::kToneHz).value), 0.707f, 0));
}

TEST_F(SaturatorTest, DefaultsKeepAQuietSineNearItsLevel) {
  const auto s = sine(9600, 1000, 48000, 0.03f);
  const Stereo out = process_blocks(*device, {s, s});
  const double ratio = tone_amplitude(out.left, 1000, 48000, 4800) / 0.03;
  EXPECT_NEAR(20 * std::log10(ratio), 0.0, 1.0);
  EXPECT_NEAR(taps->value(Saturator::kInputPeak), 0.03f, 1e-6f);
  EXPECT_NEAR(taps->value(Saturator::kCurvePeak), 0.06f, 0.01f);  // 6 dB of drive
}

TEST_F(SaturatorTest, DriveAndCompensation) {
  // Auto gain off at 12 dB: the saturated signal is scaled by 1/sqrt(3.98), readout -6 dB.
  apply({{"drive_db", 12}, {"auto_gain", 0}});
  EXPECT_EQ(dev->control(Saturator::kCompensation).target, 1.0f / std::sqrt(db_to_gain(12.0f)));
  // punish adds exactly 18 dB: 36 dB with punish is 54 dB.
  apply({{"drive_db", 36}, {"punish", 1}});
  EXPECT_EQ(dev->control(Saturator::kDrive).target, db_to_gain(54.0f));
  // The auto_gain of 0 sent before is gone, since apply starts from the defaults, so the
  // compensation is that of mode 4 with auto gain on.
  EXPECT_EQ(dev->control(Saturator::kCompensation).target, auto_gain_compensation(4, db_to_gain(54.0f), true));
  // An empty block zeroes the peaks and shows the auto gain in force.
  build({{"drive_db", 12}, {"auto_gain", 0}});
  process_blocks(*device, {noise(256, 0.5f), noise(256, 0.5f)});
  EXPECT_GT(taps->value(Saturator::kOutputPeak), 0.0f);
  std::vector<float> none;
  device->process(none, none, {});
  for (auto r : {Saturator::kInputPeak, Saturator::kOutputPeak, Saturator::kCurvePeak}) EXPECT_EQ(taps->value(r), 0.0f);
  EXPECT_NEAR(taps->value(Saturator::kAutoGainDb), -6.0f, 1e-5f);
}

TEST_F(SaturatorTest, MissingNamesFallBackToSoftWithoutAutoGain) {
  // The device's own fallbacks differ from the registry defaults: soft instead of the tube preamp,
  // and 6 dB of drive taken back by 1/sqrt(1.995), about 0.708.
  device->apply_params({});
  EXPECT_EQ(dev->mode(), 0);
  EXPECT_EQ(dev->control(Saturator::kCompensation).target, 1.0f / std::sqrt(db_to_gain(6.0f)));
  // Values are rounded and then capped to 0..8: 2.5 becomes 3, and 8.6 rounds to 9 and ends at 8.
  for (auto [value, mode] : {std::pair{8.6, 8}, std::pair{-3.0, 0}, std::pair{2.5, 3}, std::pair{99.0, 8}}) {
    device->apply_params({{"mode", value}});
    EXPECT_EQ(dev->mode(), mode) << value;
  }
}

TEST_F(SaturatorTest, ModeChangesCrossfadeOverTwelveMilliseconds) {
  // The first map of a new device switches at once (tube preamp from the built-in soft).
  EXPECT_EQ(dev->mode(), 4);
  EXPECT_EQ(dev->crossfade(), 0.0f);
  apply({{"mode", 0}});
  // 1024 frames outlast the 576 of a crossfade, so the fade from tube to soft is over before the
  // next mode change.
  process_blocks(*device, {noise(1024, 0.3f), noise(1024, 0.3f)});
  apply({{"mode", 2}});
  EXPECT_EQ(dev->previous_mode(), 0);
  EXPECT_EQ(dev->crossfade(), 1.0f);
  process_blocks(*device, {noise(288, 0.3f), noise(288, 0.3f)});
  EXPECT_NEAR(dev->crossfade(), 0.5f, 1e-4f);  // 288 of 576 frames at 48 kHz
  // 288 + 287 = 575 frames leave 1/576 of the fade. The two frames after that run past its end,
  // where it must stop at 0 and not go negative.
  process_blocks(*device, {noise(287, 0.3f), noise(287, 0.3f)});
  EXPECT_GT(dev->crossfade(), 0.0f);
  EXPECT_LT(dev->crossfade(), 2.0f / 576);
  process_blocks(*device, {noise(2, 0.3f), noise(2, 0.3f)});
  EXPECT_EQ(dev->crossfade(), 0.0f);
}

// mix 0 still runs the oversampling chains, the tube preamp's DC blocker and the trim.
TEST_F(SaturatorTest, DryPathIsTheOversampledInput) {
  build({{"mix", 0}, {"output_db", -6}, {"drive_db", 30}});
  const auto x = noise(3000, 0.8f);
  const Stereo out = process_blocks(*device, {x, x}, 100);
  Oversampler ref;
  ref.set(48000, 2);
  Biquad dc;
  dc.coeffs = biquad_design(BiquadKind::HighPass, 48000, 8, 0.707f, 0);
  for (std::size_t i = 0; i < x.size(); ++i) {
    // At 2x each input frame takes two passes through the chain. The first result is kept; the
    // second pass is dropped but must still run, as it advances the filter states.
    const float kept = ref.filter_down(ref.filter_up(x[i], false));
    ref.filter_down(ref.filter_up(x[i], true));
    ASSERT_NEAR(out.left[i], db_to_gain(-6.0f) * dc.process(kept), 1e-6f) << i;
  }
}

TEST_F(SaturatorTest, ToneFiltersJoinThePathOnlyWhereTheyAct) {
  apply({{"low_cut_hz", 20}});
  EXPECT_FALSE(dev->low_cut_active());
  build({{"low_cut_hz", 21}});
  EXPECT_TRUE(dev->low_cut_active());
  // A low cut at 1 kHz takes most of a 100 Hz tone out of the saturated path.
  build({{"low_cut_hz", 1000}, {"drive_db", 0}, {"mode", 2}});
  const auto s = sine(9600, 100, 48000, 0.1f);
  const Stereo out = process_blocks(*device, {s, s});
  // 0.002 is a fiftieth of the input, a loss of 34 dB. At 0 dB of drive the auto gain of mode 2 is
  // exactly 1, so the loss comes from the filter.
  EXPECT_LT(tone_amplitude(out.left, 100, 48000, 4800), 0.002);
}

TEST_F(SaturatorTest, ResetSilencesTailsAndKeepsSettings) {
  build({{"mode", 5}, {"tone_hz", 3000}, {"tilt_db", 4}, {"low_cut_hz", 200}});
  process_blocks(*device, {noise(4096, 0.9f), noise(4096, 0.9f, 5)});
  const float drive = dev->control(Saturator::kDrive).value;
  device->reset();
  const Stereo out = process_blocks(*device, {std::vector<float>(512), std::vector<float>(512)});
  EXPECT_LT(out.peak(), 1e-15f);
  EXPECT_EQ(dev->control(Saturator::kDrive).value, drive);
  EXPECT_EQ(dev->mode(), 5);
}

TEST_F(SaturatorTest, HotInputsStayBoundedInEveryMode) {
  for (double mode = 0; mode <= 8; ++mode) {
    build({{"mode", mode}, {"drive_db", 36}, {"punish", 1}, {"oversample", 1}});
    const auto s = sine(4800, 220, 48000, 100.0f);  // +40 dBFS
    const Stereo out = process_blocks(*device, {s, s});
    EXPECT_TRUE(std::isfinite(out.peak())) << mode;
    EXPECT_LT(out.peak(), 2.0f) << mode;
    // Guards against silence, which would pass the peak bound. A transistor square wave swings 0.5
    // either side of its middle; times 0.227 and 4/pi its fundamental is about 0.145.
    EXPECT_GT(tone_amplitude(out.left, 220, 48000, 2400), 0.12) << mode;  // about 4/pi of 0.5 x 0.227
  }
}

}  // namespace
}  // namespace hm
