#include "engine/dsp/more/multiband.h"

#include <cmath>

#include "engine/dsp/builtin/dynamics_fixture.h"

namespace hm::testing {
namespace {

MultibandCompressor& multiband(Rig& rig) { return dynamic_cast<MultibandCompressor&>(*rig.device); }

double rms_db(const Signal& s, std::size_t from) {
  double sum = 0.0;
  for (std::size_t i = from; i < s.size(); ++i) sum += static_cast<double>(s[i]) * s[i];
  return 10.0 * std::log10(sum / static_cast<double>(s.size() - from));
}

TEST(MultibandCompressor, BandsSumFlatWithThresholdsAtZeroDecibels) {
  const ParamMap flat = params_of("multiband", {{"low_threshold_db", 0}, {"mid_threshold_db", 0}, {"high_threshold_db", 0}});
  for (double hz : {30.0, 150.0, 400.0, 1000.0, 3000.0, 6000.0, 15000.0}) {
    Rig rig("multiband", 48000.0f, flat);
    const Signal in = sine(48000, 0.5f, hz, 48000);
    const Signal out = rig.run(in).first;
    EXPECT_NEAR(rms_db(out, 24000), rms_db(in, 24000), 0.01) << hz << " Hz";
    EXPECT_EQ(rig.value(0) + rig.value(1) + rig.value(2), 0.0f) << hz << " Hz";
  }
}

TEST(MultibandCompressor, HighCrossoverKeepsOneAndAHalfTimesTheLowOne) {
  // The rule is max(high, 1.5 x low): 500 and 800 Hz keep 800 Hz (an example elsewhere says
  // 750, which the rule does not give); only a high crossover under 750 Hz moves up to it.
  EXPECT_EQ(MultibandCompressor::high_crossover(500, 800), 800.0f);
  EXPECT_EQ(MultibandCompressor::high_crossover(500, 700), 750.0f);
  EXPECT_EQ(MultibandCompressor::high_crossover(150, 3000), 3000.0f);
  Rig rig("multiband", 48000.0f, params_of("multiband", {{"low_freq", 500}, {"high_freq", 700}}));
  const BiquadCoeffs lp = biquad_design(BiquadKind::LowPass, 48000.0f, 750.0f, 0.70710677f, 0.0f);
  for (std::size_t g : {1u, 2u, 4u}) EXPECT_EQ(multiband(rig).group(g)[1].s[0].coeffs.a1, lp.a1) << g;
  const BiquadCoeffs low = biquad_design(BiquadKind::HighPass, 48000.0f, 500.0f, 0.70710677f, 0.0f);
  EXPECT_EQ(multiband(rig).group(0)[0].s[3].coeffs.b1, low.b1);
}

TEST(MultibandCompressor, RatioOneNeverReducesButKeepsTheMakeUp) {
  Rig rig("multiband", 48000.0f,
          params_of("multiband", {{"low_ratio", 1}, {"mid_ratio", 0.5}, {"high_ratio", 1},
                                  {"low_threshold_db", -60}, {"mid_threshold_db", -60}, {"high_threshold_db", -60},
                                  {"low_gain_db", 6}, {"mid_gain_db", 6}, {"high_gain_db", 6}}));
  const Signal in = sine(24000, 0.5f, 1000, 48000);
  const Signal out = rig.run(in).first;
  EXPECT_EQ(rig.value(0) + rig.value(1) + rig.value(2), 0.0f);
  EXPECT_NEAR(rms_db(out, 12000) - rms_db(in, 12000), 6.0, 0.01);
}

TEST(MultibandCompressor, EachBandReducesByItsOwnThresholdAndRatio) {
  // A constant level sits in the low band only (the crossovers pass DC to it unchanged):
  // -6.02 dBFS is 13.98 dB over -20 at 2:1, so 6.99 dB of reduction.
  Rig rig("multiband");
  rig.run(constant(48000, 0.5f));
  EXPECT_NEAR(rig.value(0), 6.99f, 0.01f);
  EXPECT_LT(rig.value(1), 0.001f);  // only the step at the start reached them
  EXPECT_LT(rig.value(2), 0.001f);
  EXPECT_NEAR(rig.value(3), -6.02f, 0.01f);
  Rig steep("multiband", 48000.0f, params_of("multiband", {{"low_ratio", 10}, {"low_threshold_db", -30}}));
  steep.run(constant(48000, 0.5f));
  EXPECT_NEAR(steep.value(0), 0.9f * 23.98f, 0.01f);
}

TEST(MultibandCompressor, KeyDrivesEachBandByTheSameBandOfTheKey) {
  const Signal quiet = sine(24000, 0.01f, 1000, 48000), low_key = sine(24000, 0.5f, 60, 48000);
  Rig keyed("multiband");
  keyed.run(quiet, nullptr, &low_key);
  EXPECT_GT(keyed.value(0), 5.0f);  // the low band follows the loud low key
  EXPECT_EQ(keyed.value(1), 0.0f);  // the mid band hears the key's (empty) mid band, not the input
  // A key shorter than the block is ignored: the block runs as if there were none.
  Rig short_key("multiband"), none("multiband");
  const auto a = short_key.run(quiet, nullptr, &low_key, nullptr, 256, 1);
  const auto b = none.run(quiet);
  EXPECT_EQ(a.first, b.first);
  EXPECT_EQ(short_key.value(0), 0.0f);
}

TEST(MultibandCompressor, EmptyBlockKeepsEnvelopesAndReportsSilentDetectors) {
  Rig rig("multiband");
  rig.run(sine(24000, 0.5f, 100, 48000));
  const float low = rig.value(0);
  std::vector<float> none;
  rig.device->process(none, none, {});
  EXPECT_EQ(rig.value(0), low);
  for (std::size_t v : {3u, 4u, 5u}) EXPECT_EQ(rig.value(v), -180.0f);
}

TEST(MultibandCompressor, ScopesCarryTheMonoInputAndOutput) {
  Rig rig("multiband");
  const Signal l = constant(512, 0.2f), r = constant(512, 0.4f);
  rig.run(l, &r);
  EXPECT_FLOAT_EQ(rig.tap(6, 1)[0], 0.3f);
  EXPECT_EQ(rig.taps->taps[7].count(), 512u);
}

}  // namespace
}  // namespace hm::testing
