// The Orvo page drawn offscreen in the layouts no host window gives: the compact strip and cards
// of a small editor and the MOD view stacked in a narrow one; each written as a PNG for a look,
// and checked to have drawn its cards.
#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <string>

#include "panels/orvo/page/orvo_page.h"
#include "panels/support/imgui_harness.h"
#include "panels/support/offscreen_page.h"

namespace hm {
namespace {

struct Shot {
  const char* file;
  std::uint32_t w, h;
  std::uint8_t view;
};

TEST(OrvoViewPictures, CompactAndStackedLayoutsDraw) {
  const Shot shots[] = {{"orvo_compact_strip.png", 640, 240, 0},
                        {"orvo_compact_narrow.png", 560, 330, 0},
                        {"orvo_compact_cards.png", 760, 420, 0},
                        {"orvo_mod_stacked.png", 860, 700, 1},
                        {"orvo_fx_small.png", 760, 420, 2}};
  for (const Shot& s : shots) {
    testing::FakeInstance inst("orvo");
    const auto set = [&](std::string_view name, double v) { inst.store_param(inst.index(name), v); };
    set("mod1_src", 15);
    set("mod1_dst", 4);
    set("mod1_amt", 0.4);
    set("lfo1_shape", 7);
    set("lfo1_steps", 6);
    set("lfo1_s2", 0.8);
    set("lfo1_s4", -0.6);
    set("filter1_on", 1);
    set("osc2_on", 1);
    set("fx_reverb_on", 1);
    PanelEditorState editor;
    OrvoPanelState state;
    state.view = s.view;
    std::array<float, 2> peaks{};
    const testing::OffscreenPage page = testing::render_offscreen_page(s.w, s.h, 3, 0x000000, [&] {
      PanelCtx ctx(inst, editor, nullptr, ImGui::GetTime());
      const CommandContext& command = ctx.command_context();
      orvo_panel(ctx, ImGui::GetWindowDrawList(), {{0, 0}, {static_cast<float>(s.w), static_cast<float>(s.h)}},
                 "plugin", command, peaks, state);
    });
    if (page.unavailable) GTEST_SKIP() << *page.unavailable;
    ASSERT_EQ(page.rgba.size(), std::size_t{s.w} * s.h * 4);
    EXPECT_TRUE(testing::write_page_png(std::string(HM_GALLERY_DIR) + "/" + s.file, s.w, s.h, page)) << s.file;
    // The body below the header holds cards and knobs brighter than the ground.
    const int lit = testing::count_pixels(page, s.w, 10, 60, static_cast<int>(s.w) - 10, static_cast<int>(s.h) - 10,
                                          [](std::uint32_t c) { return (c >> 16) + ((c >> 8) & 0xFF) + (c & 0xFF) > 3 * 0x40; });
    EXPECT_GT(lit, 500) << s.file;
  }
}

}  // namespace
}  // namespace hm
