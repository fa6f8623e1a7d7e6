// The mipmap levels the renderer makes for pictures drawn smaller than they are.
#include <gtest/gtest.h>

#include <vector>

#include "clap-plugins/gui/platform/gl_renderer.h"

namespace hm {
namespace {

TEST(MipmapLevels, AlphaWeightedMeansDownToOnePixel) {
  // An opaque teal pixel beside three clear black ones stays teal, a quarter covered.
  const std::vector<std::uint8_t> edge = {79, 179, 200, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(halve_rgba(2, 2, edge.data()), (std::vector<std::uint8_t>{79, 179, 200, 64}));
  // Wholly clear: the plain mean, still clear.
  const std::vector<std::uint8_t> clear = {200, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0};
  EXPECT_EQ(halve_rgba(2, 2, clear.data()), (std::vector<std::uint8_t>{100, 0, 0, 0}));
  // A 3 x 1 row gives one pixel of its first two; a 1 x 1 stays itself.
  const std::vector<std::uint8_t> row = {10, 20, 30, 255, 30, 40, 50, 255, 255, 255, 255, 255};
  EXPECT_EQ(halve_rgba(3, 1, row.data()), (std::vector<std::uint8_t>{20, 30, 40, 255}));
  EXPECT_EQ(halve_rgba(1, 1, row.data()), (std::vector<std::uint8_t>{10, 20, 30, 255}));
  EXPECT_EQ(halve_rgba(512, 7, std::vector<std::uint8_t>(512 * 7 * 4, 9).data()).size(), 256u * 3 * 4);
}

}  // namespace
}  // namespace hm
