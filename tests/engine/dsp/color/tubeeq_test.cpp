/*
 * Checks the TubeEq from settings to sound: how parameters become frequencies and widths, which
 * biquad each section receives, and how the tube stage and the output gain shape the signal.
 * Parameters become control targets, the controls glide, and the sections are redesigned from the
 * gliding values as audio is processed. A coefficient check therefore needs at least one processed
 * frame after a new map.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/catalog/catalog.h"
#include "engine/dsp/color/color_signals.h"
#include "engine/dsp/color/tubeeq.h"
#include "engine/dsp/more/signals.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

using namespace hm::testing;

class TubeEqTest : public DeviceTest<TubeEq> {
 protected:
  void SetUp() override { build_device("tubeeq", 48000, ParamMap{}); }
  // The sections follow the controls at the start of each 32-frame chunk.
  void build(ParamMap p) {
    build_device("tubeeq", 48000, std::move(p));
    // A single frame starts a chunk, which is enough to have the sections designed from the new
    // controls.
    process_blocks(*device, {std::vector<float>(1), std::vector<float>(1)});
  }
  // Compares section s on the second channel with a fresh design. The small tolerance allows for
  // frequencies that pass through log2 and back, which costs a little rounding.
  void expect_design(TubeEq::Section s, BiquadKind kind, float hz, float q, float db) {
    const BiquadCoeffs want = biquad_design(kind, 48000, hz, q, db);
    const BiquadCoeffs& got = dev->section(1, s).coeffs;
    EXPECT_NEAR(got.b0, want.b0, 1e-6f) << s;
    EXPECT_NEAR(got.b1, want.b1, 1e-6f) << s;
    EXPECT_NEAR(got.b2, want.b2, 1e-6f) << s;
    EXPECT_NEAR(got.a1, want.a1, 1e-6f) << s;
    EXPECT_NEAR(got.a2, want.a2, 1e-6f) << s;
  }
};

TEST(TubeEqSettings, SteppedFrequenciesAreRoundedAndCapped) {
  struct Case {
    const char* name;
    double value;
    float hz;
    // A member pointer lets each row name the settings field it checks.
    float TubeEqSettings::*field;
  };
  const float nan = std::nanf("");
  // Steps round half up and are then capped: 2.5 goes to step 3, 100 Hz, while 1.49 goes to step
  // 1, 30 Hz. NaN lands on step 0. The 1e30 row matters because converting so large a value to an
  // integer is undefined in C++, so the cap has to come first.
  for (const Case c : {Case{"low_freq", 2.5, 100, &TubeEqSettings::low_hz}, Case{"low_freq", -1, 20, &TubeEqSettings::low_hz},
                       Case{"low_freq", 7, 100, &TubeEqSettings::low_hz}, Case{"low_freq", nan, 20, &TubeEqSettings::low_hz},
                       Case{"low_freq", 1.49, 30, &TubeEqSettings::low_hz},
                       Case{"high_freq", 9, 16000, &TubeEqSettings::high_hz}, Case{"high_freq", 1e30, 16000, &TubeEqSettings::high_hz},
                       Case{"high_freq", 0, 3000, &TubeEqSettings::high_hz},
                       Case{"high_atten_freq", 1.4, 10000, &TubeEqSettings::high_cut_hz},
                       Case{"high_atten_freq", 0.5, 10000, &TubeEqSettings::high_cut_hz}}) {
    EXPECT_EQ(TubeEqSettings::from_params({{c.name, c.value}}).*c.field, c.hz) << c.name << " " << c.value;
  }
  EXPECT_EQ(TubeEqSettings::from_params({{"high_bw", 3}}).high_width, 1.0f);
  EXPECT_EQ(TubeEqSettings::from_params({{"high_bw", -3}}).high_width, 0.0f);
}

// An empty map: 60 Hz, +3 dB boost, 2 dB cut (a -1.2 dB shelf), a 10 kHz bell of +2 dB at
// Q 2.4 * 0.17^0.6, no top cut, drive 0.25 and unity output.
TEST_F(TubeEqTest, EmptyMapDesignsTheDefaults) {
  build({});
  EXPECT_NEAR(std::exp2(dev->control(TubeEq::kLowFreq).value), 60.0f, 1e-3f);
  // The boost shelf sits at 1.6 times the selected frequency: 1.6 * 60 = 96 Hz.
  expect_design(TubeEq::kLowBoostShelf, BiquadKind::LowShelf, 96, 1.1f, 3);
  expect_design(TubeEq::kLowCutShelf, BiquadKind::LowShelf, 240, 0.9f, -1.2f);
  expect_design(TubeEq::kHighBell, BiquadKind::Peak, 10000, 2.4f * std::pow(0.17f, 0.6f), 2);
  expect_design(TubeEq::kHighCutShelf, BiquadKind::HighShelf, 20000, 0.55f, -0.0f);
  expect_design(TubeEq::kDcBlock, BiquadKind::HighPass, 5, 0.707f, 0);
  EXPECT_NEAR(2.4f * std::pow(0.17f, 0.6f), 0.83f, 0.005f);
  EXPECT_EQ(dev->control(TubeEq::kDrive).value, 0.25f);
  EXPECT_EQ(dev->control(TubeEq::kOutput).value, 1.0f);
}

TEST_F(TubeEqTest, BellWidthRunsFromSharpToBroad) {
  // Q is 2.4 * 0.17^width, so width 0 gives 2.4 and width 1 gives 0.408.
  build({{"high_bw", 0}});
  expect_design(TubeEq::kHighBell, BiquadKind::Peak, 10000, 2.4f, 2);
  build({{"high_bw", 1}});
  expect_design(TubeEq::kHighBell, BiquadKind::Peak, 10000, 0.408f, 2);
}

TEST_F(TubeEqTest, FlatAndUndrivenIsTheHighPassAndTheGain) {
  // The boosts, the cut and the drive need an explicit 0 here, because a missing name takes a
  // non-zero fallback.
  build_device("tubeeq", 48000,
               ParamMap{{"low_boost_db", 0}, {"low_atten_db", 0}, {"high_boost_db", 0}, {"drive", 0}, {"output_db", -6}});
  const auto x = noise(4096, 0.7f);
  const Stereo out = process_blocks(*device, {x, x}, 100);
  Biquad hp;
  hp.coeffs = biquad_design(BiquadKind::HighPass, 48000, 5, 0.707f, 0);
  for (std::size_t i = 0; i < x.size(); ++i)
    ASSERT_NEAR(out.left[i], hp.process(x[i] + 1e-20f) * db_to_gain(-6.0f), 2e-6f) << i;
}

TEST_F(TubeEqTest, ControlsGlideInPitchAndLevel) {
  build_device("tubeeq", 48000, ParamMap{{"low_freq", 0}});
  device->apply_params({{"low_freq", 3}, {"output_db", 6}});
  EXPECT_EQ(dev->control(TubeEq::kLowFreq).value, std::log2(20.0f));  // the first map took effect at once
  // 25 ms at 48 kHz is 37.5 chunks of 32 frames; 20 ms is 960 frames.
  process_blocks(*device, {std::vector<float>(1200), std::vector<float>(1200)}, 1200);
  const float octaves = std::log2(100.0f / 20.0f);
  const float left = std::log2(100.0f) - dev->control(TubeEq::kLowFreq).value;
  // 1200 frames are 37 full chunks and one of 16 frames, so the control steps 38 times. The
  // distance is measured in octaves because the frequency glides in log2.
  EXPECT_NEAR(left / octaves, std::exp(-38.0f / 37.5f), 2e-3f);
  const float gain_left = db_to_gain(6.0f) - dev->control(TubeEq::kOutput).value;
  // The output gain glides per frame and in linear gain, from 1 to about 1.995, so exp(-1.25),
  // about 0.29, of the way remains.
  EXPECT_NEAR(gain_left / (db_to_gain(6.0f) - 1.0f), std::exp(-1200.0f / 960.0f), 2e-3f);
  // The sections follow the glide, not the target.
  expect_design(TubeEq::kLowBoostShelf, BiquadKind::LowShelf, 1.6f * std::exp2(dev->control(TubeEq::kLowFreq).value),
                1.1f, 3);
}

TEST_F(TubeEqTest, TubeOffsetIsRemovedUnderDrive) {
  build_device("tubeeq", 48000,
               ParamMap{{"low_boost_db", 0}, {"low_atten_db", 0}, {"high_boost_db", 0}, {"drive", 1}});
  const Stereo dc = process_blocks(*device, {std::vector<float>(48000, 1.0f), std::vector<float>(48000, 1.0f)});
  // The readout shows only what the tube adds: an input of 1 leaves the stage as 1.17.
  EXPECT_NEAR(taps->value(0), 0.17f, 1e-5f);  // 0.22 - 0.05 at m = 1
  // What stays of 1.17 is the single-precision rounding of the high-pass state.
  EXPECT_LT(std::fabs(mean(dc.left, 24000)), 2e-3);
  // Clears the filter state left by the constant input, so that it cannot leak into the mean of
  // the sine.
  device->reset();
  const auto s = sine(48000, 100, 48000, 1.0f);
  const Stereo out = process_blocks(*device, {s, s});
  EXPECT_LT(std::fabs(mean(out.left, 24000)), 1e-3);
  // The square of a unit sine is half offset and half a tone at twice the frequency, so 0.22 of it
  // gives 0.11 at 200 Hz, just above the bound, and an equal offset for the high-pass to remove.
  EXPECT_GT(tone_amplitude(out.left, 200, 48000, 24000), 0.1);  // the second harmonic of m^2
}

TEST_F(TubeEqTest, ScopesAndReadouts) {
  const auto s = sine(960, 1000, 48000, 0.5f);
  const Stereo out = process_blocks(*device, {s, s}, 960);
  EXPECT_EQ(taps->taps[0].count(), 960u);
  EXPECT_EQ(taps->taps[0].latest(1)[0], s.back());
  EXPECT_EQ(taps->taps[1].latest(1)[0], out.left.back());
  EXPECT_NEAR(taps->value(1), out.peak(), 1e-7f);
  std::vector<float> none;
  device->process(none, none, {});
  // An empty block adds no scope points but still zeroes both readouts.
  EXPECT_EQ(taps->taps[0].count(), 960u);
  EXPECT_EQ(taps->value(0), 0.0f);
  EXPECT_EQ(taps->value(1), 0.0f);
}

}  // namespace
}  // namespace hm
