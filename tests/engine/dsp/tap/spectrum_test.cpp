#include "engine/dsp/tap/spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace hm {
namespace {

TEST(TapSpectrum, SineOnABinCentreReadsAboutZeroDb) {
  TapSpectrum s(8192);
  ASSERT_EQ(s.size(), 8192u);
  ASSERT_EQ(s.magnitudes().size(), 4096u);
  for (float m : s.magnitudes()) ASSERT_EQ(m, -140.0f);
  Tap tap(8192);
  const int bin = 512;
  for (int i = 0; i < 8192; ++i) tap.write(static_cast<float>(std::sin(2 * std::numbers::pi * bin * i / 8192.0)));
  s.analyze(tap);
  EXPECT_NEAR(s.magnitudes()[bin], 0.0f, 0.05f);
  EXPECT_LT(s.magnitudes()[bin + 4], -100.0f);
}

TEST(TapSpectrum, ShortTapIsZeroPaddedInFront) {
  TapSpectrum s(16);
  Tap tap(4);  // holds fewer values than the transform
  for (int i = 0; i < 4; ++i) tap.write(1.0f);
  s.analyze(tap);
  // Four ones at the end of a 16-point Hann window: a small, finite, non-floor DC reading.
  EXPECT_GT(s.magnitudes()[0], -40.0f);
  EXPECT_LT(s.magnitudes()[0], 0.0f);
}

TEST(TapSpectrum, TinySizes) {
  EXPECT_EQ(TapSpectrum(0).size(), 1u);
  EXPECT_EQ(TapSpectrum(1).magnitudes().size(), 0u);
  EXPECT_EQ(TapSpectrum(1000).size(), 1024u);
  TapSpectrum one(1);
  Tap tap(2);
  one.analyze(tap);  // nothing to transform, nothing breaks
}

}  // namespace
}  // namespace hm
