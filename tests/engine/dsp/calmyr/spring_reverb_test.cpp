/*
 * Checks a stereo reverb built from six diffusers and two delay lines, one heard on the left and
 * one on the right. Preparing it for a sample rate fixes the ring sizes, and an impulse must then
 * come back after exactly those lengths. Clearing must empty the rings without resizing them.
 */
#include "engine/dsp/calmyr/spring_reverb.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hm {
namespace {

TEST(SpringReverb, SizesItsRingsForTheRate) {
  SpringReverb s;
  s.prepare(48000.0f);
  const std::size_t diffusers[] = {148, 225, 302, 427, 542, 667};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(s.diffusers()[i].buffer.size(), diffusers[i]);
  EXPECT_EQ(s.line_a().buffer.size(), 1790u);
  EXPECT_EQ(s.line_b().buffer.size(), 2107u);
}

TEST(SpringReverb, WithoutFeedbackEachLineAnswersOnceAtItsLength) {
  SpringReverb s;
  s.prepare(48000.0f);
  std::vector<float> left, right;
  for (int i = 0; i < 6000; ++i) {
    const auto o = s.tick(i == 0 ? 1.0f : 0.0f, i == 0 ? 1.0f : 0.0f, 1.0f, 0.0f, 1.0f);
    left.push_back(o.left);
    right.push_back(o.right);
  }
  // The search starts at frame 1 because the dry impulse goes in at frame 0.
  auto first_wet = [](const std::vector<float>& x) {
    for (std::size_t i = 1; i < x.size(); ++i)
      if (x[i] != 0.0f) return i;
    return x.size();
  };
  EXPECT_EQ(first_wet(left), 1790u);
  EXPECT_EQ(first_wet(right), 2107u);
  // Six diffusers each let -0.62 of an impulse straight through; the lines add 0.7 x wet of it.
  const double first = 0.7 * std::pow(0.62, 6);  // about 0.039760
  EXPECT_NEAR(left[1790], first, 1e-6);
  EXPECT_NEAR(right[2107], first, 1e-6);
}

TEST(SpringReverb, DryPassesAtWetZeroAndClearSilencesTheTail) {
  SpringReverb s;
  s.prepare(44100.0f);
  // 3000 frames outlast the longer line, so there is a tail to clear although wet 0 hides it.
  for (int i = 0; i < 3000; ++i) {
    const auto o = s.tick(0.3f, -0.2f, 0.5f, 0.9f, 0.0f);
    ASSERT_EQ(o.left, 0.3f);
    ASSERT_EQ(o.right, -0.2f);
  }
  const auto sizes = s.line_a().buffer.size();
  s.clear();
  EXPECT_EQ(s.line_a().buffer.size(), sizes);  // cleared in place
  for (int i = 0; i < 5000; ++i) {
    const auto o = s.tick(0.0f, 0.0f, 0.5f, 0.9f, 1.0f);
    ASSERT_EQ(o.left, 0.0f);
    ASSERT_EQ(o.right, 0.0f);
  }
}

}  // namespace
}  // namespace hm
