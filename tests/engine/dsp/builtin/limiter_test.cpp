/*
 * Checks a look-ahead limiter: its latency, its hard ceiling, and the meters for reduction, true
 * peak and loudness. Signals go through a Rig, and the output is compared with the input shifted
 * by the look-ahead. Many comparisons are exact on purpose: below the ceiling the samples must
 * come through bit for bit, and above it no rounding excess is allowed. Tests that measure
 * full-scale signals raise the ceiling to 0 dB, so that limiting doesn't alter the level being
 * read.
 */
#include "engine/dsp/builtin/limiter.h"

#include <limits>

#include "dynamics_fixture.h"

namespace hm::testing {
namespace {

// The default ceiling of -1 dB as a linear gain, about 0.891.
const float kCeiling = std::pow(10.0f, -1.0f / 20.0f);

TEST(Limiter, LatencyIsFiveMillisecondsAtEveryRate) {
  // The sample count is truncated: 44100 Hz gives 220.5 and so 220, and 199 Hz gives 0.995 and so
  // no look-ahead at all.
  for (auto [rate, samples] : {std::pair{48000.0f, 240u}, {44100.0f, 220u}, {96000.0f, 480u}, {192000.0f, 960u},
                               {199.0f, 0u}}) {
    Rig rig("limiter", rate);
    EXPECT_EQ(rig.device->latency(), samples) << rate;
  }
  EXPECT_EQ(Limiter().latency(), 240u);  // before the first prepare
}

TEST(Limiter, BelowTheCeilingTheOutputIsTheDelayedInput) {
  Rig rig("limiter");
  // A peak of 0.8 stays under 0.891, so the gain must remain exactly 1. The first 240 outputs are
  // the zeros the delay line starts with.
  const Signal in = noise(4800, 0.8f);
  const auto out = rig.run(in);
  for (std::size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out.first[i], i < 240 ? 0.0f : in[i - 240]) << i;
  EXPECT_EQ(rig.value(0), 0.0f);
}

TEST(Limiter, AnImpulseComesOutAtTheCeilingOneLookAheadLater) {
  Rig rig("limiter");
  Signal in = constant(1024, 0.0f);
  in[0] = 1.0f;
  const auto out = rig.run(in);
  // The gain has to be fully down when the delayed impulse leaves; a gain still on its way would
  // let it out above the ceiling.
  EXPECT_EQ(std::fabs(out.first[240]), kCeiling);
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (i == 240) continue;
    ASSERT_EQ(out.first[i], 0.0f) << i;
  }
}

TEST(Limiter, NoOutputSampleExceedsTheCeilingWhateverTheInput) {
  Signal wild = noise(48000, 4.0f, 11);
  // The step is odd, so the index alternates between even and odd and the spikes take both signs.
  // Even with 24 dB of gain, 1e30 stays finite in a float; the infinities and the NaN below cover
  // the rest.
  for (std::size_t i = 0; i < wild.size(); i += 997) wild[i] = (i & 1) ? 1e30f : -1e30f;
  wild[5000] = std::numeric_limits<float>::infinity();
  wild[7000] = -std::numeric_limits<float>::infinity();
  wild[9000] = std::numeric_limits<float>::quiet_NaN();
  const Signal right = sine(48000, 2.0f, 3000.0, 48000.0);
  for (double release : {10.0, 120.0, 1000.0})
    for (double gain : {-12.0, 0.0, 24.0})
      for (double ceiling : {-12.0, -1.0, 0.0}) {
        Rig rig("limiter", 48000.0f,
                params_of("limiter", {{"release_ms", release}, {"gain_db", gain}, {"ceiling_db", ceiling}}));
        const auto out = rig.run(wild, &right, nullptr, nullptr, 64);
        const float c = std::pow(10.0f, static_cast<float>(ceiling) / 20.0f);
        for (std::size_t i = 0; i < out.first.size(); ++i) {
          // No tolerance, and a NaN output fails too, since comparisons with NaN are false.
          ASSERT_LE(std::fabs(out.first[i]), c) << i << " release " << release << " gain " << gain;
          ASSERT_LE(std::fabs(out.second[i]), c) << i;
        }
        EXPECT_GT(rig.value(2), -120.0f);  // the loudness filters stay clean
      }
}

TEST(Limiter, TruePeakSeesBetweenTheSamplesHoldsAndFalls) {
  // A quarter-rate sine at 45 degrees: every stored sample is 0.5 x sqrt 2 of the true peak.
  Rig rig("limiter", 48000.0f, params_of("limiter", {{"ceiling_db", 0}}));
  Signal s(4800);
  // The samples sit at plus and minus 0.354, about -9 dB, while the curve between them reaches
  // 0.5, about -6 dB. A meter that looked only at samples would read 3 dB low.
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(std::numbers::pi_v<float> * (0.5f * i + 0.25f));
  rig.run(s);
  const float peak_db = 20.0f * std::log10(0.5f);
  EXPECT_NEAR(rig.value(4), peak_db, 0.1f);
  EXPECT_GT(rig.value(4), 20.0f * std::log10(peak_of(s)) + 2.5f);
  rig.run(constant(48000, 0.0f));  // one second of silence
  // value(1) falls by 20 dB in this second, while value(4) holds the highest peak.
  EXPECT_NEAR(rig.value(1), rig.value(4) - 20.0f, 0.2f);
  EXPECT_NEAR(rig.value(4), peak_db, 0.1f);
}

TEST(Limiter, ResetAndSilenceReadTheFloors) {
  Rig rig("limiter");
  rig.run(noise(9600, 0.9f));
  rig.device->reset();
  // The delay line must be empty after reset, or the old noise would come out here and lift the
  // readings off their floors.
  rig.run(constant(9600, 0.0f));
  EXPECT_EQ(rig.value(2), -120.0f);
  EXPECT_EQ(rig.value(3), -120.0f);
  EXPECT_EQ(rig.value(1), -180.0f);
  EXPECT_EQ(rig.value(4), -180.0f);
}

TEST(Limiter, LoudnessAgreesWithTheStandardsReferenceAtEveryRate) {
  for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
    // 997 Hz at 0 dBFS in one channel reads -3.01 LUFS.
    Rig rig("limiter", rate, params_of("limiter", {{"ceiling_db", 0}}));
    const Signal tone = sine(static_cast<std::size_t>(3.5 * rate), 1.0f, 997.0, rate);
    const Signal silent(tone.size(), 0.0f);
    rig.run(tone, &silent);
    EXPECT_NEAR(rig.value(2), -3.01f, 0.05f) << rate;
    EXPECT_NEAR(rig.value(3), -3.01f, 0.05f) << rate;

    // 1 kHz at -20 dBFS in both channels reads -20 LUFS, as standard meters show it.
    Rig both("limiter", rate);
    // Each channel alone would read about -23 LUFS; the two powers add 3 dB, which gives -20.
    both.run(sine(static_cast<std::size_t>(3.5 * rate), 0.1f, 1000.0, rate));
    EXPECT_NEAR(both.value(2), -20.0f, 0.05f) << rate;
    EXPECT_NEAR(both.value(3), -20.0f, 0.05f) << rate;
  }
}

TEST(Limiter, LoudnessUpdatesOncePerBlock) {
  Rig rig("limiter");
  const auto& lim = dynamic_cast<Limiter&>(*rig.device);
  EXPECT_EQ(lim.meter().block_len(), 4800u);
  // One sample short of the 4800-sample block, so the loudness stays at its floor until the next
  // run supplies the missing sample.
  rig.run(sine(4799, 0.5f, 1000.0, 48000.0), nullptr, nullptr, nullptr, 4799);
  EXPECT_EQ(rig.value(2), -120.0f);
  rig.run(sine(1, 0.5f, 1000.0, 48000.0));
  // The first block alone sets both (the first 240 samples of it are the look-ahead's silence).
  EXPECT_GT(rig.value(2), -20.0f);
  EXPECT_EQ(rig.value(2), rig.value(3));
  const float first = rig.value(2);
  rig.run(sine(4799, 0.5f, 1000.0, 48000.0), nullptr, nullptr, nullptr, 4799);
  EXPECT_EQ(rig.value(2), first);
}

}  // namespace
}  // namespace hm::testing
