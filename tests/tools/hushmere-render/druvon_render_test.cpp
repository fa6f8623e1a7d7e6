// Druvon rendered by hushmere-render offline from a state naming the generated two-mic kit.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/dsp/druvon/device/demo_kit.h"
#include "engine/dsp/druvon/druvon_state.h"
#include "tests/tools/hushmere-render/render_report.h"

namespace hm {
namespace {

TEST(DruvonRender, OfflineRenderPlaysTheKitFromItsFirstBlock) {
  testing::ScratchDir dir("druvon-render");
  const std::filesystem::path kit = std::filesystem::path(dir.file("kit"));
  ASSERT_FALSE(write_demo_kit(kit));
  DruvonState state;
  state.kit = kit.string();
  const std::string state_file = dir.file("state.json");
  std::ofstream(state_file) << *state.to_json();
  // Note 35 has no pad of its own: the kick on 36 plays it.
  const Json j = testing::render_report(
      "druvon", {"--state", state_file, "--offline", "--seconds", "1", "--midi", "0,144,35,100", "--midi", "0.5,144,38,90"});
  EXPECT_EQ(j["values"][4], 1.0);   // the kit is playing
  EXPECT_EQ(j["values"][5], 38.0);  // the last note-on's pad
  EXPECT_EQ(j["values"][8], 2.0);   // two hits
  EXPECT_GT(j["values"][1].get<double>(), 0.05);
  EXPECT_GT(j["values"][2].get<double>(), 0.05);
}

}  // namespace
}  // namespace hm
