// Voltarn's widgets, MATCH column and response picture rendered offscreen with the editor's fonts
// and written beside the test binary as PNGs for a look; a few pixel counts check that the
// expected parts were drawn.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <variant>
#include <string>

#include "panels/support/imgui_harness.h"
#include "panels/support/offscreen_page.h"
#include "panels/voltarn/response_picture.h"
#include "panels/voltarn/rig_view.h"
#include "panels/voltarn/voltarn_panel.h"
#include "panels/voltarn/voltarn_widgets.h"
#include "engine/dsp/voltarn/capture/capture_rig.h"
#include "engine/dsp/voltarn/nam/nam_file.h"
#include "engine/dsp/voltarn/nam_fixtures.h"
#include "engine/dsp/voltarn/rigdata/rig.h"
#include "engine/dsp/voltarn/target_sections.h"
#include "engine/presets/user_presets.h"
#include "voltarn_fixtures.h"

namespace hm {
namespace {

// The channels of this background add up to 28, far below the 144 that lit() asks for, so bare
// background is never counted.
constexpr std::uint32_t kClear = 0x08090B;

std::string gallery(std::string_view name) { return std::string(HM_GALLERY_DIR) + "/" + std::string(name); }

// Counts the pixels in a region whose red, green and blue add up to more than 144. Red is shifted
// down without a mask, so the count relies on the top byte of a pixel being zero.
int lit(const testing::OffscreenPage& page, std::uint32_t w, int x0, int y0, int x1, int y1) {
  return testing::count_pixels(page, w, x0, y0, x1, y1, [](std::uint32_t c) {
    return (c >> 16) + ((c >> 8) & 0xFF) + (c & 0xFF) > 3 * 0x30;
  });
}

TEST(VoltarnGallery, Widgets) {
  constexpr std::uint32_t kW = 760, kH = 330;
  testing::FakeInstance inst("voltarn");
  // Stored values move these knobs off their defaults, while the knobs not stored here show the
  // resting look.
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
          // The flags are passed in directly, so all five looks appear in one picture without a
          // pointer having to reach them.
          outline_button_look(dl, {{x, 20}, {x + 120, 42}}, hot, "Load .nam file\xE2\x80\xA6", selected, enabled);
          x += 135;
        }
        // Tab strips: first and second selected, disabled, and one with the pointer over a cell.
        tab_strip(dl, {{20, 60}, {320, 84}}, "t0", ab, 0, true);
        tab_strip(dl, {{360, 60}, {660, 84}}, "t1", ab, 1, true);
        tab_strip(dl, {{20, 100}, {320, 124}}, "t2", ab, 0, false);
        // The pointer given at the end of the render call, (600, 112), lies inside this strip near
        // its right end, which gives the cell under it the hover look.
        tab_strip(dl, {{360, 100}, {620, 124}}, "t3", cab, 0, true);
        // Knobs: at default, off it, straddling 0 below it, a unit-less one, hot and dim faces.
        tone_knob(ctx, dl, 60, 175, 34, "input_db", "INPUT TRIM", "plugin");
        tone_knob(ctx, dl, 160, 175, 34, "gain", "GAIN", "plugin");
        tone_knob(ctx, dl, 260, 175, 34, "level_db", "OUTPUT", "plugin");
        tone_knob(ctx, dl, 360, 175, 34, "tight", "TIGHTNESS", "plugin");
        tone_knob(ctx, dl, 460, 175, 34, "cab_blend", "CABINET", "plugin");
        tone_knob(ctx, dl, 560, 175, 28, "presence", "PRES", "plugin");
        // knob_face takes no panel context, so the hot and the dim look can be forced here
        // whatever the pointer does.
        knob_face(dl, {640, 175}, 34, 0.8f, 0.5f, true, false);
        knob_face(dl, {710, 175}, 34, 0.3f, 0.0f, false, true);
        // Progress lines at 0, half, 0.449 in the warm colour and above 1.
        progress_line(dl, {{20, 250}, {170, 256}}, 0.0f, vtn_color::accent);
        progress_line(dl, {{200, 250}, {350, 256}}, 0.5f, vtn_color::accent);
        // 0.449 is the highest tested confidence that still reads as "low", hence the warm colour.
        progress_line(dl, {{380, 250}, {530, 256}}, 0.449f, vtn_color::warm);
        progress_line(dl, {{560, 250}, {710, 256}}, 1.4f, vtn_color::accent);
        caption_label(dl, {20, 290}, kLeftCentre, "HOW CLOSE", vtn_color::dim);
        caption_label(dl, {710, 290}, kRightCentre, "MATCHED 75 HZ \xE2\x80\x93 9 KHZ", vtn_color::disabled);
        // An empty caption must be accepted and draw nothing harmful to the page.
        caption_label(dl, {380, 290}, kCentre, "", vtn_color::dim);
      },
      {600, 112});
  // Where no offscreen renderer can be had the test is skipped with the reason given, since there
  // are no pixels to count.
  if (page.unavailable) GTEST_SKIP() << *page.unavailable;
  // The picture is written before the counts, so it is there to look at when one of them fails.
  EXPECT_TRUE(testing::write_page_png(gallery("voltarn_widgets.png"), kW, kH, page));
  EXPECT_GT(lit(page, kW, 20, 20, 740, 42), 300);    // the buttons
  EXPECT_GT(lit(page, kW, 20, 150, 740, 215), 400);  // the knobs and their texts
  // The region stays 2 px inside the track's ends and covers its upper part, where a fill drawn at
  // 0 would show.
  EXPECT_EQ(lit(page, kW, 22, 249, 168, 252), 0);    // nothing beyond the track at 0
  // The track is 150 px wide, so a single full row of pixels would not be enough to pass.
  EXPECT_GT(lit(page, kW, 560, 246, 712, 260), 150);  // above 1 fills the whole width
}

struct ColumnCase {
  const char* file;
  RigView view;
};

// Draws four MATCH columns on two pages. The confidences 0.449, 0.45, 0.7 and NaN fall on both
// sides of the word boundaries and give low, fair, high and low.
TEST(VoltarnGallery, MatchColumns) {
  constexpr std::uint32_t kW = 780, kH = 470;
  RigView unscored = testing::learned_view(0, 0.45, 3, 1);
  // The flag is set separately from the score of 0, so that the column shows "Not scored" instead
  // of a number.
  unscored.report->scored = false;
  const RigView pages[2][2] = {{testing::learned_view(83.4, 0.449, 2), unscored},
                               {testing::learned_view(61, 0.7, 2, 2), testing::learned_view(55, NAN, 7, 2)}};
  // Where the last column puts "{} more", for the pointer to rest on.
  MatchColumnLayout more;
  // A first pass without pixels finds where the "more" text lands, because the pointer position
  // has to be known before the page is rendered. Its rectangle must equal that of the second
  // column below: x = 20 + 390 = 410, ending at 410 + 350 = 760.
  testing::ImGuiHarness probe({kW, kH});
  probe.frame([&] { more = draw_match_column(ImGui::GetWindowDrawList(), {{410, 20}, {760, 450}}, pages[1][1]); });
  // The test stops here if nothing was hidden, since more.more is dereferenced for the pointer
  // further down.
  ASSERT_TRUE(more.more);
  // Seven limits with two hidden leaves five in the column; the tip holds the sixth and seventh,
  // separated by a blank line.
  EXPECT_EQ(more.hidden, 2u);
  EXPECT_EQ(more.more_tip, "The DI was recorded with a different pickup position\n\nBleed from the drums above 8 kHz");
  for (int p = 0; p < 2; ++p) {
    // Page 0 has the pointer at (-1, -1), outside the page, so nothing is hovered. Page 1 rests it
    // on the "more" text to bring up the tip.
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
    // The region covers the upper left column alone; on page 0 that is the scored view and on page
    // 1 the one with 61.
    EXPECT_GT(lit(page, kW, 20, 50, 200, 90), 100) << p;  // the big score or "Not scored"
  }
}

// Renders the picture in its full and small forms for each kind of view. Two of the views carry
// damaged learn curves, to show what a user sees when a report cannot be drawn as it should.
TEST(VoltarnGallery, ResponsePictures) {
  RigView nam = testing::starting_view();
  // Instrument 1 moves the matched range to 30 Hz to 5 kHz, so the veils sit elsewhere than in the
  // guitar pictures.
  nam.instrument = 1;
  nam.capture_summary = "LSTM, 1 x 24 hidden, with no cabinet added";
  // A capture that already contains its cabinet: the curve is flat at 0 dB and the view says there
  // is none to draw.
  nam.cab_db.fill(0.0f);
  nam.has_cabinet = false;
  RigView nam_cab = nam;
  nam_cab.cab_db = testing::cabinet_curve(-3.0f);
  nam_cab.has_cabinet = true;
  RigView short_env = testing::learned_view(70, 0.8, 0);
  // With 59 values the learn curves are not used and the picture falls back to the cabinet curve,
  // although the result curve still has all 60.
  short_env.report->target_env.resize(59);
  RigView nulls = testing::learned_view(70, 0.8, 0);
  // These curves have the right length, so they count as learn curves, but hold no finite value;
  // the scale is then chosen as if they were at 0 dB.
  nulls.report->target_env.assign(60, NAN);
  nulls.report->result_env.assign(60, NAN);
  const testing::OffscreenPage full = testing::render_offscreen_page(660, 560, 3, kClear, [&] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    draw_response_picture(dl, {{20, 20}, {640, 260}}, testing::starting_view(), true);
    draw_response_picture(dl, {{20, 300}, {640, 540}}, testing::learned_view(80, 0.8, 0), true);
  });
  if (full.unavailable) GTEST_SKIP() << *full.unavailable;
  EXPECT_TRUE(testing::write_page_png(gallery("voltarn_response_full.png"), 660, 560, full));
  // The counted region lies within the first picture, which ends at y 260, so the learned one
  // below cannot make up for an empty one.
  EXPECT_GT(lit(full, 660, 100, 60, 580, 240), 500);  // the cabinet curve and its fill
  // There is no second check for a missing renderer, since the test would have been skipped at the
  // first page.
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

using voltarn::Rig;
using voltarn::RigInstrument;

// Reads a small capture from a text made in memory; the path serves as the file's name and nothing
// is opened there by this function. If reading gave an error instead of a capture, std::get would
// throw and fail the test.
voltarn::Capture tiny_capture() {
  auto read = voltarn::read_nam_capture(voltarn::test::lstm_nam(1, 8), "/captures/Tweed 5E3 full rig.nam");
  return std::get<voltarn::Capture>(std::move(read));
}

// A guitar rig with a report and a learned amp. The target is just a name: the A/B switch also
// needs a section registered under "song-a/lead", which PanelPages does and ShotFixtures does not.
Rig learned_rig(bool with_target) {
  Rig rig = Rig::from_voicing(RigInstrument::guitar, "crunch");
  rig.name = "Song A lead, verse two";
  rig.report = testing::sample_report(83, 0.62, 5);
  if (with_target) rig.target = "song-a/lead";
  voltarn::Learned learned;
  // The kind is the one field set, which is enough for a rig that is drawn and saved but not
  // played.
  learned.arch.kind = voltarn::LearnedKind::tcn;
  rig.learned = learned;
  return rig;
}

// The state texts and the rig library the shots of the whole editor use (hushmere-shot --state).
TEST(VoltarnGallery, ShotFixtures) {
  namespace fs = std::filesystem;
  const fs::path dir(HM_GALLERY_DIR);
  // The stream is a temporary, so the file is closed and complete when the statement ends.
  auto write = [&](std::string_view name, const Rig& rig) { std::ofstream(dir / name) << rig.to_json(); };
  write("vtn_state_capture_cab.json", Rig::from_capture(tiny_capture(), RigInstrument::guitar, voltarn::CabChoice::on));
  write("vtn_state_capture_bare.json", Rig::from_capture(tiny_capture(), RigInstrument::bass, voltarn::CabChoice::off));
  write("vtn_state_learned.json", learned_rig(true));
  const fs::path library = dir / "vtn_library";
  // The rigs of an earlier run are removed first, or they would mix with the 200 written now.
  fs::remove_all(library);
  // Points the preset store at the gallery folder before the first save, so that the user's own
  // presets are left alone.
  setenv("QUORVANE_SETTINGS_DIR", library.c_str(), 1);
  // Every third rig is a learned one without a target. The others alternate by parity: rig 1 is a
  // driven bass and rig 2 a high-gain guitar.
  for (int i = 0; i < 200; ++i) {
    Rig rig = i % 3 == 0 ? learned_rig(false) : Rig::from_voicing(i % 2 ? RigInstrument::bass : RigInstrument::guitar,
                                                                   i % 2 ? "driven" : "high_gain");
    UserPreset p;
    // Counting from 1000 keeps the names at four digits, so sorting them as text gives the same
    // order as by number.
    p.name = "Library rig " + std::to_string(1000 + i);
    p.type = "voltarn";
    p.category = i % 2 ? "bass" : "guitar";
    p.state = rig.to_json();
    ASSERT_TRUE(save_user_preset(p).ok());
  }
  // The variable belongs to the whole process and would otherwise redirect saves in later tests.
  unsetenv("QUORVANE_SETTINGS_DIR");
}

// The whole editor through draw_voltarn_panel in rects the editor cannot reach (its minimum is
// 1160 x 740): the compact form at its edges and the knob row at 520 and 521 of content, and the
// wide form of a learned rig whose section is registered (the A/B switch enabled).
TEST(VoltarnGallery, PanelPages) {
  struct Page {
    const char* file;
    std::uint32_t w, h;
    std::optional<Rig> rig;
  };
  const Rig learned = learned_rig(true);
  // The name must match the target set in learned_rig, and registration must come before any
  // drawing, because the view looks the section up when it is built.
  voltarn::register_target_section("song-a/lead", std::vector<float>(4800, 0.1f));
  // The first three sizes miss the 800 x 460 boundary by one pixel in width, then in height, then
  // meet it. The widths 548 and 549 stand for 520 and 521 of content, so 28 px go to the margins.
  const Page pages[] = {
      {"voltarn_panel_799x460.png", 799, 460, learned},
      {"voltarn_panel_800x459.png", 800, 459, std::nullopt},
      {"voltarn_panel_800x460.png", 800, 460, learned},
      {"voltarn_panel_548x300.png", 548, 300, Rig::from_capture(tiny_capture(), RigInstrument::guitar,
                                                                 voltarn::CabChoice::on)},
      {"voltarn_panel_549x300.png", 549, 300, std::nullopt},
      {"voltarn_panel_320x200.png", 320, 200, learned},
      {"voltarn_panel_1280x778.png", 1280, 778, learned},
  };
  for (const Page& p : pages) {
    testing::FakeInstance inst("voltarn");
    // Pages without a rig keep the state the fake instance starts with.
    if (p.rig) inst.replace_state_text(p.rig->to_json());
    PanelEditorState editor;
    // A new state for each page keeps the cached rig view and scroll position of one page out of
    // the next.
    VoltarnPanelState state;
    // The rows are supplied ready-made and the flag below marks the list as already requested, so
    // the panel has nothing to ask for.
    state.rig_rows = std::vector<RigRow>{{81, "Song A lead, verse two", "guitar", "captured from Song A", true},
                                         {std::nullopt, "Crunch guitar", "guitar", "two stages", false},
                                         {std::nullopt, "Clean guitar", "guitar", "one soft stage", false}};
    state.list_requested = true;  // no list is read here
    const testing::OffscreenPage page = testing::render_offscreen_page(p.w, p.h, 3, kClear, [&] {
      PanelCtx ctx(inst, editor, nullptr, ImGui::GetTime());
      // The generation serves as the view's token: it is the same in each frame while the state
      // text stands still, so the rig is parsed once per page.
      draw_voltarn_panel(ctx, ImGui::GetWindowDrawList(), {{0, 0}, {static_cast<float>(p.w), static_cast<float>(p.h)}},
                         "plugin", ctx.command_context(), state, inst.state_generation());
    });
    if (page.unavailable) GTEST_SKIP() << *page.unavailable;
    EXPECT_TRUE(testing::write_page_png(gallery(p.file), p.w, p.h, page)) << p.file;
    // A coarse check that the panel drew something at this size; the layout itself is judged by
    // eye from the PNG.
    EXPECT_GT(lit(page, p.w, 0, 0, static_cast<int>(p.w), static_cast<int>(p.h)), 500) << p.file;
  }
  // The registry is shared by the process, so the section is taken out again for the tests that
  // follow.
  voltarn::clear_target_sections();
}

// The rig list scrolled: to its end (the last row 12 px above the bottom), part way with a row
// half under the top edge, and a user rig named like the playing starting rig (both marked).
TEST(VoltarnGallery, RigListPages) {
  // The list holds 203 rows: 201 user rigs, counting the one named like a starting rig, and then
  // two starting rigs.
  std::vector<RigRow> rows;
  rows.push_back({std::nullopt, "Crunch guitar", "guitar", "captured from Song B", true});
  // Rigs whose number divides by 3 have no score, so rows with and without one alternate down the
  // list.
  for (int i = 0; i < 200; ++i)
    rows.push_back({i % 3 ? std::optional<double>(60 + i % 40) : std::nullopt, "Library rig " + std::to_string(1000 + i),
                    i % 2 ? "bass" : "guitar", i % 3 ? "captured from Song A" : "driven voicing", true});
  rows.push_back({std::nullopt, "Crunch guitar", "guitar", "two stages; chords stay readable", false});
  rows.push_back({std::nullopt, "Clean bass", "bass", "one soft stage", false});
  const struct {
    const char* file;
    float scroll;
  } pages[] = {{"voltarn_rigs_top.png", 0}, {"voltarn_rigs_part.png", 117}, {"voltarn_rigs_end.png", 1e9f}};
  for (const auto& p : pages) {
    testing::FakeInstance inst("voltarn");
    PanelEditorState editor;
    VoltarnPanelState state;
    state.rig_rows = rows;
    state.list_requested = true;
    // The last page asks for a scroll of 1e9, far beyond the content, and relies on the browser to
    // bring it back to the end.
    state.list_scroll = p.scroll;
    const testing::OffscreenPage page = testing::render_offscreen_page(380, 520, 3, kClear, [&] {
      PanelCtx ctx(inst, editor, nullptr, ImGui::GetTime());
      // The view is filled before the browser draws, because the browser marks the rows that carry
      // the playing rig's name. The token stays 1, so later frames reuse the first result.
      update_rig_view(state.rig_view, ctx.command_context(), 1);
      rig_browser(ctx, ImGui::GetWindowDrawList(), {{20, 20}, {360, 500}}, "plugin", state);
    });
    if (page.unavailable) GTEST_SKIP() << *page.unavailable;
    EXPECT_TRUE(testing::write_page_png(gallery(p.file), 380, 520, page)) << p.file;
    // The browser writes the limited scroll back into the state, so it can be compared after
    // rendering. The 201 is the number of user rows, which the height needs besides the total.
    if (p.scroll > 1e6f) { EXPECT_FLOAT_EQ(state.list_scroll, rig_list_content_height(rows.size(), 201) + 12 - 442); }
  }
}

}  // namespace
}  // namespace hm
