#include "engine/dsp/builtin/deesser.h"

#include "dynamics_fixture.h"

namespace hm::testing {
namespace {

TEST(DeEsser, SilenceGivesNoReduction) {
  Rig rig("deesser");
  const auto out = rig.run(constant(4800, 0.0f));
  EXPECT_EQ(peak_of(out.first), 0.0f);
  EXPECT_EQ(rig.value(0), 0.0f);
  EXPECT_EQ(rig.value(1), -180.0f);
}

TEST(DeEsser, SettledReductionIsTheExcessUpToTheMaximum) {
  const Signal hiss = sine(48000, 0.3f, 11000.0, 48000.0);
  for (auto [excess, expect] : {std::pair{10.0f, 8.0f}, {5.0f, 5.0f}, {-3.0f, 0.0f}}) {
    Rig rig("deesser");
    rig.run(hiss);
    const float level = rig.value(1);  // the detector's settled level of the high band
    rig.device->apply_params(params_of("deesser", {{"threshold_db", level - excess}}));
    rig.run(hiss);
    EXPECT_NEAR(rig.value(0), expect, 0.05f) << excess;
    const auto& d = dynamic_cast<DeEsser&>(*rig.device);
    EXPECT_EQ(d.reduction_db(), rig.value(0));
  }
}

TEST(DeEsser, TwoStageSplitTurnsDownOnlyWhatIsAboveTheLowBand) {
  // 1500 Hz two octaves below the split reaches the detector about 50 dB down: full scale
  // stays under the default threshold, so the device leaves it as it was.
  const Signal tone = sine(48000, 1.0f, 1500.0, 48000.0);
  Rig low("deesser");
  const auto out = low.run(tone);
  for (std::size_t i = 0; i < tone.size(); ++i) ASSERT_NEAR(out.first[i], tone[i], 1e-6f) << i;
  EXPECT_EQ(low.value(0), 0.0f);
  EXPECT_NEAR(low.value(1), -50.0f, 3.0f);

  // Sibilance over the threshold cuts the 11 kHz part by the reduction; the 300 Hz part passes.
  const Signal hiss = sine(48000, 0.3f, 11000.0, 48000.0), body = sine(48000, 0.3f, 300.0, 48000.0);
  Signal mix(48000);
  for (std::size_t i = 0; i < mix.size(); ++i) mix[i] = hiss[i] + body[i];
  Rig rig("deesser", 48000.0f, params_of("deesser", {{"threshold_db", -40}, {"amount_db", 12}}));
  const auto cut = rig.run(mix);
  EXPECT_NEAR(rig.value(0), 12.0f, 0.05f);
  // Correlate the last 0.1 s with each tone: the hiss comes out 12 dB down, the body whole.
  auto gain_at = [&](const Signal& ref) {
    double num = 0, den = 0;
    for (std::size_t i = 43200; i < 48000; ++i) num += cut.first[i] * ref[i], den += ref[i] * ref[i];
    return num / den;
  };
  EXPECT_NEAR(20.0 * std::log10(std::fabs(gain_at(hiss))), -12.0, 0.5);
  EXPECT_NEAR(gain_at(body), 1.0, 0.02);
}

TEST(DeEsser, AmountZeroPassesTheInput) {
  Rig rig("deesser", 48000.0f, params_of("deesser", {{"amount_db", 0}, {"threshold_db", -60}}));
  const Signal in = noise(9600, 0.8f);
  const auto out = rig.run(in);
  for (std::size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out.first[i], in[i], 1e-6f) << i;
  EXPECT_EQ(rig.value(0), 0.0f);
}

TEST(DeEsser, ReductionSmoothingIsPerSample) {
  // A loud hiss far over the threshold: the target jumps to the amount within the 0.5 ms attack,
  // then the reduction closes 0.5 % of the gap per sample, at any rate.
  for (float rate : {48000.0f, 96000.0f}) {
    Rig rig("deesser", rate, params_of("deesser", {{"threshold_db", -60}, {"amount_db", 10}}));
    rig.run(sine(200, 0.9f, 9000.0, rate), nullptr, nullptr, nullptr, 200);
    EXPECT_NEAR(rig.value(0), 10.0f * (1.0f - std::pow(0.995f, 200.0f)), 0.3f) << rate;
  }
}

TEST(DeEsser, ScopesCarryTheMidOfInputAndOutput) {
  Rig rig("deesser", 48000.0f, params_of("deesser", {{"threshold_db", -60}, {"amount_db", 24}}));
  const Signal l = noise(512, 0.5f, 3), r = noise(512, 0.5f, 4);
  const auto out = rig.run(l, &r);
  const auto in_mid = rig.tap(2, 512), out_mid = rig.tap(3, 512);
  for (std::size_t i = 0; i < 512; ++i) {
    ASSERT_EQ(in_mid[i], (l[i] + r[i]) * 0.5f);
    ASSERT_EQ(out_mid[i], (out.first[i] + out.second[i]) * 0.5f);
  }
}

// Both followers and the split filters end on zero in silence, not on subnormal values that
// their own rounding would keep forever (and that cost many times more per sample).
TEST(DeEsser, SilenceSettlesOnExactZeros) {
  Rig rig("deesser", 48000.0f, params_of("deesser", {{"threshold_db", -60}}));
  rig.run(noise(4800, 0.9f));
  rig.run(constant(48000 * 6, 0.0f), nullptr, nullptr, nullptr, 1024);
  const auto& d = dynamic_cast<DeEsser&>(*rig.device);
  EXPECT_EQ(d.envelope(), 0.0f);
  EXPECT_EQ(d.reduction_db(), 0.0f);
  EXPECT_EQ(rig.value(1), -180.0f);
}

TEST(DeEsser, ResetClearsEnvelopeAndReduction) {
  Rig rig("deesser", 48000.0f, params_of("deesser", {{"threshold_db", -60}}));
  rig.run(sine(4800, 0.9f, 9000.0, 48000.0));
  rig.device->reset();
  const auto& d = dynamic_cast<DeEsser&>(*rig.device);
  EXPECT_EQ(d.reduction_db(), 0.0f);
  EXPECT_EQ(d.envelope(), 0.0f);
  const auto out = rig.run(constant(64, 0.0f));
  EXPECT_EQ(peak_of(out.first), 0.0f);  // the filters' states are clear too
}

}  // namespace
}  // namespace hm::testing
