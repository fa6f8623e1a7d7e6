/*
 * Checks that user tables always come out playable: frames whose data is missing or unreadable
 * become sines, and the requested frame count is kept. It also checks that repeated builds are
 * equal but separate.
 */
#include "engine/dsp/orvo/tables/user_build.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/dsp/orvo/recipes/user_payload.h"

namespace hm {
namespace {

using testing::payload;
using testing::user_table;

float unit_sine(std::size_t n) {
  return static_cast<float>(std::sin(2.0 * std::numbers::pi * n / 2048.0));
}

TEST(BuildUserTable, BrokenOrMissingPayloadsStillPlayAsSines) {
  struct Case {
    const char* label;
    UserTable table;
    std::size_t sine_from;  // frames from here on are silent before normalising
  };
  // The third case has a record for frame 0 only, so its sine check starts at frame 1 and frame 0
  // is tested on its own below.
  const Case cases[] = {
      {"bad base64", user_table(3, 2, "%%%%"), 0},
      {"empty", user_table(2, 5, ""), 0},
      {"first frame only", user_table(3, 1, payload({{65535, 0}})), 1},
  };
  for (const Case& c : cases) {
    const auto t = build_user_table(c.table);
    ASSERT_EQ(t->frames, c.table.frames) << c.label;
    for (std::size_t j = c.sine_from; j < t->frames; ++j)
      for (std::size_t n = 0; n < 2048; n += 31)
        ASSERT_NEAR(t->frame(0, j)[n], unit_sine(n), 1e-5f) << c.label << " frame " << j;
  }
  // The frame that had a record: a full cosine, scaled to peak 1.
  const auto t = build_user_table(cases[2].table);
  EXPECT_NEAR(t->frame(0, 0)[0], 1.0f, 1e-5f);
  // Sample 1024 is half of the 2048-sample cycle, where a cosine reaches -1.
  EXPECT_NEAR(t->frame(0, 0)[1024], -1.0f, 1e-5f);
}

TEST(BuildUserTable, EachCallBuildsItsOwnTable) {
  const auto table = user_table(1, 1, payload({{40000, 100}}));
  const auto a = build_user_table(table), b = build_user_table(table);
  // Unlike the factory bank, nothing is shared here: the pointers differ while the samples match
  // exactly.
  EXPECT_NE(a, b);
  EXPECT_EQ(a->samples, b->samples);
}

}  // namespace
}  // namespace hm
