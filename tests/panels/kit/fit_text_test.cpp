// Fitted labels: the size they end at, where each anchor puts them, and the cut of one that
// cannot fit.
#include "panels/kit/fit_text.h"

#include <gtest/gtest.h>

#include "panels/support/imgui_harness.h"

namespace hm {
namespace {

float width_at(std::string_view text, float size) { return text_width(FontFamily::proportional, size, text); }

TEST(FitText, ShrinksInHalfPointStepsToTheFirstSizeThatFits) {
  testing::ImGuiHarness ui;
  ui.frame([] {
    const std::string_view chord = "Cmaj9(#11)/G";
    // Fits at once: exactly the requested size.
    EXPECT_EQ(fitted_text_size(chord, 19.0f, 10.5f, width_at(chord, 19.0f)), 19.0f);
    // Between the widths at 15.5 and 16: the first step that fits is 15.5.
    const float between = 0.5f * (width_at(chord, 15.5f) + width_at(chord, 16.0f));
    EXPECT_EQ(fitted_text_size(chord, 19.0f, 10.5f, between), 15.5f);
    // Equal sizes never shrink.
    EXPECT_EQ(fitted_text_size(chord, 11.0f, 11.0f, 1.0f), 11.0f);
    // The last step may land below a minimum that is not a whole number of half points.
    EXPECT_EQ(fitted_text_size(chord, 10.0f, 9.2f, 1.0f), 9.0f);
    // An empty text is never too wide.
    EXPECT_EQ(fitted_text_size("", 19.0f, 10.5f, 0.0f), 19.0f);
  });
}

TEST(FitText, AnchorsAndTheCutBox) {
  testing::ImGuiHarness ui;
  ui.frame([] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 p{300.0f, 100.0f};
    const std::string_view text = "IVmaj7";
    const float w = width_at(text, 12.0f);
    struct Case {
      FitAnchor anchor;
      float left;
    };
    for (const Case c : {Case{FitAnchor::Start, 300.0f}, Case{FitAnchor::Centre, 300.0f - w / 2},
                         Case{FitAnchor::End, 300.0f - w}}) {
      const Rect r = fit_text(dl, p, c.anchor, text, 12.0f, 8.0f, 100.0f, rgb(0xD9DCE1));
      EXPECT_NEAR(r.min.x, c.left, 1e-3) << static_cast<int>(c.anchor);
      EXPECT_NEAR(r.height(), 12.0f, 1e-3);  // painted at the requested size
      EXPECT_NEAR(r.centre().y, 100.0f, 1e-3);
    }
    // Too wide even at the minimum: cut into a box max_width wide and (size + 4) high, placed
    // by the anchor.
    const std::string_view long_text = "A very long reason for a suggested chord";
    for (const Case c : {Case{FitAnchor::Start, 300.0f}, Case{FitAnchor::Centre, 280.0f}, Case{FitAnchor::End, 260.0f}}) {
      const int before = dl->VtxBuffer.Size;
      const Rect r = fit_text(dl, p, c.anchor, long_text, 10.0f, 9.0f, 40.0f, rgb(0xD9DCE1));
      EXPECT_NEAR(r.min.x, c.left, 1e-3);
      EXPECT_NEAR(r.width(), 40.0f, 1e-3);
      EXPECT_NEAR(r.height(), 13.0f, 1e-3);  // the final size 9 + 4
      EXPECT_GT(dl->VtxBuffer.Size, before);
      for (int v = before; v < dl->VtxBuffer.Size; ++v) EXPECT_LE(dl->VtxBuffer[v].pos.x, r.max.x + 1.0f);
    }
  });
}

}  // namespace
}  // namespace hm
