#include "engine/dsp/more/transient.h"

#include <cmath>

#include "engine/dsp/builtin/dynamics_fixture.h"

namespace hm::testing {
namespace {

// A hit: an instant rise and a 60 dB-per-second exponential decay of a 200 Hz tone.
Signal hit(std::size_t n, std::size_t at, float amp) {
  Signal s(n, 0.0f);
  for (std::size_t i = at; i < n; ++i) {
    const double t = static_cast<double>(i - at) / 48000.0;
    s[i] = static_cast<float>(amp * std::pow(10.0, -3.0 * t) * std::sin(2 * 3.14159265358979 * 200 * t + 1.5707963));
  }
  return s;
}

TEST(TransientShaper, BothAmountsZeroPassTheInputUnchanged) {
  Rig rig("transient");
  const Signal in = noise(48000, 0.8f), hits = hit(48000, 100, 1.0f);
  EXPECT_EQ(rig.run(in).first, in);
  EXPECT_EQ(rig.run(hits).first, hits);
  // From an earlier gain, setting both to 0 glides the gain back to exactly 0 dB.
  Rig moved("transient", 48000.0f, params_of("transient", {{"attack_db", 12}}));
  moved.run(hits);
  moved.device->apply_params(params_of("transient"));
  moved.run(constant(48000, 0.0f));
  EXPECT_NEAR(moved.value(0), 0.0f, 1e-30f);  // geometric glide: it ends among the denormals
  EXPECT_EQ(moved.run(in).first, in);
}

TEST(TransientShaper, SteadySineStillMovesTheDetector) {
  // A settled sine does not give F = S = H: the fast envelope rides each peak while the slow
  // one sags between them, and the hold envelope sits above the fast one, so both measures stay
  // above 0 and the amounts apply a steady gain. The detector as built gives, on a 1 kHz sine
  // at -6 dBFS, an average gain of +2.636 dB for attack +12 and -0.163 dB for sustain -12.
  auto settled_gain_db = [](double attack, double sustain) {
    Rig rig("transient", 48000.0f, params_of("transient", {{"attack_db", attack}, {"sustain_db", sustain}}));
    const Signal in = sine(96000, 0.5f, 1000, 48000);
    const Signal out = rig.run(in).first;
    double a = 0.0, b = 0.0;
    for (std::size_t i = 91200; i < in.size(); ++i) a += double(out[i]) * out[i], b += double(in[i]) * in[i];
    return 10.0 * std::log10(a / b);
  };
  const double attack = settled_gain_db(12, 0), sustain = settled_gain_db(0, -12);
  EXPECT_NEAR(attack, 2.636, 0.01);
  EXPECT_NEAR(sustain, -0.163, 0.01);
}

TEST(TransientShaper, AttackBoostsTheFrontOfAHitThenLetsGo) {
  Rig rig("transient", 48000.0f, params_of("transient", {{"attack_db", 12}}));
  const Signal in = hit(24000, 4800, 0.9f);
  const Signal out = rig.run(in, nullptr, nullptr, nullptr, 16).first;
  // The first few milliseconds rise by several dB (up to 12 where the lead reaches 9 dB).
  float most = 0.0f;
  for (std::size_t i = 4800; i < 4800 + 240; ++i)
    if (std::fabs(in[i]) > 0.1f) most = std::max(most, std::fabs(out[i] / in[i]));
  EXPECT_GT(20.0f * std::log10(most), 6.0f);
  EXPECT_LE(20.0f * std::log10(most), 12.0f + 1e-3f);
  EXPECT_LT(rig.value(0), 1.5f);  // 400 ms later the gain is back near 0 dB
}

TEST(TransientShaper, NegativeSustainShortensTheTail) {
  Rig rig("transient", 48000.0f, params_of("transient", {{"sustain_db", -12}}));
  // A step down by 20 dB: the fast envelope drops, the hold envelope stays, the gap reaches 9 dB.
  Signal in = square(24000, 0.5f);
  for (std::size_t i = 12000; i < in.size(); ++i) in[i] *= 0.1f;
  rig.run(in);
  EXPECT_NEAR(rig.value(0), -12.0f, 0.01f);
}

TEST(TransientShaper, SilenceGlidesTheGainToZeroAndAnEmptyBlockRepeatsIt) {
  Rig rig("transient", 48000.0f, params_of("transient", {{"attack_db", 12}}));
  rig.run(hit(2400, 100, 1.0f));
  const float held = rig.value(0);
  ASSERT_NE(held, 0.0f);
  std::vector<float> none;
  rig.device->process(none, none, {});
  EXPECT_EQ(rig.value(0), held);
  // Once every envelope has fallen to the -180 dB floor the measures are 0 and the gain glides home.
  rig.run(constant(3 * 48000, 0.0f));
  EXPECT_NEAR(rig.value(0), 0.0f, 1e-6f);
}

}  // namespace
}  // namespace hm::testing
