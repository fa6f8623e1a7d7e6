// Renders the Orvo gallery offscreen (EGL, no display server) with the editor's fonts, writes it
// as a PNG beside the test binary and checks that every part of the page was drawn.
#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <string>

#include "clap-plugins/gui/platform/gl_renderer.h"
#include "panels/orvo/orvo_gallery.h"
#include "panels/support/imgui_harness.h"
#include "panels/theme/fonts.h"

namespace hm {
namespace {

constexpr std::uint32_t kW = static_cast<std::uint32_t>(kOrvoGalleryWidth);
constexpr std::uint32_t kH = static_cast<std::uint32_t>(kOrvoGalleryHeight);

struct Region {
  const char* what;
  int x0, y0, x1, y1;
};

TEST(OrvoGallery, EveryPieceIsDrawn) {
  ImGuiContext* ui = ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  install_fonts(ui);
  std::string error;
  auto surface = create_offscreen_surface(error);
  if (!surface) {
    uninstall_fonts(ui);
    ImGui::DestroyContext(ui);
    GTEST_SKIP() << "no offscreen GL here: " << error;
  }
  auto renderer = GlRenderer::create(std::move(surface), error);
  ASSERT_TRUE(renderer) << error;

  testing::FakeInstance inst("orvo");
  const auto set = [&](std::string_view name, double v) { inst.store_param(inst.index(name), v); };
  set("filter1_cutoff", 632.46);
  set("filter1_res", 0.35);
  set("osc1_pan", 0.5);
  set("osc1_semi", 7);
  set("osc2_semi", -12);
  set("osc3_semi", 0.2);
  set("osc1_octave", -2);
  set("osc1_detune", 0.35);
  set("filter1_type", 7);
  set("fx_pump_rate", 9);
  set("osc2_on", 0);
  set("filter1_on", 1);
  set("osc1_table", 20);
  set("osc1_pos", 0.3);
  PanelEditorState editor;
  OrvoPanelState state;

  for (int frame = 0; frame < 3; ++frame) {
    if (update_font_atlas(1.0f)) renderer->reload_fonts();
    ASSERT_TRUE(renderer->begin_frame(kW, kH));
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = {kOrvoGalleryWidth, kOrvoGalleryHeight};
    io.DeltaTime = 1.0f / 60.0f;
    io.MousePos = {-1, -1};
    ImGui::NewFrame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("gallery", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    PanelCtx ctx(inst, editor, nullptr, ImGui::GetTime());
    draw_orvo_gallery(ctx, state, {{0, 0}, {kOrvoGalleryWidth, kOrvoGalleryHeight}});
    ImGui::End();
    ImGui::Render();
    renderer->draw(ImGui::GetDrawData(), 0x000000);
  }
  const std::vector<std::uint8_t> rgba = renderer->read_rgba();
  ASSERT_EQ(rgba.size(), std::size_t{kW} * kH * 4);
  const std::string path = std::string(HM_GALLERY_DIR) + "/orvo_gallery.png";
  EXPECT_NE(stbi_write_png(path.c_str(), kW, kH, 4, rgba.data(), kW * 4), 0) << path;

  // Pixels brighter than the dark ground and the card fill.
  auto drawn = [&](const Region& r) {
    int count = 0;
    for (int y = r.y0; y < r.y1; ++y) {
      for (int x = r.x0; x < r.x1; ++x) {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kW + x) * 4];
        count += p[0] + p[1] + p[2] > 3 * 0x30;
      }
    }
    return count;
  };
  const Region regions[] = {{"knobs", 20, 40, 560, 150},         {"hot and drop", 560, 40, 800, 150},
                            {"small controls", 20, 186, 900, 212}, {"widgets", 20, 255, 1030, 280},
                            {"cards and stars", 20, 285, 700, 350}, {"one frame", 20, 400, 200, 620},
                            {"four frames", 210, 400, 400, 620},    {"48 frames", 410, 400, 600, 620},
                            {"oscillator", 810, 400, 1030, 620}};
  for (const Region& r : regions) EXPECT_GT(drawn(r), 150) << r.what;
  EXPECT_EQ(state.picture_cache.misses(), 5u);  // four stacks and the oscillator, drawn once

  renderer.reset();
  uninstall_fonts(ui);
  ImGui::DestroyContext(ui);
}

}  // namespace
}  // namespace hm
