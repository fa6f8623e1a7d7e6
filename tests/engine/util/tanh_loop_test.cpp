#include "engine/util/tanh_loop.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace hm {
namespace {

// Distance in f32 steps between the result and tanh worked in long double.
int ulps_from_exact(float x) {
  const float exact = static_cast<float>(std::tanh(static_cast<long double>(x)));
  const float got = tanh_loop(x);
  const auto a = std::bit_cast<std::int32_t>(exact), b = std::bit_cast<std::int32_t>(got);
  return std::abs(a - b);
}

TEST(TanhLoop, WithinOneStepOfTheExactValueAcrossTheRange) {
  int worst = 0;
  float at = 0.0f;
  // Logarithmic sweep from 1e-30 to 30 on both signs, plus every small f32 around 0.3.
  for (double v = 1e-30; v < 30.0; v *= 1.0007)
    for (float x : {static_cast<float>(v), -static_cast<float>(v)})
      if (const int u = ulps_from_exact(x); u > worst) worst = u, at = x;
  for (float x = 0.29f; x < 0.31f; x = std::nextafter(x, 1.0f))
    if (const int u = ulps_from_exact(x); u > worst) worst = u, at = x;
  EXPECT_LE(worst, 1) << "at " << at;
}

TEST(TanhLoop, EdgesOfItsDomain) {
  EXPECT_EQ(tanh_loop(0.0f), 0.0f);
  EXPECT_EQ(tanh_loop(25.0f), 1.0f);
  EXPECT_EQ(tanh_loop(-1e30f), -1.0f);
  EXPECT_EQ(tanh_loop(std::numeric_limits<float>::infinity()), 1.0f);
  EXPECT_TRUE(std::isnan(tanh_loop(std::numeric_limits<float>::quiet_NaN())));
  EXPECT_EQ(tanh_loop(1e-38f), 1e-38f);  // subnormal-adjacent: tanh x = x
}

}  // namespace
}  // namespace hm
