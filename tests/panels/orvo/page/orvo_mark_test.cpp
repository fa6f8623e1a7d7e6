// The logo mark: the picture as a texture when a renderer lends one, the vector mark otherwise.
#include <gtest/gtest.h>

#include <array>

#include "panels/orvo/page/orvo_mark.h"
#include "panels/support/imgui_harness.h"
#include "panels/widgets/textures.h"

namespace hm {
namespace {

// Draws the logo in headless frames and reads the draw data back to tell which form was used. A
// command with the fake texture id and some elements means the picture; over 100 vertices without
// that id means the vector mark. The upload callback, set before the first draw, counts its calls
// and keeps the width.
bool uses_texture(ImDrawData* data, ImTextureID id) {
  for (int i = 0; i < data->CmdListsCount; ++i)
    for (const ImDrawCmd& cmd : data->CmdLists[i]->CmdBuffer)
      if (cmd.TextureId == id && cmd.ElemCount > 0) return true;
  return false;
}

TEST(OrvoLogoMark, DrawsThePictureOrTheVectorMark) {
  testing::ImGuiHarness ui;
  // The id is only compared with the draw commands, so it needs no real texture behind it.
  const auto fake = reinterpret_cast<ImTextureID>(std::uintptr_t{0x5151});
  int uploads = 0, width = 0;
  const auto draw = [&](std::span<const unsigned char> png, std::string_view key) {
    return ui.frame([&] {
      ImDrawList* dl = ImGui::GetWindowDrawList();
      orvo_logo_mark_from(dl, {{10, 10}, {40, 40}}, 0.3f, png, key);
    });
  };
  ui.frame([&] {
    set_texture_upload([&](int w, int, const std::uint8_t*) {
      ++uploads;
      width = w;
      return fake;
    });
  });
  ImDrawData* picture = draw({}, "unused");  // nothing decodes from no bytes
  EXPECT_FALSE(uses_texture(picture, fake));
  EXPECT_GT(picture->TotalVtxCount, 100);

  ui.frame([&] { orvo_logo_mark(ImGui::GetWindowDrawList(), {{10, 10}, {40, 40}}, 0.0f); });
  // The mark is drawn in two frames, so an upload per frame would make the count below 2.
  ImDrawData* data = ui.frame([&] { orvo_logo_mark(ImGui::GetWindowDrawList(), {{10, 10}, {40, 40}}, 0.0f); });
  EXPECT_TRUE(uses_texture(data, fake));
  EXPECT_EQ(uploads, 1);  // once per renderer
  EXPECT_EQ(width, 512);

  // Twelve bytes are too few for a whole PNG, so the vector mark must appear although the upload
  // callback is still set.
  const std::array<unsigned char, 12> broken = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};
  ImDrawData* fallback = draw(broken, "broken");
  EXPECT_FALSE(uses_texture(fallback, fake));
  EXPECT_GT(fallback->TotalVtxCount, 100);
}

}  // namespace
}  // namespace hm
