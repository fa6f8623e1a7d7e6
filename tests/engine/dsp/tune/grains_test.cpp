/*
 * Checks two parts of the grain resynthesis on their own: the interpolation table and the shape
 * chosen for a single grain. The table is read row by row. The grain shape comes from one
 * shift_grain call per case, on a silent ring with a 200-sample input period.
 */
#include "engine/dsp/tune/grains.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace hm {
namespace {

TEST(GrainSynth, InterpolationRowsSumToOneFromTheImpulseToTheSymmetricMiddle) {
  const GrainSynth g;
  const float* first = g.sinc_row(0);
  // Row 0 is a read exactly on tap 3, so a whole-sample position returns that sample unchanged.
  for (std::size_t j = 0; j < GrainSynth::kTaps; ++j) EXPECT_NEAR(first[j], j == 3 ? 1.0f : 0.0f, 1e-6f);
  const float* middle = g.sinc_row(128);
  EXPECT_NEAR(middle[3], 0.597f, 0.001f);
  for (std::size_t j = 0; j < GrainSynth::kTaps; ++j) EXPECT_NEAR(middle[j], middle[7 - j], 1e-6f);
  for (std::size_t k = 0; k < GrainSynth::kPhases; ++k) {
    float sum = 0.0f;
    for (std::size_t j = 0; j < GrainSynth::kTaps; ++j) sum += g.sinc_row(k)[j];
    // A row with another sum would make the level depend on the fractional read position.
    EXPECT_NEAR(sum, 1.0f, 1e-5f) << k;
  }
}

// Grains that read a whole input period on each side (down, no shift, formant up, formants
// following the pitch) keep their shape; only those reading less are marked short.
TEST(GrainSynth, OnlyGrainsReadingLessThanAPeriodOnASideAreShort) {
  const GrainSynth synth;
  const std::vector<float> silence(8192, 0.0f);
  const RingView ring{silence.data(), silence.size() - 1, 40000};
  const GrainFrame frame{40000, 0, ring, ring};
  const MarkChain marks;
  GrainSlot previous;
  previous.centre = 40000.0;
  // The expected values follow from the period of 200: p_out is 200 / pitch_ratio, half is the
  // smaller of p_out and 200 / read_rate, and gain is sqrt(p_out / half). A side reads half x
  // read_rate input samples: 100 x 2 = 200 is a full period, 200 x 0.8 = 160 is short.
  struct Case {
    const char* what;
    float pitch_ratio, read_rate;
    bool short_read;
    float p_out, half, gain;
  } cases[] = {
      {"down an octave", 0.5f, 1.0f, false, 400.0f, 200.0f, std::sqrt(2.0f)},
      {"formant up an octave", 1.0f, 2.0f, false, 200.0f, 100.0f, std::sqrt(2.0f)},
      {"up a fifth, formants following", 1.5f, 1.5f, false, 200.0f / 1.5f, 200.0f / 1.5f, 1.0f},
      {"up an octave", 2.0f, 1.0f, true, 100.0f, 100.0f, 1.0f},
      {"formant down, no shift", 1.0f, 0.8f, true, 200.0f, 200.0f, 1.0f},
      {"following past the read rate's limit", 2.2f, 2.0f, true, 200.0f / 2.2f, 200.0f / 2.2f, 1.0f},
  };
  for (const Case& c : cases) {
    const ShiftedGrain g = synth.shift_grain(frame, marks, previous, 200.0f, c.pitch_ratio, c.read_rate);
    EXPECT_EQ(g.short_read, c.short_read) << c.what;
    EXPECT_FLOAT_EQ(g.p_out, c.p_out) << c.what;
    EXPECT_FLOAT_EQ(g.half, c.half) << c.what;
    EXPECT_FLOAT_EQ(g.gain, c.gain) << c.what;  // silence: a short grain keeps the plain gain
  }
}

}  // namespace
}  // namespace hm
