#include "engine/dsp/tune/grains.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hm {
namespace {

TEST(GrainSynth, InterpolationRowsSumToOneFromTheImpulseToTheSymmetricMiddle) {
  const GrainSynth g;
  const float* first = g.sinc_row(0);
  for (std::size_t j = 0; j < GrainSynth::kTaps; ++j) EXPECT_NEAR(first[j], j == 3 ? 1.0f : 0.0f, 1e-6f);
  const float* middle = g.sinc_row(128);
  EXPECT_NEAR(middle[3], 0.597f, 0.001f);
  for (std::size_t j = 0; j < GrainSynth::kTaps; ++j) EXPECT_NEAR(middle[j], middle[7 - j], 1e-6f);
  for (std::size_t k = 0; k < GrainSynth::kPhases; ++k) {
    float sum = 0.0f;
    for (std::size_t j = 0; j < GrainSynth::kTaps; ++j) sum += g.sinc_row(k)[j];
    EXPECT_NEAR(sum, 1.0f, 1e-5f) << k;
  }
}

}  // namespace
}  // namespace hm
