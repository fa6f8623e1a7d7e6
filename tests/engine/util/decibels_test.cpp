#include "engine/util/decibels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace hm {
namespace {

std::int64_t ulps(float a, float b) {
  return std::abs(static_cast<std::int64_t>(std::bit_cast<std::int32_t>(a)) - std::bit_cast<std::int32_t>(b));
}

// Against the double-precision value rounded once, over `next`'s sweep from `first` below
// `last`: never more than one unit in the last place away, and nearly always the same float.
template <class Fast, class Exact, class Next>
void expect_correctly_rounded(float first, float last, Next next, Fast fast, Exact exact) {
  long same = 0, total = 0;
  std::int64_t worst = 0;
  for (float x = first; x < last; x = next(x), ++total) {
    const float want = static_cast<float>(exact(static_cast<double>(x)));
    const float got = fast(x);
    worst = std::max(worst, ulps(got, want));
    same += got == want;
  }
  EXPECT_LE(worst, 1);
  EXPECT_GT(same, total * 999 / 1000);
}

TEST(Decibels, PowerToDbIsCorrectlyRoundedAlmostAlways) {
  expect_correctly_rounded(
      1e-30f, 1e30f, [](float p) { return p * 1.0001237f; }, db_from_power,
      [](double p) { return 10.0 * std::log10(p); });
  EXPECT_EQ(db_from_power(1.0f), 0.0f);
  EXPECT_EQ(db_from_power(100.0f), 20.0f);
  EXPECT_EQ(db_from_power(1e-24f), static_cast<float>(10.0 * std::log10(double(1e-24f))));
}

TEST(Decibels, PowerToDbEdges) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(db_from_power(0.0f), -inf);
  EXPECT_EQ(db_from_power(inf), inf);
  EXPECT_TRUE(std::isnan(db_from_power(-1.0f)));
  EXPECT_TRUE(std::isnan(db_from_power(std::numeric_limits<float>::quiet_NaN())));
  const float sub = std::numeric_limits<float>::denorm_min() * 3.0f;
  EXPECT_EQ(db_from_power(sub), static_cast<float>(10.0 * std::log10(static_cast<double>(sub))));
}

TEST(Decibels, DbToGainIsCorrectlyRoundedAlmostAlways) {
  expect_correctly_rounded(
      -300.0f, 300.0f, [](float db) { return db + 0.00731f; }, gain_from_db,
      [](double db) { return std::pow(10.0, db / 20.0); });
  EXPECT_EQ(gain_from_db(0.0f), 1.0f);
  EXPECT_EQ(gain_from_db(-20.0f), 0.1f);
  EXPECT_EQ(gain_from_db(40.0f), 100.0f);
  EXPECT_EQ(gain_from_db(-1e6f), 0.0f);
  EXPECT_EQ(gain_from_db(1e6f), std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(gain_from_db(std::numeric_limits<float>::quiet_NaN())));
}

TEST(Decibels, ApproximateFormsStayWithinTheirBounds) {
  // Errors grow with the level only as far as f32 rounding of the level itself goes.
  double worst_db = 0.0, worst_rel = 0.0;
  for (float a = 1e-30f; a < 1e30f; a *= 1.000713f) {
    const double want = 20.0 * std::log10(double(a));
    worst_db = std::max(worst_db, std::fabs(amplitude_db_approx(a) - want) / (1e-5 + 2e-7 * std::fabs(want)));
  }
  EXPECT_LT(worst_db, 1.0);  // within 1e-5 dB + 2e-7 of the level: 2.2e-5 dB at -60 dB
  for (float db = -700.0f; db < 700.0f; db += 0.0137f) {
    const double want = std::pow(10.0, double(db) / 20.0);
    worst_rel = std::max(worst_rel, std::fabs(gain_from_db_approx(db) - want) / want / (3e-7 + 8e-9 * std::fabs(db)));
  }
  EXPECT_LT(worst_rel, 1.0);  // within 3e-7 + 8e-9 per dB, relative: 7.8e-7 at -60 dB
  EXPECT_EQ(gain_from_db_approx(0.0f), 1.0f);
  EXPECT_EQ(gain_from_db_approx(-0.0f), 1.0f);
  EXPECT_TRUE(std::isnan(gain_from_db_approx(std::numeric_limits<float>::quiet_NaN())));
  EXPECT_EQ(gain_from_db_approx(-1e9f), std::numeric_limits<float>::min());
  EXPECT_NEAR(amplitude_db_approx(std::numeric_limits<float>::infinity()), 771.0f, 1.0f);
}

}  // namespace
}  // namespace hm
