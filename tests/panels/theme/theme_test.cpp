/*
 * Checks the panel theme in three parts: colour arithmetic that needs no ImGui context, the search
 * for a font file on disk, and fonts and style inside a real context. The context tests share one
 * cycle: theme_font asks for a face, size and weight, update_font_atlas bakes the requests between
 * frames, and asking again then returns the baked font. Fonts are installed on a context before
 * use and uninstalled before that context is destroyed.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>

#include "panels/theme/fonts.h"
#include "panels/theme/palette.h"
#include "panels/theme/style.h"

namespace hm {
namespace {

TEST(Palette, ParseHexColor) {
  const Rgba accent = rgb(0xE06A4A);
  // Zero, one or two leading # signs give the same colour, and six digits mean full alpha.
  // Unreadable text falls back to blue. The last case has six bytes after the #, so a check of the
  // length alone would let it through.
  struct Case { const char* text; Rgba want; } cases[] = {
      {"#E06A4A", accent}, {"##e06a4a", accent}, {"E06A4AFF", accent}, {"#E06A4", palette::blue},
      {"zz0000", palette::blue}, {"", palette::blue}, {"#E06A\xC3\xA9", palette::blue},
  };
  for (auto& c : cases) EXPECT_EQ(parse_hex_color(c.text), c.want) << c.text;
}

TEST(Palette, LerpAndAlpha) {
  // Half of 255 is 127.5, which rounds up to 0x80.
  EXPECT_EQ(lerp_color(rgb(0), rgb(0xFFFFFF), 0.5f), rgb(0x808080));
  EXPECT_EQ(lerp_color(rgb(0), rgb(0xFFFFFF), 2.0f), rgb(0xFFFFFF));
  // The factor is not clamped but the channels are: at -1 red would be 16 - 239 = -223 and stops
  // at 0. Clamping the factor instead would give 0x102030 back.
  EXPECT_EQ(lerp_color(rgb(0x102030), rgb(0xFFFFFF), -1.0f), rgb(0x000000));
  // Alpha scales all four channels and truncates, so 127.5 becomes 127 here while lerp_color makes
  // it 128.
  EXPECT_EQ(with_alpha(palette::white, 0.5f), (Rgba{127, 127, 127, 127}));
  EXPECT_EQ(with_alpha(palette::accent, 1.2f), palette::accent);
  EXPECT_EQ(with_alpha(palette::accent, 0.001f), (Rgba{0, 0, 0, 0}));
  // Drawing undoes the premultiplication: half-transparent white is white at alpha 127.
  EXPECT_EQ(to_im_color(with_alpha(palette::white, 0.5f)), IM_COL32(255, 255, 255, 127));
  EXPECT_EQ(to_im_color(palette::accent), IM_COL32(0xE0, 0x6A, 0x4A, 255));
}

TEST(Fonts, FirstExistingFileSkipsFoldersAndLinks) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "hm_theme_first_file";
  fs::remove_all(dir);
  // A folder that carries a font's name: a check for mere existence would pick it.
  fs::create_directories(dir / "a.ttf");
  std::ofstream(dir / "c.ttf") << "x";
  // The link leads to a regular file and must still be passed over.
  fs::create_symlink(dir / "c.ttf", dir / "b.ttf");
  const std::string_view names[] = {"missing.ttf", "a.ttf", "b.ttf", "c.ttf"};
  EXPECT_EQ(first_existing_file(dir, names), dir / "c.ttf");
  EXPECT_EQ(first_existing_file(dir, std::span(names, 3)), std::nullopt);
  fs::remove_all(dir);
}

class ThemeContext : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = ImGui::CreateContext();
    // The fixture makes no other theme call, so the style values tested below are set by this one
    // too.
    install_fonts(ctx_);
  }
  void TearDown() override {
    uninstall_fonts(ctx_);
    ImGui::DestroyContext(ctx_);
  }
  ImGuiContext* ctx_ = nullptr;
};

TEST_F(ThemeContext, StyleValues) {
  const ImGuiStyle& s = ImGui::GetStyle();
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(s.Colors[ImGuiCol_Text]), to_im_color(palette::text));
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(s.Colors[ImGuiCol_WindowBg]), to_im_color(palette::panel_fill));
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(s.Colors[ImGuiCol_TextSelectedBg]), to_im_color(palette::selection));
  EXPECT_EQ(s.ItemSpacing.x, 6.0f);
  EXPECT_EQ(s.ItemSpacing.y, 4.0f);
  EXPECT_EQ(s.FramePadding.x, 8.0f);
  EXPECT_EQ(s.ScrollbarSize, 7.0f);
  EXPECT_EQ(s.FrameRounding, 3.0f);
  EXPECT_EQ(s.PopupRounding, 5.0f);
}

TEST_F(ThemeContext, FontsHaveThePanelGlyphs) {
  EXPECT_NE(ui_font_file().find("Inter"), std::string::npos);
  for (TextStyle style : {TextStyle::heading, TextStyle::body, TextStyle::small, TextStyle::monospace}) {
    ImFont* f = text_style_font(style);
    ASSERT_NE(f, nullptr);
    // FontSize is the baked pixel size and Scale brings it back to the size in the style's spec.
    EXPECT_FLOAT_EQ(f->FontSize * f->Scale, text_style_spec(style).size);
    // FindGlyph would hand back the fallback glyph for a missing character and hide the gap; this
    // lookup returns null.
    for (ImWchar c : {0x2014, 0x2026, 0x00B7, 0x2192, 0x00B5, 0x00B0, 0x2153, 0x2154, 0x2605, 0x2606})
      EXPECT_NE(f->FindGlyphNoFallback(c), nullptr) << std::hex << c;
  }
}

TEST_F(ThemeContext, WeightsAndSizesAreBakedBetweenFrames) {
  ImFont* regular = theme_font(FontFamily::proportional, 12.0f, 400.0f);
  ImFont* bold = theme_font(FontFamily::proportional, 12.0f, 700.0f);
  EXPECT_EQ(bold, regular);  // not baked yet: the nearest baked font
  EXPECT_TRUE(update_font_atlas(1.0f));
  EXPECT_FALSE(update_font_atlas(1.0f));
  // Both fonts are asked for again, because the earlier calls returned the nearest font baked at
  // that time.
  regular = theme_font(FontFamily::proportional, 12.0f, 400.0f);
  bold = theme_font(FontFamily::proportional, 12.0f, 700.0f);
  ASSERT_NE(bold, regular);
  // The weight axis widens the strokes and the advances.
  EXPECT_GT(bold->FindGlyph('W')->AdvanceX, regular->FindGlyph('W')->AdvanceX);

  // A new scale bakes every font again at the new pixel size, drawn at the same point size.
  EXPECT_TRUE(update_font_atlas(2.0f));
  ImFont* body = text_style_font(TextStyle::body);
  // 12 points at scale 2 are baked at 24 pixels, and a Scale of 0.5 draws them at 12 again.
  EXPECT_FLOAT_EQ(body->FontSize, 24.0f);
  EXPECT_FLOAT_EQ(body->FontSize * body->Scale, 12.0f);
}

TEST_F(ThemeContext, TheSerifFaceIsBakedOnRequest) {
  ASSERT_TRUE(has_font_family(FontFamily::serif));  // DejaVu Serif of the system
  // These two calls are made for their side effect of queuing the sizes; their results may still
  // be substitutes.
  theme_font(FontFamily::proportional, 20.0f);
  theme_font(FontFamily::serif, 20.0f);
  EXPECT_TRUE(update_font_atlas(1.0f));
  ImFont* sans = theme_font(FontFamily::proportional, 20.0f);
  ImFont* serif = theme_font(FontFamily::serif, 20.0f);
  ASSERT_NE(serif, sans);
  EXPECT_NE(serif->FindGlyph('W')->AdvanceX, sans->FindGlyph('W')->AdvanceX);
}

TEST(Fonts, MissingFolderFallsBackToTheToolkitFont) {
  ImGuiContext* ctx = ImGui::CreateContext();
  install_fonts(ctx, "/nonexistent-fonts");
  ImGui::SetCurrentContext(ctx);
  EXPECT_TRUE(ui_font_file().empty());
  ImFont* f = text_style_font(TextStyle::body);
  ASSERT_NE(f, nullptr);
  EXPECT_NE(f->FindGlyphNoFallback('A'), nullptr);
  // Without a serif file the serif family is drawn in the proportional face.
  EXPECT_FALSE(has_font_family(FontFamily::serif));
  update_font_atlas(1.0f);
  EXPECT_EQ(theme_font(FontFamily::serif, 12.0f), theme_font(FontFamily::proportional, 12.0f));
  uninstall_fonts(ctx);
  ImGui::DestroyContext(ctx);
}

}  // namespace
}  // namespace hm
