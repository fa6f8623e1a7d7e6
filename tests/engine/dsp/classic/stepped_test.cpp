// The classic compressors' allowed settings: log-nearest steps, switches, and clean decimals.
#include <gtest/gtest.h>

#include <limits>

#include "engine/catalog/catalog.h"

namespace hm {
namespace {

// The switch point between two neighbouring steps is their geometric mean, the middle on a log
// scale: sqrt(4 x 8) is about 5.657, so a ratio of 5.65 goes to 4 and 5.66 to 8. On/off switches
// turn on from exactly 0.5.
TEST(SnapSteppedParam, MovesValuesOntoTheirSteps) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* device;
    const char* name;
    double in, out;
  };
  // Zero and negative ratios have no logarithm and must land on the lowest step, and NaN must turn
  // a switch off. The last four entries come back untouched: a parameter without steps on that
  // device passes through, and names match by case.
  const Case cases[] = {
      {"fet", "ratio", 5.65, 4},         {"fet", "ratio", 5.66, 8},
      {"fet", "ratio", 9.8, 12},         {"fet", "ratio", 15.5, 20},
      {"fet", "ratio", 0, 4},            {"fet", "ratio", -3, 4},
      {"fet", "ratio", 1000, 20},        {"fet", "all", 0.5, 1},
      {"fet", "all", 0.49, 0},           {"buscomp", "attack_ms", 0.17, 0.1},
      {"buscomp", "attack_ms", 0.18, 0.3}, {"buscomp", "attack_ms", 50, 30},
      {"buscomp", "release_s", 0.42, 0.3}, {"buscomp", "release_s", 0.45, 0.6},
      {"buscomp", "release_s", 1.0, 1.2},  {"buscomp", "ratio", 2.82, 2},
      {"buscomp", "ratio", 2.84, 4},     {"buscomp", "ratio", 6.33, 10},
      {"buscomp", "auto_release", 0.5, 1}, {"opto", "limit", 0.5, 1},
      {"opto", "limit", 0.49, 0},        {"clipper", "delta", kNaN, 0},
      {"buscomp", "threshold_db", -12.3, -12.3}, {"compressor", "ratio", 3.3, 3.3},
      {"fet", "Ratio", 5.0, 5.0},        {"opto", "ratio", 5.0, 5.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(snap_stepped_param(c.device, c.name, c.in), c.out)
        << c.device << " " << c.name << " " << c.in;
  }
}

// 0.3f widened to a double is about 0.300000012, which these exact comparisons would reject.
TEST(SnapSteppedParam, StepsComeBackAsCleanDecimals) {
  // Exact 64-bit decimals, not the widened 32-bit step values.
  EXPECT_EQ(snap_stepped_param("buscomp", "release_s", 0.3), 0.3);
  EXPECT_EQ(snap_stepped_param("buscomp", "release_s", 0.6), 0.6);
  EXPECT_EQ(snap_stepped_param("buscomp", "release_s", 1.2), 1.2);
  EXPECT_EQ(snap_stepped_param("buscomp", "attack_ms", 0.1), 0.1);
}

}  // namespace
}  // namespace hm
