// Renders the widget gallery offscreen (EGL, no display server) with the editor's fonts, writes
// it as a PNG beside the test binary and checks that every part of the page was drawn.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <numbers>
#include <string>

#include "engine/dsp/tap/tap.h"
#include "panels/kit/gallery.h"
#include "panels/support/imgui_harness.h"
#include "panels/support/offscreen_page.h"

namespace hm {
namespace {

constexpr std::uint32_t kW = static_cast<std::uint32_t>(kGalleryWidth);
constexpr std::uint32_t kH = static_cast<std::uint32_t>(kGalleryHeight);
constexpr std::uint32_t kClear = 0x191B1E;

struct Region {
  const char* what;
  int x0, y0, x1, y1;
};

TEST(Gallery, EveryWidgetKindAndIconIsDrawn) {
  testing::FakeInstance inst("resonance");
  inst.store_param(inst.index("depth_db"), 14);
  inst.store_param(inst.index("output_db"), -4);
  inst.store_param(inst.index("delta"), 1);
  inst.store_param(inst.index("stereo"), 1);
  PanelEditorState editor;
  Tap scope(8192);
  for (int i = 0; i < 8192; ++i) {
    const double t = i / 48000.0;
    scope.write(static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * t) +
                                   0.2 * std::sin(2 * std::numbers::pi * 3100 * t) + 0.01 * ((i * 7919) % 200 - 100) / 100.0));
  }

  const testing::OffscreenPage page = testing::render_offscreen_page(kW, kH, 3, kClear, [&] {
    PanelCtx ctx(inst, editor, nullptr, ImGui::GetTime());
    draw_widget_gallery(ctx, {{0, 0}, {kGalleryWidth, kGalleryHeight}}, &scope);
  });
  if (page.unavailable) GTEST_SKIP() << *page.unavailable;
  ASSERT_EQ(page.rgba.size(), std::size_t{kW} * kH * 4);
  const std::string path = std::string(HM_GALLERY_DIR) + "/widget_gallery.png";
  EXPECT_TRUE(testing::write_page_png(path, kW, kH, page)) << path;

  auto drawn = [&](const Region& r) {
    return testing::count_pixels(page, kW, r.x0, r.y0, r.x1, r.y1, [](std::uint32_t c) {
      return c != kClear && c != 0x202327;  // neither the page nor a card's fill
    });
  };
  const Region regions[] = {{"knobs", 20, 20, 600, 128},       {"controls", 10, 150, 1030, 220},
                            {"texts", 10, 235, 600, 290},      {"plots", 10, 310, 140, 460},
                            {"spectrum", 160, 330, 1020, 460}, {"icons first row", 16, 500, 970, 530},
                            {"icons second row", 16, 530, 970, 560}};
  for (const Region& r : regions) EXPECT_GT(drawn(r), 200) << r.what;
  // Every icon cell holds some pixels of its own.
  for (int k = 0; k < 56; ++k) {
    const int x = 8 + 12 + 34 * (k % 28), y = 480 + 26 + 30 * (k / 28);
    EXPECT_GT(drawn({"icon", x - 2, y - 2, x + 22, y + 22}), 8) << "icon " << k;
  }

}

}  // namespace
}  // namespace hm
