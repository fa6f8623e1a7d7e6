#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/dsp/filters/duck_follower.h"

namespace hm {
namespace {

TEST(DuckFollower, LoudDryHoldsTheWetDownAndReleasesInTheGaps) {
  DuckFollower d;
  d.prepare(48000);
  float g = 1.0f;
  for (int i = 0; i < 48000; ++i) g = d.gain(0.5f, 1.0f);  // -6 dBFS: full amount
  EXPECT_NEAR(d.reduction_db, 24.0f, 1e-3f);
  EXPECT_NEAR(g, std::pow(10.0f, -24.0f / 20.0f), 1e-5f);
  // Half the amount at -35 dBFS (half-way between -45 and -25) with duck 1: 12 dB.
  DuckFollower h;
  h.prepare(48000);
  for (int i = 0; i < 48000; ++i) h.gain(std::pow(10.0f, -35.0f / 20.0f), 1.0f);
  EXPECT_NEAR(h.reduction_db, 12.0f, 0.01f);
  // Silence: the level falls in 40 ms (under -25 dBFS after about 90 ms), then the reduction
  // in 250 ms: a quarter second in, about half of it is left.
  for (int i = 0; i < 12000; ++i) g = d.gain(0.0f, 1.0f);
  EXPECT_GT(d.reduction_db, 24.0f / std::exp(1.0f));
  EXPECT_LT(d.reduction_db, 24.0f * 0.7f);
  for (int i = 0; i < 480000; ++i) g = d.gain(0.0f, 1.0f);
  EXPECT_LT(d.reduction_db, 1e-15f);
  EXPECT_EQ(d.level, 0.0f);
  EXPECT_EQ(g, 1.0f);
}

TEST(DuckFollower, ReductionFollowsTheLevelBetweenItsBounds) {
  // A steady level settles at amount x 24 dB x its place between -45 and -25 dBFS, also right
  // at either bound.
  for (float db : {-60.0f, -45.1f, -45.0f, -44.95f, -40.0f, -35.0f, -25.05f, -25.0f, -24.95f, -6.0f}) {
    DuckFollower d;
    d.prepare(48000);
    const float level = std::pow(10.0f, db / 20.0f);
    for (int i = 0; i < 96000; ++i) d.gain(level, 0.5f);
    const float share = std::clamp((20.0f * std::log10(level) + 45.0f) / 20.0f, 0.0f, 1.0f);
    EXPECT_NEAR(d.reduction_db, 12.0f * share, 1e-3f) << db;
  }
}

TEST(DuckFollower, OffAtNilAmountOnceTheReductionIsGone) {
  DuckFollower d;
  d.prepare(48000);
  d.level = 0.3f;
  EXPECT_EQ(d.gain(1.0f, 0.0f), 1.0f);
  EXPECT_EQ(d.level, 0.0f);  // at rest, not following
  // A reduction left over still releases after the amount went to zero.
  d.reduction_db = 6.0f;
  EXPECT_LT(d.gain(1.0f, 0.0f), 1.0f);
  EXPECT_LT(d.reduction_db, 6.0f);
  // Quiet input below -45 dBFS never ducks; NaN does not stick in the follower.
  DuckFollower q;
  q.prepare(48000);
  for (int i = 0; i < 4800; ++i) EXPECT_EQ(q.gain(0.005f, 1.0f), 1.0f);
  q.gain(std::nanf(""), 1.0f);
  EXPECT_EQ(q.level, 0.0f);
}

}  // namespace
}  // namespace hm
