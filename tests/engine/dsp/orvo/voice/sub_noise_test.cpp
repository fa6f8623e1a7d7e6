/*
 * Renders the sub and noise generators in 64-sample blocks and checks the sound by its spectrum,
 * by counting steps or by exact comparison. Each block goes into freshly cleared buses, and the
 * direct bus, lane[2], is collected into one long signal. The generator state lives outside the
 * block loop, so it carries over from block to block. A signal measured by band_power must fill at
 * least one 16384-sample window, or the measure returns 0.
 */
#include "engine/dsp/orvo/voice/sub_noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dsp/orvo/tables/bank.h"
#include "engine/dsp/orvo/voice/spectrum.h"

namespace hm {
namespace {

constexpr float kRate = 48000.0f;

struct Stereo {
  std::vector<float> left, right;
};

// The flag b == 0 marks the first block of each call, so a second call on the same state raises it
// again.
Stereo noise_blocks(OrvoNoiseState& st, const OrvoNoiseSettings& s, std::size_t blocks) {
  Stereo out;
  for (std::size_t b = 0; b < blocks; ++b) {
    OrvoMixBuses buses;
    buses.clear(64);
    orvo_noise_render(st, s, kRate, b == 0, 64, buses);
    out.left.insert(out.left.end(), buses.lane[2][0], buses.lane[2][0] + 64);
    out.right.insert(out.right.end(), buses.lane[2][1], buses.lane[2][1] + 64);
  }
  return out;
}

// Route 3 leads to the direct bus, the one noise_blocks collects.
OrvoNoiseSettings noise(OrvoNoiseType type) {
  OrvoNoiseSettings s;
  s.type = static_cast<std::uint64_t>(type);
  s.level = 1.0f;
  s.route = 3;
  return s;
}

TEST(OrvoSub, PlaysItsShapeAtItsPitch) {
  const auto table = WavetableBank::table(0);
  // Note 60 an octave down: 440 x 2^((48 - 69) / 12), about 130.8 Hz.
  const float f = 440.0f * std::exp2((48.0f - 69.0f) / 12.0f);
  EXPECT_NEAR(f, 130.81f, 0.01f);
  OrvoSubState st;
  OrvoSubSettings s;
  s.freq = f;
  s.level = 1.0f;
  std::vector<float> y;
  // 256 blocks of 64 are 16384 samples, exactly one band_power window; with fewer, the ratio below
  // would be 0 / 0.
  for (int b = 0; b < 256; ++b) {
    OrvoMixBuses buses;
    buses.clear(64);
    orvo_sub_render(st, *table, s, kRate, b == 0, 64, buses);
    y.insert(y.end(), buses.lane[2][0], buses.lane[2][0] + 64);
    EXPECT_EQ(buses.lane[0][0][10], 0.0f);  // the default route skips the filters
  }
  // A sine: all power within a few bins of 130.8 Hz.
  const double total = testing::band_power(y, 1.0, 24000.0, kRate);
  // Bins are 48000 / 16384 = 2.93 Hz wide, so the band reaches about 5.5 bins to either side of
  // the tone, enough for the window's main lobe.
  EXPECT_GT(testing::band_power(y, 115.0, 147.0, kRate) / total, 0.9999);

  // Shapes past the square read the square.
  EXPECT_EQ(orvo_sub_frame(3.0, *table), 3u);
  EXPECT_EQ(orvo_sub_frame(9.0, *table), 3u);
  EXPECT_EQ(orvo_sub_frame(-1.0, *table), 0u);

  // Off but serving as a modulator, the sub keeps its cycle going.
  OrvoSubState idle;
  idle.phase = 1000u;
  orvo_sub_advance(idle, f, kRate, 64);
  EXPECT_EQ(idle.phase, 1000u + 64u * orvo_phase_increment(f, kRate));
}

TEST(OrvoNoise, DigitalNoiseStepsSixteenTimesPerCycle) {
  OrvoNoiseState st;
  st.seed(0xC0FFEEu);
  auto s = noise(OrvoNoiseType::digital);
  s.pitch = 69.0f;
  const auto y = noise_blocks(st, s, 750);  // one second
  std::size_t changes = 0;
  for (std::size_t k = 1; k < y.left.size(); ++k) {
    const bool l = y.left[k] != y.left[k - 1], r = y.right[k] != y.right[k - 1];
    EXPECT_EQ(l, r) << k;  // both channels tick together
    changes += l ? 1 : 0;
  }
  // Note 69 is 440 Hz, and 16 x 440 = 7040; the margin covers the ends of the second.
  EXPECT_NEAR(static_cast<double>(changes), 7040.0, 2.0);
  EXPECT_NE(y.left[1000], y.right[1000]);  // to different values
}

TEST(OrvoNoise, WidthColourAndTypes) {
  for (auto type : {OrvoNoiseType::white, OrvoNoiseType::pink, OrvoNoiseType::brown, OrvoNoiseType::digital}) {
    OrvoNoiseState st;
    st.seed(99u);
    auto s = noise(type);
    s.width = 0.0f;
    const auto mono = noise_blocks(st, s, 8);
    EXPECT_EQ(mono.left, mono.right);
    s.width = 1.0f;
    const auto wide = noise_blocks(st, s, 8);
    EXPECT_NE(wide.left, wide.right);
  }

  // Colour inside +/- 0.01 leaves the noise as it is; darker and thinner move its balance.
  auto band_ratio = [](float color) {
    // A fresh state with the same seed on each call, so the ratios compare colours rather than
    // different stretches of noise.
    OrvoNoiseState st;
    st.seed(5u);
    auto s = noise(OrvoNoiseType::white);
    s.color = color;
    const auto y = noise_blocks(st, s, 256);
    return testing::band_power(y.left, 8000.0, 20000.0, kRate) / testing::band_power(y.left, 50.0, 400.0, kRate);
  };
  OrvoNoiseState a, b;
  a.seed(5u);
  b.seed(5u);
  auto flat = noise(OrvoNoiseType::white);
  const auto plain = noise_blocks(a, flat, 4);
  flat.color = 0.0099f;
  EXPECT_EQ(noise_blocks(b, flat, 4).left, plain.left);
  const double white = band_ratio(0.0f);
  EXPECT_LT(band_ratio(-1.0f), white * 0.01);
  EXPECT_GT(band_ratio(1.0f), white * 10.0);

  // Pink and brown tilt downwards, white stays flat.
  auto tilt = [](OrvoNoiseType type) {
    OrvoNoiseState st;
    st.seed(17u);
    // 4096 blocks fill 16 windows, whose average steadies the random band powers.
    const auto y = noise_blocks(st, noise(type), 256 * 16);
    // The upper band is 32 times as wide (6400 Hz against 200 Hz), so the factor brings white to 0
    // dB; pink, with equal power per octave, lands at 10 log10(32), about 15 dB.
    return 10.0 * std::log10(testing::band_power(y.left, 200.0, 400.0, kRate) /
                             testing::band_power(y.left, 6400.0, 12800.0, kRate) * 32.0);
  };
  EXPECT_NEAR(tilt(OrvoNoiseType::white), 0.0, 1.0);
  EXPECT_NEAR(tilt(OrvoNoiseType::pink), 15.0, 2.0);  // 3 dB per octave over five octaves
  EXPECT_GT(tilt(OrvoNoiseType::brown), 25.0);
}

TEST(OrvoNoise, SeedsTwoDifferentStreams) {
  // Extreme seeds, 0 among them, must not leave a generator at zero.
  for (std::uint32_t v : {0u, 1u, 0xFFFFFFFFu, 0x12345678u}) {
    OrvoNoiseState st;
    st.seed(v);
    EXPECT_NE(st.generator[0], 0u);
    EXPECT_NE(st.generator[1], 0u);
    EXPECT_NE(st.generator[0], st.generator[1]);
  }
}

}  // namespace
}  // namespace hm
