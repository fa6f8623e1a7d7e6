// The colour panels' picture cache: computed once for unchanged inputs, again when the content
// key changes, one entry per widget id, per thread, and never more than its capacity.
#include "panels/fx/color/color_picture_cache.h"

#include <gtest/gtest.h>

#include <thread>

#include "color_panel_frames.h"
#include "panels/widgets/cache_key.h"

namespace hm {
namespace {

class ColorPictureCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { color_cache_clear(); }
  void TearDown() override { color_cache_clear(); }

  // A picture whose points say which compute made it.
  PicturePoints picture(std::uint64_t id, std::uint64_t key) {
    return color_cache_points(id, key, [&] {
      ++computes;
      return PicturePoints{{static_cast<float>(computes), static_cast<float>(key)}, {1.0f, 2.0f}};
    });
  }
  int computes = 0;
};

TEST_F(ColorPictureCacheTest, UnchangedInputsComputeOnceOverManyFrames) {
  const std::uint64_t id = cache_key_id("plugin", 11);
  const PicturePoints first = picture(id, 7);
  for (int frame = 0; frame < 100; ++frame) EXPECT_EQ(picture(id, 7), first);
  EXPECT_EQ(computes, 1);
  EXPECT_EQ(color_cache_size(), 1u);
}

TEST_F(ColorPictureCacheTest, ANewContentKeyRecomputesOnlyThatPicture) {
  const std::uint64_t a = cache_key_id("plugin", 10), b = cache_key_id("plugin", 11);
  picture(a, 1);
  picture(b, 1);
  EXPECT_EQ(computes, 2);
  const PicturePoints changed = picture(b, 2);
  EXPECT_EQ(computes, 3);
  EXPECT_EQ(changed[0].y, 2.0f);
  picture(a, 1);  // a's inputs did not change
  picture(b, 2);
  EXPECT_EQ(computes, 3);
  // Alternating keys under one id recompute every time and never grow the map.
  for (int i = 0; i < 10; ++i) picture(a, 100 + i % 2);
  EXPECT_EQ(computes, 13);
  EXPECT_EQ(color_cache_size(), 2u);
  // Another track's picture of the same number is an entry of its own.
  picture(cache_key_id("bass", 10), 1);
  EXPECT_EQ(computes, 14);
  EXPECT_EQ(color_cache_size(), 3u);
}

TEST_F(ColorPictureCacheTest, EmptiedBeforeANewIdWouldPassTheCapacity) {
  for (std::uint64_t id = 0; id < kColorCacheCapacity; ++id) picture(id, 0);
  EXPECT_EQ(color_cache_size(), kColorCacheCapacity);
  // A known id at capacity replaces its own entry and keeps the others.
  picture(5, 1);
  EXPECT_EQ(color_cache_size(), kColorCacheCapacity);
  picture(6, 0);
  EXPECT_EQ(computes, static_cast<int>(kColorCacheCapacity) + 1);
  // The next distinct id empties the map first, so it then holds exactly that one.
  picture(kColorCacheCapacity, 0);
  EXPECT_EQ(color_cache_size(), 1u);
  picture(6, 0);
  EXPECT_EQ(computes, static_cast<int>(kColorCacheCapacity) + 3);
}

TEST_F(ColorPictureCacheTest, EachThreadKeepsItsOwnPictures) {
  const std::uint64_t id = cache_key_id("plugin", 14);
  PicturePoints here = picture(id, 3);
  int there_computes = 0;
  PicturePoints there;
  std::thread other([&] {
    for (int i = 0; i < 3; ++i)
      there = color_cache_points(id, 3, [&] {
        ++there_computes;
        return PicturePoints{{-1.0f, -1.0f}};
      });
    EXPECT_EQ(color_cache_size(), 1u);
  });
  other.join();
  EXPECT_EQ(there_computes, 1);
  EXPECT_EQ(there, (PicturePoints{{-1.0f, -1.0f}}));
  EXPECT_EQ(picture(id, 3), here);
  EXPECT_EQ(computes, 1);
}

}  // namespace
}  // namespace hm
