/*
 * Checks the drawing kit from two sides: plain arithmetic such as layouts, grid lines, colours and
 * cache hashes, and the geometry its paint helpers append to an ImGui draw list. Tests that paint
 * or need a font run their body inside a harness frame, because the draw list, the font and the
 * item ids belong to the current window. What a call painted is read from the growth of the vertex
 * or index buffer, so the size is noted just before the call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include <imgui_internal.h>

#include "panels/support/imgui_harness.h"
#include "panels/icons/icons.h"
#include "panels/widgets/buttons.h"
#include "panels/widgets/cache_key.h"
#include "panels/widgets/cards.h"
#include "panels/widgets/knobs.h"
#include "panels/widgets/plots.h"
#include "panels/widgets/text.h"

namespace hm {
namespace {

using testing::ImGuiHarness;

// The switch to the wide form falls between 779 and 780 px. With 2 as the last argument the card
// is two row heights plus 8: 2 * 71 + 8 = 150 when narrow, 2 * 85 + 8 = 178 when wide. It ends 8
// px above the area's bottom, 500 - 8 = 492.
TEST(KitDrawing, KnobCardLayoutNarrowAndWide) {
  ImGuiHarness ui({1200, 800});
  ui.frame([] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const auto narrow = knob_card_layout(dl, {{0, 0}, {779, 500}}, 2);
    EXPECT_FALSE(narrow.wide);
    EXPECT_EQ(narrow.knob_size, 30);
    EXPECT_EQ(narrow.row_height, 71);
    EXPECT_EQ(narrow.card.height(), 150);
    EXPECT_EQ(narrow.card.max.y, 492);
    EXPECT_EQ(narrow.display.max.y, narrow.card.min.y - 8);
    const auto wide = knob_card_layout(dl, {{0, 0}, {780, 500}}, 2);
    EXPECT_TRUE(wide.wide);
    EXPECT_EQ(wide.knob_size, 44);
    EXPECT_EQ(wide.row_height, 85);
    EXPECT_EQ(wide.card.height(), 178);
    // At the same width the row height still depends on the last argument: 78 for 1 against 85 for
    // 2.
    EXPECT_EQ(knob_card_layout(dl, {{0, 0}, {780, 500}}, 1).row_height, 78);
  });
}

// The last argument is not a fixed width. At 700 px across, 200 comes back as 144, while at 1000
// px across 300 is granted in full.
TEST(KitDrawing, DisplaySideLayoutBounds) {
  ImGuiHarness ui({1200, 800});
  ui.frame([] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const auto narrow = display_side_layout(dl, {{0, 0}, {700, 400}}, 200);
    EXPECT_FLOAT_EQ(narrow.side.width(), 144);
    EXPECT_EQ(narrow.knob_spacing, 64);
    EXPECT_EQ(narrow.strip_size, 30);
    EXPECT_EQ(narrow.strip.height(), 72);
    EXPECT_EQ(narrow.display.max.x, narrow.side.min.x - 8);
    const auto wide = display_side_layout(dl, {{0, 0}, {1000, 600}}, 300);
    EXPECT_EQ(wide.knob_spacing, 112);
    EXPECT_EQ(wide.side.width(), 300);
  });
}

// Lines that would fall on the edges are left out, so a range of -60 to 0 in steps of 12 gives
// four inner lines, listed from the top down.
TEST(KitDrawing, DbGridLines) {
  const Rect r{{0, 0}, {100, 120}};
  auto lines = db_grid_lines(r, -60, 0, 12);
  std::vector<double> values;
  for (auto l : lines) values.push_back(l.value);
  EXPECT_EQ(values, (std::vector<double>{-12, -24, -36, -48}));
  // -12 dB is a fifth of the way down: 120 * 12 / 60 = 24, and the added half pixel gives 24.5.
  EXPECT_EQ(lines[0].y, 24.5f);
  lines = db_grid_lines(r, -60, 12, 12);
  EXPECT_EQ(lines.front().value, 0);  // the 0 dB line lies inside now
}

TEST(KitDrawing, ArcSegmentsAndKnobColours) {
  // Both ends of the arc are returned, so four segments need five points.
  EXPECT_EQ(arc_points({0, 0}, 1, 0, 1, 4).size(), 5u);
  const auto p = arc_points({10, 10}, 2, 0, 3.14159265f, 2);
  EXPECT_NEAR(p[1].x, 10, 1e-5);
  EXPECT_NEAR(p[1].y, 12, 1e-5);  // clockwise on screen: +π/2 points down
  // Values outside 0 to 1 stop at the ends of the knob's travel.
  EXPECT_FLOAT_EQ(knob_angle(-1), knob_angle(0));
  EXPECT_FLOAT_EQ(knob_angle(2), knob_angle(1));
  // Half the way to white is 127.5 per channel, which rounds up to 0x80.
  EXPECT_EQ(lighten(rgb(0x000000), 0.5f), rgb(0x808080));
  // A quarter of the way: red 255 * 0.75 = 191.25 becomes 0xBF, blue 255 * 0.25 = 63.75 becomes
  // 0x40.
  EXPECT_EQ(mix_toward(rgb(0xFF0000), rgb(0x0000FF), 0.25f), rgb(0xBF0040));
}

TEST(KitDrawing, CacheKeys) {
  // The reference vector of SipHash-2-4: key 00..0f, message 00..0e.
  std::array<std::uint8_t, 15> msg{};
  std::iota(msg.begin(), msg.end(), 0);
  // The 16 key bytes are passed as two little-endian words, so bytes 00 to 07 read
  // 0x0706050403020100.
  EXPECT_EQ(siphash(msg, 0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL, 2, 4), 0xa129ca6149be45e5ULL);
  // Cache keys use one and three rounds, not the two and four of the reference vector, and an
  // empty list hashes like a message of no bytes.
  EXPECT_EQ(cache_key_f32({}), siphash({}, 0, 0, 1, 3));
  const float ab[] = {1.0f, 2.0f}, ba[] = {2.0f, 1.0f};
  EXPECT_NE(cache_key_f32(ab), cache_key_f32(ba));
  EXPECT_NE(cache_key_id("curve", 1), cache_key_id("curve", 2));
  // An id key hashes the text, then 0xFF, then the number. UTF-8 text cannot contain 0xFF, so the
  // end of the text stays unambiguous.
  const std::uint8_t bytes[] = {'a', 0xFF, 7};
  EXPECT_EQ(cache_key_id("a", 7), siphash(bytes, 0, 0, 1, 3));
  // Values the keys had before they moved onto the shared hasher: cached pictures keep their keys.
  EXPECT_EQ(cache_key_id("curve", 1), 0xbbd02642c9c4fea6ULL);
  EXPECT_EQ(cache_key_id("", 0), 0x64285381e352a3f2ULL);
  const float three[] = {1.0f, 2.0f, -0.5f};
  EXPECT_EQ(cache_key_f32(three), 0x39c83483f99e30c7ULL);
}

TEST(KitDrawing, DisabledGhostButtonPaintsNothingButItsRing) {
  ImGuiHarness ui;
  ui.frame([] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const int before = dl->VtxBuffer.Size;
    Response r;
    // The response is filled by hand, so no pointer or focus handling takes part and has_focus is
    // the only thing that changes between the two ghost calls.
    r.id = 42;
    EXPECT_EQ(animated_button_look({{0, 0}, {80, 20}}, r, ButtonStyle::Ghost, false), rgb(0x4A4F57));
    EXPECT_EQ(dl->VtxBuffer.Size, before);
    r.has_focus = true;
    // The arguments match the first call apart from the focus flag, so any new vertices come from
    // the ring.
    animated_button_look({{0, 0}, {80, 20}}, r, ButtonStyle::Ghost, false);
    EXPECT_GT(dl->VtxBuffer.Size, before);
    EXPECT_EQ(animated_button_look({{0, 0}, {80, 20}}, r, ButtonStyle::Primary, true), rgb(0x17140E));
  });
}

TEST(KitDrawing, TheFirstItemFocusedByTheToolkitShowsNoRing) {
  ImGuiHarness ui;
  Response r;
  // ImGui takes up its initial focus request in a frame after the item was submitted, so one frame
  // would not show it.
  for (int f = 0; f < 3; ++f) ui.frame([&] { r = interact({10, 10}, {40, 30}, 77); });
  EXPECT_EQ(ImGui::GetFocusID(), 77u);  // the toolkit's own choice at the window's start
  EXPECT_FALSE(r.has_focus);
}

TEST(KitDrawing, OpenUrlGoesThroughTheHook) {
  // The lambda captures nothing, so the string it writes to must have static storage.
  static std::string opened;
  set_open_url_hook([](std::string_view a) { opened = a; });
  open_url("https://example.org/x y");
  EXPECT_EQ(opened, "https://example.org/x y");
  // The hook is shared by the whole process and is taken out again here. The next call must leave
  // the recorded address as it was.
  set_open_url_hook(nullptr);
  open_url("ignored");
  EXPECT_EQ(opened, "https://example.org/x y");
}

TEST(KitDrawing, ConcaveFillCoversExactlyThePolygon) {
  ImGuiHarness ui;
  ui.frame([] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // An L: area 10*4 + 4*6 = 64, clockwise and counter-clockwise.
    std::vector<ImVec2> l = {{0, 0}, {4, 0}, {4, 6}, {10, 6}, {10, 10}, {0, 10}};
    for (int pass = 0; pass < 2; ++pass) {
      const int vtx = dl->VtxBuffer.Size, idx = dl->IdxBuffer.Size;
      add_concave_fill(dl, l, palette::amber);
      // Six corners cut into triangles give 6 - 2 = 4 of them, three indices each. The assertion
      // stops the test before the loop below reads triangles that are not there.
      ASSERT_EQ(dl->IdxBuffer.Size - idx, 3 * 4);
      float area = 0;
      for (int i = idx; i < dl->IdxBuffer.Size; i += 3) {
        const ImVec2 a = dl->VtxBuffer[dl->IdxBuffer[i]].pos, b = dl->VtxBuffer[dl->IdxBuffer[i + 1]].pos,
                     c = dl->VtxBuffer[dl->IdxBuffer[i + 2]].pos;
        // Unsigned areas are summed, so triangles that overlap or cross the notch raise the total.
        // A plain fan from (0, 0) would give 12 + 18 + 20 + 50 = 100 instead of 64.
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
      }
      EXPECT_FLOAT_EQ(area, 64) << pass;
      // One vertex per corner also means that no antialiasing fringe is added, as that would need
      // extra vertices.
      EXPECT_EQ(dl->VtxBuffer.Size - vtx, 6);
      std::reverse(l.begin(), l.end());
    }
  });
}

TEST(KitDrawing, DashesAndLetterSpacing) {
  ImGuiHarness ui;
  ui.frame([] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const int before = dl->IdxBuffer.Size;
    // With dashes of 4 and gaps of 3, a fourth dash would start at 21, past the end at 20.
    add_dashed_line(dl, {0, 0}, {20, 0}, palette::text, 1, 4, 3);  // dashes at 0, 7 and 14
    // The index count of one line depends on the draw list's antialiasing flags, so it is measured
    // from a real line instead of being written down.
    const int per_line = [&] {
      const int start = dl->IdxBuffer.Size;
      dl->AddLine({0, 5}, {4, 5}, im(palette::text), 1);
      return dl->IdxBuffer.Size - start;
    }();
    // The reference line was drawn after the dashes and is in the buffer too, hence the extra
    // subtraction.
    EXPECT_EQ(dl->IdxBuffer.Size - before - per_line, 3 * per_line);
    const ImFont* font = ImGui::GetFont();
    const float plain = spaced_width(font, 10, "ABC", 0);
    // Spacing is added after the last letter as well: 3 * 0.9 = 2.7.
    EXPECT_FLOAT_EQ(spaced_width(font, 10, "ABC", 0.9f), plain + 2.7f);
    // Code points are counted, not bytes: the two bytes C2 B7 are one character. The literal is
    // split because a following b would be read as another hex digit of the escape.
    EXPECT_EQ(char_count("a\xC2\xB7" "b"), 3u);
  });
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

TEST(KitDrawing, WrappedTextLinesAndHeight) {
  ImGuiHarness ui;
  ui.frame([] {
    // One line takes 1.42 times the font size, here 14.91 px for the default size of 10.5.
    const float pitch = 1.42f * 10.5f;
    EXPECT_FLOAT_EQ(text_height("", 200), 0.0f);
    EXPECT_FLOAT_EQ(text_height("short", 400), pitch);
    EXPECT_FLOAT_EQ(text_height("one\ntwo", 400), 2 * pitch);
    // The blank line between the two breaks takes a full line of its own.
    EXPECT_FLOAT_EQ(text_height("one\n\nthree", 400), 3 * pitch);
    const std::string words = "several words that will never fit on one narrow line";
    const float one_width = text_width(FontFamily::proportional, 10.5f, words);
    const float narrow = text_height(words, one_width * 0.4f);
    // At 0.4 of the full width the words need at least 2.5 lines, hence three or more.
    EXPECT_GE(narrow, 3 * pitch);
    EXPECT_FLOAT_EQ(std::fmod(narrow, pitch), 0.0f);
    // The width never goes under 10 px, and an unbreakable word still ends.
    EXPECT_FLOAT_EQ(text_height("wwwwwwww", -5), text_height("wwwwwwww", 10));
    EXPECT_GE(text_height("wwwwwwww", 10), 2 * pitch);
    // The painted text takes the height it measures, and draws nothing without a painter.
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const int before = dl->VtxBuffer.Size;
    EXPECT_FLOAT_EQ(wrapped_text(dl, {10, 10}, one_width * 0.4f, words, 10.5f, palette::text), narrow);
    EXPECT_GT(dl->VtxBuffer.Size, before);
    float lowest = 0;
    for (int i = before; i < dl->VtxBuffer.Size; ++i) lowest = std::max(lowest, dl->VtxBuffer[i].pos.y);
    // The text starts at y 10, so the last line begins at 10 + narrow - pitch. One more pitch of
    // slack allows for letters that do not fill their line.
    EXPECT_GT(lowest, 10 + narrow - 2 * pitch);
    EXPECT_LE(lowest, 10 + narrow);
    EXPECT_FLOAT_EQ(text_height("twelve", 400, 12), 1.42f * 12);
  });
}

// The alignment names the point of the text's box that lands on the given position, and the
// returned rectangle is that box.
TEST(KitDrawing, AlignedCaptionEndsAtItsPointAndAnEmptyOnePaintsNothing) {
  testing::ImGuiHarness ui({400, 300});
  ui.frame([] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const Rect left = paint_text_aligned(dl, {10, 20}, kLeftTop, "KIT BUS", rgb(0x6E757F));
    EXPECT_FLOAT_EQ(left.min.x, 10.0f);
    EXPECT_FLOAT_EQ(left.min.y, 20.0f);
    EXPECT_GT(left.width(), 0.0f);
    const Rect end = paint_text_aligned(dl, {200, 100}, kRightBottom, "KIT BUS", rgb(0x6E757F));
    EXPECT_FLOAT_EQ(end.max.x, 200.0f);
    EXPECT_FLOAT_EQ(end.max.y, 100.0f);
    EXPECT_FLOAT_EQ(end.width(), left.width());
    const Rect mid = paint_text_aligned(dl, {200, 100}, kCentre, "KIT BUS", rgb(0x6E757F));
    EXPECT_FLOAT_EQ(mid.centre().x, 200.0f);
    EXPECT_FLOAT_EQ(mid.centre().y, 100.0f);
    // Wider spacing than the 9.5 px label's, smaller letters.
    EXPECT_NEAR(left.width() - text_width(FontFamily::proportional, kCardCaptionSize, "KIT BUS"), 7 * 1.5f, 1e-3);
    const int before = dl->VtxBuffer.Size;
    // An empty text still returns a rectangle, of no width and at the given point, so callers can
    // go on laying out from it.
    const Rect empty = paint_text_aligned(dl, {50, 60}, kLeftCentre, "", rgb(0x6E757F));
    EXPECT_EQ(dl->VtxBuffer.Size, before);
    EXPECT_FLOAT_EQ(empty.width(), 0.0f);
    EXPECT_FLOAT_EQ(empty.min.x, 50.0f);
  });
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// The icon takes 20 px of the group: its centre is 7 px in and the label follows 13 px later. With
// a 60 px label the group is 80 px wide and starts at 100 - 40 = 60, which puts the icon at 67 and
// the label at 80.
TEST(IconButton, IconAndLabelAreCentredAsAGroup) {
  struct Case {
    Rect rect;
    float label_width;
    bool icon;
    float size, icon_x, label_x;
  };
  // Rect centre x = 100, y = 17 (or 16.95).
  const Case cases[] = {
      {{{0, 0}, {200, 34}}, 60, false, 12.5f, 77, 70},     // label alone, centred
      {{{0, 0}, {200, 33.9f}}, 60, false, 11.5f, 67, 70},  // under 34 px: the small size
      {{{0, 0}, {200, 34}}, 60, true, 12.5f, 67, 80},      // group of 80 px from x 60
      {{{0, 0}, {200, 34}}, 0, true, 12.5f, 97, 110},      // icon alone: 3 px left of centre
  };
  for (const Case& c : cases) {
    const IconButtonLayout l = icon_button_layout(c.rect, c.label_width, c.icon);
    EXPECT_EQ(l.label_size, c.size);
    EXPECT_EQ(l.has_icon, c.icon);
    EXPECT_FLOAT_EQ(l.label_start.x, c.label_x);
    EXPECT_FLOAT_EQ(l.label_start.y, c.rect.centre().y);
    // The icon position counts only where an icon is drawn, so the table's value is skipped in the
    // other rows.
    if (c.icon) {
      EXPECT_FLOAT_EQ(l.icon_centre.x, c.icon_x);
      EXPECT_FLOAT_EQ(l.label_start.x - l.icon_centre.x, 13.0f);
    }
  }
}

// Every vertex of the frame's draw data in one colour: how many and their leftmost x.
std::pair<int, float> vertices_in(ImDrawData* data, Rgba colour) {
  int n = 0;
  // With no matching vertex this start value is returned as it is, so callers look at the count
  // before they use the position.
  float left = 1e9f;
  for (int l = 0; l < data->CmdListsCount; ++l)
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
      if (v.col == im(colour)) ++n, left = std::fmin(left, v.pos.x);
  return {n, left};
}

TEST(IconButton, DisabledHoversButNeverClicksNorFocuses) {
  ImGuiHarness ui;
  const Rect rect{{20, 20}, {180, 54}};
  auto press = [&](bool enabled) {
    std::vector<Response> seen;
    ui.mouse(100, 37, false);
    // ImGui finds the hovered window from what earlier frames submitted, so one frame runs before
    // any response is recorded.
    ui.frame([&] { icon_button(rect, "go", "Load kit", kNoIcon, ButtonStyle::Primary, enabled); });
    // The three recorded frames are hover, press and release. A click is reported on the release,
    // the last entry.
    for (bool down : {false, true, false}) {
      ui.mouse(100, 37, down);
      ui.frame([&] { seen.push_back(icon_button(rect, "go", "Load kit", kNoIcon, ButtonStyle::Primary, enabled)); });
    }
    return seen;
  };
  const auto on = press(true);
  EXPECT_TRUE(on[0].hovered);
  EXPECT_TRUE(on[1].held);
  EXPECT_TRUE(on[2].clicked);

  // The same id was clicked while enabled just before, so this also shows that nothing held over
  // from that makes the disabled button respond.
  const auto off = press(false);
  for (const Response& r : off) {
    EXPECT_TRUE(r.hovered);
    EXPECT_FALSE(r.clicked || r.held || r.has_focus);
  }
  ui.mouse(100, 37, false);
  ImDrawData* data = ui.frame([&] { icon_button(rect, "go", "Load kit", kNoIcon, ButtonStyle::Primary, false); });
  const auto [count, left] = vertices_in(data, rgb(0x4A4F57));
  EXPECT_GT(count, 0) << "the label in the disabled colour";
  const float width = text_width(FontFamily::proportional, 12.5f, "Load kit");
  // The label is centred on x = (20 + 180) / 2 = 100. The tolerance covers the blank margin a
  // glyph may have on its left.
  EXPECT_NEAR(left, 100.0f - width / 2, 1.5f);
  EXPECT_GT(vertices_in(data, rgb(0x202327)).first, 0) << "the disabled fill";
}

// The id comes from the key and the enclosing id scope. Position, label, icon and style do not
// enter into it, so two buttons in one scope need different keys.
TEST(IconButton, SameKeySameIdOtherScopeOther) {
  ImGuiHarness ui;
  ui.frame([] {
    const Rect a{{0, 0}, {50, 20}}, b{{0, 30}, {50, 50}};
    const ImGuiID first = icon_button(a, "k", "A", kNoIcon, ButtonStyle::Ghost, true).id;
    EXPECT_EQ(icon_button(b, "k", "B", static_cast<std::uint8_t>(IconKind::Download), ButtonStyle::Secondary, true).id,
              first);
    EXPECT_NE(icon_button(b, "j", "B", kNoIcon, ButtonStyle::Danger, true).id, first);
    ImGui::PushID("other");
    EXPECT_NE(icon_button(a, "k", "A", kNoIcon, ButtonStyle::Ghost, true).id, first);
    ImGui::PopID();
  });
}

}  // namespace
}  // namespace hm
