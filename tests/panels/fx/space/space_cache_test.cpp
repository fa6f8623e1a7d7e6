// The space panels' picture cache: built once per key, the stored mesh painted again while the
// key holds, the store rule that keeps the map small, and the readers' answers.
#include "panels/fx/space/space_cache.h"

#include <gtest/gtest.h>

#include "panels/support/imgui_harness.h"
#include "panels/theme/draw_list.h"

namespace hm {
namespace {

class SpaceCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { space_cache_clear(); }
  void TearDown() override { space_cache_clear(); }

  // Draws (id, key) in a frame; answers whether the generator ran and counts the vertices the
  // painter got.
  bool draw(std::uint64_t id, std::uint64_t key, std::vector<std::pair<float, float>> points = {}) {
    bool built = false;
    ui.frame([&] {
      ImDrawList* dl = ImGui::GetWindowDrawList();
      const int before = dl->VtxBuffer.Size;
      built = cached_space_picture(dl, id, key, [&](PictureBuild& b) {
        ++runs;
        b.shapes->AddLine({10, 10}, {100, 40}, im(rgb(0x4FB3C8)), 2.0f);
        b.shapes->AddRectFilled({20, 20}, {60, 60}, im(rgb(0x9A7BD8)));
        b.marks.push_back({1, 2, 3, 4, -6});
        b.points = points;
      });
      painted = dl->VtxBuffer.Size - before;
    });
    return built;
  }

  testing::ImGuiHarness ui;
  int runs = 0;
  int painted = 0;
};

TEST_F(SpaceCacheTest, BuildsOncePerKeyAndPaintsTheStoredMesh) {
  EXPECT_EQ(space_cache_is_stale(7, 100), 2);
  EXPECT_TRUE(draw(7, 100));
  const int first = painted;
  EXPECT_GT(first, 4);
  const auto mesh = space_cache_find(7)->mesh;
  EXPECT_EQ(space_cache_is_stale(7, 100), 0);
  EXPECT_FALSE(draw(7, 100));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(painted, first);
  EXPECT_EQ(space_cache_find(7)->mesh, mesh) << "an unchanged picture shares its mesh";
  EXPECT_EQ(space_cache_is_stale(7, 101), 1);
  EXPECT_TRUE(draw(7, 101));
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(space_cache_size(), 1u);
  ASSERT_EQ(space_cache_find(7)->marks.size(), 1u);
  EXPECT_EQ(space_cache_find(7)->marks[0].value, -6.0f);
}

TEST_F(SpaceCacheTest, AFullMapIsEmptiedBeforeTheNextStore) {
  for (std::uint64_t id = 1; id <= 97; ++id) draw(id, 1);
  EXPECT_EQ(space_cache_size(), 97u);
  draw(98, 1);
  EXPECT_EQ(space_cache_size(), 1u);
  EXPECT_NE(space_cache_find(98), nullptr);
  for (std::uint64_t id = 1; id <= 96; ++id) draw(id, 1);
  EXPECT_EQ(space_cache_size(), 97u);
  draw(5, 2);  // an id already present also empties a full map
  EXPECT_EQ(space_cache_size(), 1u);
}

TEST_F(SpaceCacheTest, ValuesOfAnEntrysPoints) {
  EXPECT_FALSE(space_cache_value(3).found);
  EXPECT_EQ(space_cache_value(3).a, 1.0f);
  draw(3, 1);
  const SpaceCacheValue none = space_cache_value(3);
  EXPECT_TRUE(none.found);
  EXPECT_EQ(none.a, 1.0f);
  EXPECT_EQ(none.b, 1.0f);
  EXPECT_EQ(none.c, 0.0f);
  draw(3, 2, {{1.8f, 0.9f}});
  EXPECT_EQ(space_cache_value(3).b, 0.9f);
  EXPECT_EQ(space_cache_value(3).c, 0.0f);
  draw(3, 3, {{1.8f, 0.9f}, {0.02f, 0.0f}, {5, 5}});
  const SpaceCacheValue full = space_cache_value(3);
  EXPECT_EQ(full.a, 1.8f);
  EXPECT_EQ(full.c, 0.02f);
}

}  // namespace
}  // namespace hm
