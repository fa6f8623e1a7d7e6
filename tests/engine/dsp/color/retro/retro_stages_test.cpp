// The lo-fi colour box's stages, one module at a time behind the exact delay of the others.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/dsp/color/color_signals.h"
#include "engine/dsp/more/signals.h"
#include "retro_fixture.h"

namespace hm {
namespace {

using namespace hm::testing;

constexpr std::size_t kLag = 288;  // latency at 48000 Hz

// The generator as documented: 32-bit xorshift 13/17/5 from 0x2545F491, bipolar and unit
// numbers from the top 24 bits.
struct Xorshift {
  std::uint32_t x = 0x2545F491u;
  std::uint32_t step() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  }
  float bipolar() { return static_cast<float>(step() >> 8) / 8388608.0f - 1.0f; }
  float unit() { return static_cast<float>(step() >> 8) / 16777216.0f; }
};

// The noise pair of the first `n` frames at 48000 Hz, noise 1 with the transport running. The
// wow drift draws its target and hold right after frame 0's noise; at 0.6 Hz the next draw is
// at least 32000 frames away.
Stereo expected_noise(int type, std::size_t n) {
  Xorshift g;
  Stereo out{std::vector<float>(n), std::vector<float>(n)};
  Biquad hp[2], shelf[2], dust[2], rumble[2];
  for (int ch = 0; ch < 2; ++ch) {
    hp[ch].coeffs = biquad_design(BiquadKind::HighPass, 48000, 1800, 0.6f, 0);
    shelf[ch].coeffs = biquad_design(BiquadKind::HighShelf, 48000, 7000, 0.6f, 4);
    dust[ch].coeffs = biquad_design(BiquadKind::BandPass, 48000, 2500, 0.5f, 0);
    rumble[ch].coeffs = biquad_design(BiquadKind::LowPass, 48000, 28, 0.707f, 0);
  }
  float crackle = 0, gain[2] = {1, 1};
  for (std::size_t i = 0; i < n; ++i) {
    float v[2];
    if (type == 1) {
      for (int ch = 0; ch < 2; ++ch) v[ch] = 0.035f * shelf[ch].process(hp[ch].process(g.bipolar() + 1e-20f));
    } else {
      if (15.5f / 48000.0f > g.unit()) {
        const float a = g.unit();
        const float size = 0.08f + 0.5f * a * a * a;
        crackle = g.bipolar() > 0 ? size : -size;
        gain[0] = 0.6f + 0.4f * g.unit();
        gain[1] = 0.6f + 0.4f * g.unit();
      }
      const float c = crackle;
      crackle = c * 0.86f;
      const float k = c * (0.7f + 0.3f * g.bipolar());
      for (int ch = 0; ch < 2; ++ch) {
        const float d = dust[ch].process(0.03f * g.bipolar() + 1e-20f);
        const float r = rumble[ch].process(0.25f * g.bipolar() + 1e-20f);
        v[ch] = gain[ch] * k + d + r;
      }
    }
    out.left[i] = v[0];
    out.right[i] = v[1];
    if (i == 0) g.bipolar(), g.unit();  // the wow drift's first target and hold
  }
  return out;
}

TEST_F(RetroTest, NoiseFollowsTheGeneratorAndSeedBitForBit) {
  for (int type : {0, 1}) {
    build(quiet_retro({{"noise", 1}, {"noise_type", type}}));
    const Stereo out = silence(24000, true, 100);
    const Stereo want = expected_noise(type, out.left.size() - kLag);
    for (std::size_t i = 0; i < kLag; ++i) ASSERT_EQ(out.left[i], 0.0f) << i;
    for (std::size_t i = kLag; i < out.left.size(); ++i) {
      ASSERT_EQ(out.left[i], want.left[i - kLag]) << "type " << type << " frame " << i;
      ASSERT_EQ(out.right[i], want.right[i - kLag]) << "type " << type << " frame " << i;
    }
    EXPECT_GT(taps->value(Retro::kNoisePeak), 0.0f);
  }
}

TEST_F(RetroTest, NoiseFadesWithTheTransportAndThenStandsStill) {
  build(quiet_retro({{"noise", 1}, {"noise_type", 1}}));
  const float playing = rms(silence(4800, true).left, kLag);
  EXPECT_GT(playing, 0.005f);
  // One 60 ms time constant after the stop (the output is the latency late).
  const Stereo fading = silence(2880 + kLag + 240, false);
  EXPECT_NEAR(rms(fading.left, 2880 + kLag - 240) / playing, std::exp(-1.0f), 0.08f);
  silence(48000, false);
  EXPECT_EQ(taps->value(Retro::kNoisePeak), 0.0f);
  // Stopped, the generator stands still apart from the wow drift's rare draws.
  ASSERT_GT(retro->drift_countdown(), 2000u);
  const std::uint32_t rng = retro->rng_state();
  EXPECT_EQ(silence(1024, false).peak(), 0.0f);
  EXPECT_EQ(retro->rng_state(), rng);
  // Starting the transport fades it back in.
  EXPECT_GT(rms(silence(9600, true).left, 4800), 0.8f * playing);
}

TEST_F(RetroTest, HumIsMonoWithThePeriodOfTheMains) {
  build(quiet_retro({{"noise", 1}, {"noise_type", 2}}));
  const Stereo out = silence(4800);
  EXPECT_EQ(out.left, out.right);
  for (std::size_t i = kLag; i + 960 < out.left.size(); ++i) ASSERT_NEAR(out.left[i], out.left[i + 960], 1e-4f) << i;
  EXPECT_NEAR(tone_amplitude(out.left, 50, 48000, 1920), 0.04 * 0.6, 1e-3);  // three whole cycles
  build(quiet_retro({{"noise", 1}, {"noise_type", 3}}));
  EXPECT_NEAR(tone_amplitude(silence(4800).left, 60, 48000, 1600), 0.04 * 0.6, 1e-3);
}

// The frames after `from` where the output takes a new value.
std::vector<std::size_t> change_points(const std::vector<float>& v, std::size_t from) {
  std::vector<std::size_t> at;
  for (std::size_t i = from + 1; i < v.size(); ++i)
    if (std::fabs(v[i] - v[i - 1]) > 1e-6f) at.push_back(i);  // blending may leave an ulp
  return at;
}

TEST_F(RetroTest, DigitalHoldsAtItsRateAndQuantisesToItsBits) {
  build(quiet_retro({{"digital", 1}, {"bits", 4}, {"rate_hz", 1000}}));
  const Stereo in{noise(48000, 0.9f), noise(48000, 0.9f, 21)};
  const Stereo out = run(in);
  for (float v : out.left) ASSERT_NEAR(v * 8.0f, std::round(v * 8.0f), 1e-5f) << v;  // multiples of 1/8
  const auto at = change_points(out.left, kLag);
  ASSERT_GT(at.size(), 800u);
  for (std::size_t k = 1; k < at.size(); ++k) {
    const std::size_t gap = at[k] - at[k - 1];
    ASSERT_LE(std::abs(static_cast<long>(gap) - 48 * std::lround(gap / 48.0)), 1) << gap;  // 48 frames a hold
    ASSERT_GE(gap, 47u);
  }
  // Each held value is the input of its first frame, rounded to the step.
  for (std::size_t k = 0; k < at.size(); k += 50)
    EXPECT_NEAR(out.left[at[k]], std::round(8.0f * in.left[at[k] - kLag]) / 8.0f, 1e-6f) << at[k];

  // At or above the host rate the hold refreshes every frame and only the quantisation is left;
  // 16 bits is a step of 2^-15.
  build(quiet_retro({{"digital", 1}, {"bits", 16}, {"rate_hz", 48000}}));
  const Stereo fine = run(in);
  for (std::size_t i = kLag; i < in.left.size(); ++i)
    ASSERT_NEAR(fine.left[i], std::round(32768.0f * in.left[i - kLag]) / 32768.0f, 2e-7f) << i;

  // Half the amount blends half way to the held value.
  build(quiet_retro({{"digital", 0.5}, {"bits", 2}, {"rate_hz", 48000}}));
  const Stereo half = run(in);
  for (std::size_t i = kLag; i < in.left.size(); i += 97) {
    const float x = in.left[i - kLag];
    ASSERT_NEAR(half.left[i], 0.5f * x + 0.5f * std::round(2.0f * x) / 2.0f, 1e-6f) << i;
  }
}

TEST_F(RetroTest, FullDriveFlattensLoudSignalsAndLiftsQuietOnes) {
  build(quiet_retro({{"distort", 1}}));
  const auto quiet = sine(9600, 1000, 48000, 0.001f);
  const double gain = tone_amplitude(run({quiet, quiet}).left, 1000, 48000, 4800) / 0.001;
  EXPECT_NEAR(gain, std::pow(13.0, 0.25), 0.05);  // the curve's slope at rest
  build(quiet_retro({{"distort", 1}}));
  const auto loud = sine(9600, 1000, 48000, 1.0f);
  const Stereo out = run({loud, loud});
  float peak = 0;
  for (std::size_t i = 4800; i < out.left.size(); ++i) peak = std::max(peak, std::fabs(out.left[i]));
  EXPECT_NEAR(peak, std::pow(13.0f, -0.75f), 0.03f);  // tanh(13 u) x 13^-0.75, near a square wave
  EXPECT_GT(rms(out.left, 4800), 0.8f * peak);  // a sine would be 0.71 of its peak
}

TEST_F(RetroTest, SpaceAddsADarkStereoRoomThatDiesAway) {
  build(quiet_retro({{"space", 1}}));
  Stereo in{std::vector<float>(48000), std::vector<float>(48000)};
  in.left[0] = in.right[0] = 1.0f;
  const Stereo out = run(in);
  EXPECT_FLOAT_EQ(out.left[kLag], 0.7f);  // the dry share, before the room answers
  EXPECT_EQ(out.left[kLag + 1], 0.0f);
  EXPECT_NE(out.left, out.right);
  const auto energy = [&](std::size_t from, std::size_t to) {
    double e = 0;
    for (std::size_t i = from; i < to; ++i) e += double(out.left[i]) * out.left[i] + double(out.right[i]) * out.right[i];
    return e;
  };
  EXPECT_GT(energy(kLag + 1, kLag + 4800), 0.01);
  EXPECT_LT(energy(24000, 48000), 1e-6 * energy(kLag + 1, kLag + 4800));
}

TEST_F(RetroTest, TapeDropoutsDipByAtMostNinetyPercentOfTheAmount) {
  build(quiet_retro({{"magnetic", 1}}));
  ProcessContext ctx;
  std::vector<float> l(480), r(480);
  float lowest = 1;
  int dips = 0;
  bool in_dip = false;
  for (int b = 0; b < 3000; ++b) {  // 30 s
    retro->process(l, r, ctx);
    lowest = std::min(lowest, retro->dropout_gain());
    const bool dipped = retro->dropout_gain() < 0.95f;
    dips += dipped && !in_dip;
    in_dip = dipped;
  }
  EXPECT_GE(lowest, 0.1f - 1e-3f);
  EXPECT_LT(lowest, 0.6f);
  EXPECT_NEAR(dips, 21, 12);  // 0.7 a second
}

TEST_F(RetroTest, TapeWarmsTheLowsAndSoftensTheTop) {
  // Three quiet tones at once, so that a dropout would touch all of them alike.
  build(quiet_retro({{"magnetic", 1}}));
  const auto low = sine(48000, 80, 48000, 0.003f), mid = sine(48000, 1000, 48000, 0.003f),
             top = sine(48000, 16000, 48000, 0.003f);
  std::vector<float> in(48000);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = low[i] + mid[i] + top[i];
  const auto out = run({in, in}).left;
  const double mid_gain = tone_amplitude(out, 1000, 48000, 24000);
  EXPECT_GT(tone_amplitude(out, 80, 48000, 24000) / mid_gain, 1.4);    // the +4 dB head bump
  EXPECT_LT(tone_amplitude(out, 16000, 48000, 24000) / mid_gain, 0.4);  // the 9 kHz low-pass
}

TEST_F(RetroTest, WobbleSwingsThePitchBothWays) {
  build(quiet_retro({{"wobble", 1}}));
  float low = 0, high = 0;
  for (int b = 0; b < 200; ++b) {  // 4 s
    silence(960);
    low = std::min(low, taps->value(Retro::kPitchCents));
    high = std::max(high, taps->value(Retro::kPitchCents));
  }
  // About 17 cents of wow at 0.6 Hz, with the flutter and the drift on top.
  EXPECT_LT(low, -10.0f);
  EXPECT_GT(high, 10.0f);
  EXPECT_GT(low, -40.0f);
  EXPECT_LT(high, 40.0f);
}

// A wobble rate so low against the host rate that a drift hold rounds to no frames must not
// wrap the countdown to four billion: a new target comes on the next frame instead.
TEST_F(RetroTest, DriftHoldOfNoFramesDoesNotWrapTheCountdown) {
  build(quiet_retro({{"wobble", 1}, {"wobble_rate_hz", 8}}), 10.0f);
  for (int i = 0; i < 20; ++i) {
    silence(1);
    ASSERT_EQ(retro->drift_countdown(), 0u) << i;
  }
  // At a real rate the fastest wow still holds each target for at least 0.05 s.
  build(quiet_retro({{"wobble", 1}, {"wobble_rate_hz", 8}}));
  silence(1);
  EXPECT_GE(retro->drift_countdown(), 2398u);
}

}  // namespace
}  // namespace hm
