#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "engine/dsp/orvo/recipes/kinds.h"
#include "engine/dsp/orvo/recipes/recipe_frames.h"

namespace hm::recipes {
namespace {

using testing::Frame;
using testing::run_kind;

// Largest bin difference between two frames.
float distance(const Frame& a, const Frame& b) {
  float d = 0.0f;
  for (std::size_t k = 1; k < kFrameBins; ++k) d = std::max(d, std::abs(a[k] - b[k]));
  return d;
}

Frame spectrum_of(const std::vector<float>& cycle) {
  Frame f = testing::zero_frame();
  cycle_to_bins(cycle, f, kFrameBins);
  return f;
}

TEST(FmKind, ZeroIndexIsASine) {
  const Frame f = run_kind("fm", {1, 1, 4, 0, 0, 0}, 0.0f);
  EXPECT_NEAR(f[1].imag(), -1.0f, 1e-4f);
  EXPECT_NEAR(f[1].real(), 0.0f, 1e-4f);
  EXPECT_LT(distance(f, [] {
              Frame s = testing::zero_frame();
              s[1] = Complex(0.0f, -1.0f);
              return s;
            }()),
            1e-4f);
}

TEST(FmKind, NegativeIndexFixesTheOuterIndex) {
  // Index 2.5 at every x, the inner index sweeping from 0: at x = 0 the three operators
  // collapse to the two-operator pair at full index.
  EXPECT_EQ(run_kind("fm", {1, 2, -2.5f, 5, 3, 0}, 0.0f), run_kind("fm", {1, 2, 2.5f, 0, 0, 0}, 1.0f));
  EXPECT_NE(run_kind("fm", {1, 2, -2.5f, 5, 3, 0}, 1.0f), run_kind("fm", {1, 2, 2.5f, 0, 0, 0}, 1.0f));
}

TEST(FmKind, FeedbackSettlesBeforeTheUsedCycle) {
  // With feedback the used cycle follows two warm-up cycles: its spectrum is the settled
  // orbit's, not the first cycle's that starts from silent memory.
  const float fb = 1.6f;
  std::vector<float> first(kCycleSamples), third(kCycleSamples);
  float y1 = 0.0f, y2 = 0.0f;
  for (int pass = 0; pass < 3; ++pass) {
    for (std::size_t n = 0; n < kCycleSamples; ++n) {
      const float th = cycle_angle(n);
      const float y = std::sin(th + 1.5f * std::sin(th) + 0.5f * fb * (y1 + y2));
      y2 = y1;
      y1 = y;
      (pass == 0 ? first : third)[n] = y;
    }
  }
  const Frame got = run_kind("fm", {1, 1, 1.5f, 0, 0, 1.6f}, 1.0f);
  EXPECT_LT(distance(got, spectrum_of(third)), 1e-4f);
  EXPECT_GT(distance(got, spectrum_of(first)), 1e-3f);
}

TEST(SyncKind, MatchesTheSyncSweepRows) {
  // A saw at ratio 1 with its last 1/24 faded is "Saw Sync Sweep" at 0; with a full Hann
  // window a sine at ratio 1 is "Sine Sync Sweep" at 0.
  EXPECT_LT(distance(run_kind("sync", {0, 1, 1, 0, 0, 0}, 0.5f), testing::factory_frame(7, 0.0f)), 1e-4f);
  EXPECT_LT(distance(run_kind("sync", {2, 1, 1, 1, 0, 0}, 0.5f), testing::factory_frame(9, 0.0f)), 1e-4f);
  EXPECT_LT(distance(run_kind("sync", {0, 0, 1, 0, 0, 0}, 0.5f), run_kind("sync", {0, 1, 1, 0, 0, 0}, 0.5f)), 1e-6f);
}

TEST(PdKind, StartsAsCosines) {
  struct Case {
    float variant;
    Complex bin1;
  };
  // -cos is a sine partial of phase -pi/2, cos one of phase pi/2.
  for (const Case& c : {Case{0, {-1.0f, 0.0f}}, Case{2, {1.0f, 0.0f}}, Case{9, {-1.0f, 0.0f}}}) {
    const Frame f = run_kind("pd", {c.variant, 1, 0, 0, 0, 0}, 0.0f);
    EXPECT_LT(std::abs(f[1] - c.bin1), 1e-4f) << c.variant;
    EXPECT_LT(std::abs(f[2]), 1e-4f) << c.variant;
  }
  // The resonant variant is 0.3 sin + (1 - d) sin: mostly its fundamental, with a ramp's partials.
  const Frame r = run_kind("pd", {1, 1, 14, 0, 0, 0}, 0.0f);
  EXPECT_GT(std::abs(r[1]), std::abs(r[2]));
  EXPECT_GT(std::abs(r[2]), 1e-3f);
}

TEST(FoldKind, DriveFloor) {
  EXPECT_EQ(run_kind("fold", {0, 0, 0, 0, 0, 0}, 0.5f), run_kind("fold", {0, 0.05f, 0.05f, 0, 0, 0}, 0.5f));
  // Small drive through any folder leaves a nearly pure sine.
  for (float folder : {0.0f, 1.0f, 2.0f}) {
    const Frame f = run_kind("fold", {0, 0.05f, 0.05f, 0, folder, 0}, 0.0f);
    EXPECT_LT(std::abs(f[3]), 1e-3f * std::abs(f[1])) << folder;
  }
}

TEST(CrushKind, LevelsAndSteps) {
  // One bit of a square held over 256 steps is the square itself: the 50 % console pulse.
  EXPECT_EQ(run_kind("crush", {1, 1, 1, 256, 256, 0}, 0.5f), run_kind("chip", {0, 0, 0, 0, 0, 0}, 0.0f));
  // Wave 3 crushes a sine: at 12 bits and 2048 steps it is a sine.
  const Frame fine = run_kind("crush", {3, 12, 12, 2048, 2048, 0}, 0.5f);
  EXPECT_NEAR(std::abs(fine[1]), 1.0f, 2e-3f);
  EXPECT_LT(std::abs(fine[3]), 2e-3f);
  // 8 bits at 256 steps: the steps alias at harmonic 255 +- 1.
  const Frame saw = run_kind("crush", {0, 8, 2, 256, 256, 0}, 0.0f);
  EXPECT_GT(std::abs(saw[255]), 1e-4f);
}

TEST(ChipKind, PulseDuties) {
  // A pulse of duty w loses the harmonics that are multiples of 1 / w.
  struct Case {
    float x;
    std::size_t silent, sounding;
  };
  for (const Case& c : {Case{0.0f, 2, 1}, Case{1.0f / 3.0f, 4, 2}, Case{1.0f, 16, 8}, Case{1.0f / 6.0f, 32, 2}}) {
    const Frame f = run_kind("chip", {0, 0, 0, 0, 0, 0}, c.x);
    EXPECT_LT(std::abs(f[c.silent]), 1e-4f) << c.x;
    EXPECT_GT(std::abs(f[c.sounding]), 1e-2f) << c.x;
  }
  std::vector<float> cycle(kCycleSamples);
  chip_cycle({0, 0, 0, 0, 0, 0}, 1.0f / 6.0f, cycle);
  EXPECT_EQ(cycle[7679], 1.0f);  // 0.46875 * 16384 = 7680
  EXPECT_EQ(cycle[7680], -1.0f);
}

TEST(ChipKind, SteppedTriangleLevels) {
  for (auto [x, levels] : {std::pair{0.0f, 17u}, std::pair{1.0f, 5u}}) {
    std::vector<float> cycle(kCycleSamples);
    chip_cycle({1, 0, 0, 0, 0, 0}, x, cycle);
    EXPECT_EQ(std::set<float>(cycle.begin(), cycle.end()).size(), levels) << x;
    EXPECT_EQ(cycle[0], 0.0f);
  }
}

TEST(ChipKind, ShiftRegisterPatterns) {
  // An independent step of the 16-bit Galois register from the two seeds the sweep's ends use.
  auto expected = [](std::uint32_t seed, std::uint32_t steps, std::size_t e) {
    std::uint32_t r = seed;
    for (std::size_t i = 0; i < e % steps; ++i) r = (r & 1u) ? (r >> 1) ^ 0xB400u : r >> 1;
    return (r & 2u) ? 0.8f : -0.8f;
  };
  struct Case {
    float x;
    std::uint32_t seed, steps;
  };
  for (const Case& c : {Case{1.0f, 52073, 64}, Case{0.0f, 47188, 8}}) {
    std::vector<float> cycle(kCycleSamples);
    chip_cycle({3, 0, 0, 0, 0, 0}, c.x, cycle);
    for (std::size_t e = 0; e < 64; ++e) {
      ASSERT_EQ(cycle[e * 256], expected(c.seed, c.steps, e)) << c.x << " step " << e;
      ASSERT_EQ(cycle[e * 256 + 255], cycle[e * 256]);
    }
  }
  // Eight steps repeated eight times: only every eighth harmonic sounds.
  const Frame f = run_kind("chip", {3, 0, 0, 0, 0, 0}, 0.0f);
  for (std::size_t k = 1; k < 64; ++k)
    if (k % 8 != 0) {
      ASSERT_LT(std::abs(f[k]), 1e-4f) << k;
    }
}

}  // namespace
}  // namespace hm::recipes
