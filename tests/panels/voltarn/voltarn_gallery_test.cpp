// Voltarn's widgets, MATCH column and response picture rendered offscreen with the editor's fonts
// and written beside the test binary as PNGs for a look; a few pixel counts check that the
// expected parts were drawn.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <string>

#include "panels/support/imgui_harness.h"
#include "panels/support/offscreen_page.h"
#include "panels/voltarn/response_picture.h"
#include "panels/voltarn/rig_view.h"
#include "panels/voltarn/voltarn_widgets.h"
#include "voltarn_fixtures.h"

namespace hm {
namespace {

constexpr std::uint32_t kClear = 0x08090B;

std::string gallery(std::string_view name) { return std::string(HM_GALLERY_DIR) + "/" + std::string(name); }

int lit(const testing::OffscreenPage& page, std::uint32_t w, int x0, int y0, int x1, int y1) {
  return testing::count_pixels(page, w, x0, y0, x1, y1, [](std::uint32_t c) {
    return (c >> 16) + ((c >> 8) & 0xFF) + (c & 0xFF) > 3 * 0x30;
  });
}

TEST(VoltarnGallery, Widgets) {
  constexpr std::uint32_t kW = 760, kH = 330;
  testing::FakeInstance inst("voltarn");
  inst.store_param(inst.index("gain"), 7.5);
  inst.store_param(inst.index("level_db"), -6);
  inst.store_param(inst.index("tight"), 0.4);
  PanelEditorState editor;
  const std::array<std::string_view, 2> ab{"My guitar through the rig", "The record"};
  const std::array<std::string_view, 2> cab{"Add Voltarn's", "None (in the capture)"};
  const testing::OffscreenPage page = testing::render_offscreen_page(
      kW, kH, 3, kClear,
      [&] {
        PanelCtx ctx(inst, editor, nullptr, ImGui::GetTime());
        ImDrawList* dl = ImGui::GetWindowDrawList();
        // Buttons: disabled, idle, hot, selected, selected and hot.
        float x = 20;
        for (auto [hot, selected, enabled] : {std::tuple{false, false, false}, {false, false, true}, {true, false, true},
                                              {false, true, true}, {true, true, true}}) {
          outline_button_look(dl, {{x, 20}, {x + 120, 42}}, hot, "Load .nam file\xE2\x80\xA6", selected, enabled);
          x += 135;
        }
        // Tab strips: first and second selected, disabled, and one with the pointer over a cell.
        tab_strip(dl, {{20, 60}, {320, 84}}, "t0", ab, 0, true);
        tab_strip(dl, {{360, 60}, {660, 84}}, "t1", ab, 1, true);
        tab_strip(dl, {{20, 100}, {320, 124}}, "t2", ab, 0, false);
        tab_strip(dl, {{360, 100}, {620, 124}}, "t3", cab, 0, true);
        // Knobs: at default, off it, straddling 0 below it, a unit-less one, hot and dim faces.
        tone_knob(ctx, dl, 60, 175, 34, "input_db", "INPUT TRIM", "plugin");
        tone_knob(ctx, dl, 160, 175, 34, "gain", "GAIN", "plugin");
        tone_knob(ctx, dl, 260, 175, 34, "level_db", "OUTPUT", "plugin");
        tone_knob(ctx, dl, 360, 175, 34, "tight", "TIGHTNESS", "plugin");
        tone_knob(ctx, dl, 460, 175, 34, "cab_blend", "CABINET", "plugin");
        tone_knob(ctx, dl, 560, 175, 28, "presence", "PRES", "plugin");
        knob_face(dl, {640, 175}, 34, 0.8f, 0.5f, true, false);
        knob_face(dl, {710, 175}, 34, 0.3f, 0.0f, false, true);
        // Progress lines at 0, half, 0.449 in the warm colour and above 1.
        progress_line(dl, {{20, 250}, {170, 256}}, 0.0f, vtn_color::accent);
        progress_line(dl, {{200, 250}, {350, 256}}, 0.5f, vtn_color::accent);
        progress_line(dl, {{380, 250}, {530, 256}}, 0.449f, vtn_color::warm);
        progress_line(dl, {{560, 250}, {710, 256}}, 1.4f, vtn_color::accent);
        caption_label(dl, {20, 290}, kLeftCentre, "HOW CLOSE", vtn_color::dim);
        caption_label(dl, {710, 290}, kRightCentre, "MATCHED 75 HZ \xE2\x80\x93 9 KHZ", vtn_color::disabled);
        caption_label(dl, {380, 290}, kCentre, "", vtn_color::dim);
      },
      {600, 112});
  if (page.unavailable) GTEST_SKIP() << *page.unavailable;
  EXPECT_TRUE(testing::write_page_png(gallery("voltarn_widgets.png"), kW, kH, page));
  EXPECT_GT(lit(page, kW, 20, 20, 740, 42), 300);    // the buttons
  EXPECT_GT(lit(page, kW, 20, 150, 740, 215), 400);  // the knobs and their texts
  EXPECT_EQ(lit(page, kW, 22, 249, 168, 252), 0);    // nothing beyond the track at 0
  EXPECT_GT(lit(page, kW, 560, 246, 712, 260), 150);  // above 1 fills the whole width
}

struct ColumnCase {
  const char* file;
  RigView view;
};

TEST(VoltarnGallery, MatchColumns) {
  constexpr std::uint32_t kW = 780, kH = 470;
  RigView unscored = testing::learned_view(0, 0.45, 3, 1);
  unscored.report->scored = false;
  const RigView pages[2][2] = {{testing::learned_view(83.4, 0.449, 2), unscored},
                               {testing::learned_view(61, 0.7, 2, 2), testing::learned_view(55, NAN, 7, 2)}};
  // Where the last column puts "{} more", for the pointer to rest on.
  MatchColumnLayout more;
  testing::ImGuiHarness probe({kW, kH});
  probe.frame([&] { more = draw_match_column(ImGui::GetWindowDrawList(), {{410, 20}, {760, 450}}, pages[1][1]); });
  ASSERT_TRUE(more.more);
  EXPECT_EQ(more.hidden, 2u);
  EXPECT_EQ(more.more_tip, "The DI was recorded with a different pickup position\n\nBleed from the drums above 8 kHz");
  for (int p = 0; p < 2; ++p) {
    const testing::OffscreenPage page = testing::render_offscreen_page(
        kW, kH, 40, kClear,
        [&] {
          ImDrawList* dl = ImGui::GetWindowDrawList();
          for (int i = 0; i < 2; ++i) {
            const float x = 20 + 390 * static_cast<float>(i);
            draw_match_column(dl, {{x, 20}, {x + 350, 450}}, pages[p][i]);
          }
        },
        p == 1 ? more.more->centre() : ImVec2{-1, -1});
    if (page.unavailable) GTEST_SKIP() << *page.unavailable;
    EXPECT_TRUE(testing::write_page_png(gallery("voltarn_match_columns_" + std::to_string(p) + ".png"), kW, kH, page));
    EXPECT_GT(lit(page, kW, 20, 50, 200, 90), 100) << p;  // the big score or "Not scored"
  }
}

TEST(VoltarnGallery, ResponsePictures) {
  RigView nam = testing::starting_view();
  nam.instrument = 1;
  nam.capture_summary = "LSTM, 1 x 24 hidden, with no cabinet added";
  nam.cab_db.fill(0.0f);
  nam.has_cabinet = false;
  RigView nam_cab = nam;
  nam_cab.cab_db = testing::cabinet_curve(-3.0f);
  nam_cab.has_cabinet = true;
  RigView short_env = testing::learned_view(70, 0.8, 0);
  short_env.report->target_env.resize(59);
  RigView nulls = testing::learned_view(70, 0.8, 0);
  nulls.report->target_env.assign(60, NAN);
  nulls.report->result_env.assign(60, NAN);
  const testing::OffscreenPage full = testing::render_offscreen_page(660, 560, 3, kClear, [&] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    draw_response_picture(dl, {{20, 20}, {640, 260}}, testing::starting_view(), true);
    draw_response_picture(dl, {{20, 300}, {640, 540}}, testing::learned_view(80, 0.8, 0), true);
  });
  if (full.unavailable) GTEST_SKIP() << *full.unavailable;
  EXPECT_TRUE(testing::write_page_png(gallery("voltarn_response_full.png"), 660, 560, full));
  EXPECT_GT(lit(full, 660, 100, 60, 580, 240), 500);  // the cabinet curve and its fill
  const testing::OffscreenPage more = testing::render_offscreen_page(840, 470, 3, kClear, [&] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    draw_response_picture(dl, {{20, 20}, {400, 160}}, nam, true);
    draw_response_picture(dl, {{440, 20}, {820, 160}}, nam_cab, true);
    draw_response_picture(dl, {{20, 200}, {400, 340}}, short_env, true);
    draw_response_picture(dl, {{440, 200}, {820, 340}}, nulls, true);
    draw_response_picture(dl, {{20, 380}, {400, 450}}, testing::starting_view(), false);
    draw_response_picture(dl, {{440, 380}, {820, 450}}, testing::learned_view(80, 0.8, 0), false);
  });
  EXPECT_TRUE(testing::write_page_png(gallery("voltarn_response_more.png"), 840, 470, more));
}

}  // namespace
}  // namespace hm
