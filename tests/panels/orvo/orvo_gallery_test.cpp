// Renders the Orvo gallery offscreen, writes it as a PNG beside the test binary and checks that
// every part of the page was drawn.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "panels/orvo/orvo_gallery.h"
#include "panels/support/imgui_harness.h"
#include "panels/support/offscreen_page.h"

namespace hm {
namespace {

// One gallery page is drawn offscreen from a fake instance with preset values, then judged by
// counting bright pixels inside fixed rectangles. The PNG is written before those counts, so a
// failed region still leaves a picture to look at. Where offscreen rendering is unavailable the
// test is skipped.
constexpr std::uint32_t kW = static_cast<std::uint32_t>(kOrvoGalleryWidth);
constexpr std::uint32_t kH = static_cast<std::uint32_t>(kOrvoGalleryHeight);

// A rectangle in page pixels; what names it in a failure message.
struct Region {
  const char* what;
  int x0, y0, x1, y1;
};

TEST(OrvoGallery, EveryPieceIsDrawn) {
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
  // Both objects live outside the callback, so the picture cache counted at the end is still there
  // after rendering.
  PanelEditorState editor;
  OrvoPanelState state;

  const testing::OffscreenPage page = testing::render_offscreen_page(kW, kH, 3, 0x000000, [&] {
    PanelCtx ctx(inst, editor, nullptr, ImGui::GetTime());
    draw_orvo_gallery(ctx, state, {{0, 0}, {kOrvoGalleryWidth, kOrvoGalleryHeight}});
  });
  if (page.unavailable) GTEST_SKIP() << *page.unavailable;
  // Four bytes a pixel; the cast makes the product std::size_t rather than 32-bit.
  ASSERT_EQ(page.rgba.size(), std::size_t{kW} * kH * 4);
  const std::string path = std::string(HM_GALLERY_DIR) + "/orvo_gallery.png";
  EXPECT_TRUE(testing::write_page_png(path, kW, kH, page)) << path;

  // Pixels brighter than the dark ground and the card fill.
  auto drawn = [&](const Region& r) {
    return testing::count_pixels(page, kW, r.x0, r.y0, r.x1, r.y1, [](std::uint32_t c) {
      // The channel sum must pass 144: grey 0x303030 gives exactly 144 and is not counted,
      // 0x313131 gives 147 and is. The top shift is unmasked, so c must hold nothing above its 24
      // colour bits.
      return (c >> 16) + ((c >> 8) & 0xFF) + (c & 0xFF) > 3 * 0x30;
    });
  };
  // These rectangles are written out by hand, so moving a piece in the gallery means moving its
  // region too.
  const Region regions[] = {{"knobs", 20, 40, 560, 150},         {"hot and drop", 560, 40, 800, 150},
                            {"small controls", 20, 186, 900, 212}, {"widgets", 20, 255, 1030, 280},
                            {"cards and stars", 20, 285, 700, 350}, {"one frame", 20, 400, 200, 620},
                            {"four frames", 210, 400, 400, 620},    {"48 frames", 410, 400, 600, 620},
                            {"oscillator", 810, 400, 1030, 620}};
  for (const Region& r : regions) EXPECT_GT(drawn(r), 150) << r.what;
  EXPECT_EQ(state.picture_cache.misses(), 5u);  // four stacks and the oscillator, drawn once
}

}  // namespace
}  // namespace hm
