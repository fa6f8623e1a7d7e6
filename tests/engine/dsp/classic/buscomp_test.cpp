/*
 * Runs a compressor device through a test rig and compares its meters and internal state with
 * values worked out by hand. Parameters reach it through apply_params, where stepped ones snap to
 * fixed values and the first call sets the smoothed controls at once. Blocks of signal then move
 * those controls and the gain reduction, so a test must run audio before it reads a changed value.
 */
#include "engine/dsp/classic/buscomp.h"

#include <cmath>

#include "engine/dsp/builtin/dynamics.h"
#include "engine/dsp/builtin/dynamics_fixture.h"
#include "engine/catalog/catalog.h"

namespace hm::testing {
namespace {

// The cast to a reference throws if the rig holds another device, so a wrong name cannot pass
// unnoticed.
BusCompressor& bus(Rig& rig) { return dynamic_cast<BusCompressor&>(*rig.device); }

TEST(BusCompressor, SteppedValuesSnapInTheDeviceAsInTheShell) {
  // The nearest step is judged by ratio, not by difference: between 2 and 4 the border is sqrt(8),
  // about 2.828, so 2.82 gives 2 and 2.84 gives 4. Values past the end take the last step, as 50
  // does with 30.
  struct Case {
    const char* name;
    double value, step;
  } cases[] = {{"ratio", 3, 4},       {"ratio", 2.82, 2},    {"ratio", 2.84, 4},   {"ratio", 6.3, 4},
               {"ratio", 6.33, 10},   {"ratio", 7, 10},      {"attack_ms", 0.17, 0.1}, {"attack_ms", 0.18, 0.3},
               {"attack_ms", 50, 30}, {"release_s", 0.45, 0.6}, {"release_s", 0.42, 0.3}};
  for (const Case& c : cases) {
    EXPECT_EQ(snap_stepped_param("buscomp", c.name, c.value), c.step) << c.name << " " << c.value;
    Rig rig("buscomp", 48000.0f, params_of("buscomp", {{c.name, c.value}}));
    const BusCompressor& d = bus(rig);
    const std::string_view name = c.name;
    if (name == "ratio") {
      // The slope is the share of the overshoot taken off: 0.75 at 4:1.
      EXPECT_FLOAT_EQ(d.control(BusCompressor::kSlope).value, 1.0f - 1.0f / static_cast<float>(c.step));
    } else if (name == "attack_ms") {
      EXPECT_EQ(d.attack_coef(), dynamics_time_coef(static_cast<float>(c.step), 48000.0f));
    } else {
      EXPECT_EQ(d.release_coef(), dynamics_time_coef(static_cast<float>(1000.0 * c.step), 48000.0f));
    }
  }
}

TEST(BusCompressor, FirstApplyJumpsLaterOnesGlide) {
  Rig rig("buscomp", 48000.0f, params_of("buscomp", {{"threshold_db", -30}}));
  EXPECT_EQ(bus(rig).control(BusCompressor::kThreshold).value, -30.0f);
  rig.device->apply_params(params_of("buscomp", {{"threshold_db", -20}}));
  EXPECT_EQ(bus(rig).control(BusCompressor::kThreshold).value, -30.0f);
  // 960 samples are 20 ms, one time constant of the glide, so e^-1 of the 10 dB is still to go:
  // about -23.7 dB.
  rig.run(constant(960, 0.0f));
  EXPECT_NEAR(bus(rig).control(BusCompressor::kThreshold).value, -20.0f - 10.0f * std::exp(-1.0f), 0.05f);
}

TEST(BusCompressor, AtTheThresholdTheKneeGivesThreeEighthsOfTheSlope) {
  Rig rig("buscomp", 48000.0f, params_of("buscomp", {{"auto_release", 0}, {"attack_ms", 0.1}}));
  // A square wave keeps one absolute level, here -10 dB, so the reduction settles at a steady
  // 0.375 x 0.75 = 0.28 dB.
  rig.run(square(48000, std::pow(10.0f, -10.0f / 20.0f)));
  EXPECT_NEAR(rig.value(0), 0.375 * 0.75, 1e-4);
}

// Reduction 300 ms after the end of a burst of `burst` frames 20 dB over the threshold.
float reduction_after(std::size_t burst) {
  Rig rig("buscomp", 48000.0f, params_of("buscomp", {{"attack_ms", 1}}));
  rig.run(square(burst, 1.0f));
  rig.run(constant(14400, 0.0f));
  return rig.value(0);
}

TEST(BusCompressor, AutomaticReleaseIsFastAfterHitsAndSlowUnderSustainedCompression) {
  // The bursts last 20 ms and 4 s. Both reach the same level, so only their length can explain the
  // difference.
  const float after_hit = reduction_after(960), after_sustain = reduction_after(4 * 48000);
  EXPECT_LT(after_hit, 1.0f);
  EXPECT_GT(after_sustain, 5.0f);
}

TEST(BusCompressor, LeavingAutomaticReleaseContinuesFromTheReductionShown) {
  Rig rig("buscomp", 48000.0f, params_of("buscomp", {{"attack_ms", 1}}));
  rig.run(square(4 * 48000, 1.0f));
  rig.run(constant(4800, 0.0f));
  const float slow = bus(rig).slow_db();
  // The switch is only a real test if the slow part holds clearly more reduction than the main
  // one; otherwise a jump would not be noticed.
  ASSERT_GT(slow, bus(rig).main_db() + 1.0f);
  rig.device->apply_params(params_of("buscomp", {{"attack_ms", 1}, {"auto_release", 0}, {"release_s", 1.2}}));
  // The main value takes over the slow one during apply_params itself, before any audio runs.
  EXPECT_EQ(bus(rig).main_db(), slow);
  rig.run(constant(1, 0.0f));
  EXPECT_NEAR(rig.value(0), slow, 0.01f);
  EXPECT_EQ(rig.value(2), 0.0f);
}

TEST(BusCompressor, DetectorHighPassDesignRules) {
  Rig rig("buscomp");
  EXPECT_FALSE(bus(rig).key_filter_on());
  rig.device->apply_params(params_of("buscomp", {{"sc_hpf_hz", 20.6}}));
  EXPECT_TRUE(bus(rig).key_filter_on());
  const BiquadCoeffs designed = bus(rig).key_filter(0).coeffs;
  rig.device->apply_params(params_of("buscomp", {{"sc_hpf_hz", 20.6005}}));
  EXPECT_EQ(bus(rig).key_filter(0).coeffs.b0, designed.b0);  // moved by under 0.001 Hz: kept
  rig.device->apply_params(params_of("buscomp", {{"sc_hpf_hz", 120}}));
  // The earlier checks read filter 0; this one reads filter 1, so both must be redesigned.
  EXPECT_EQ(bus(rig).key_filter(1).coeffs.a1,
            biquad_design(BiquadKind::HighPass, 48000.0f, 120.0f, 0.707f, 0.0f).a1);
}

TEST(BusCompressor, ExternalKeyDrivesTheReductionWhenLongEnough) {
  // The input lies at -40 dB, so a reduction above 5 dB can only come from the key.
  const Signal quiet = square(24000, 0.01f), loud_key = square(24000, 1.0f);
  Rig keyed("buscomp");
  keyed.run(quiet, nullptr, &loud_key);
  EXPECT_EQ(keyed.value(1), 1.0f);
  EXPECT_GT(keyed.value(0), 5.0f);
  EXPECT_NEAR(keyed.tap(3, 1)[0], 1.0f, 1e-6f);

  Rig short_key("buscomp");
  // A key that is too short is left out altogether, and the quiet input alone causes no reduction.
  short_key.run(quiet, nullptr, &loud_key, nullptr, 256, 1);
  EXPECT_EQ(short_key.value(1), 0.0f);
  EXPECT_EQ(short_key.value(0), 0.0f);
  EXPECT_EQ(short_key.tap(3, 1)[0], 0.0f);
}

TEST(BusCompressor, MixZeroPassesTheInput) {
  Rig rig("buscomp", 48000.0f, params_of("buscomp", {{"mix", 0}, {"makeup_db", 18}, {"threshold_db", -40}}));
  const Signal in = sine(4800, 0.9f, 440, 48000);
  // The comparison is exact: at mix 0 not even the 18 dB of makeup, a factor of about 7.9, may
  // leak into the output.
  EXPECT_EQ(rig.run(in).first, in);
}

}  // namespace
}  // namespace hm::testing
