// Voltarn's small widgets driven by synthetic pointer input: the tone knob's gestures, the tab
// strip's clicks and the colours the widgets pick.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "panels/support/imgui_harness.h"
#include "panels/voltarn/voltarn_widgets.h"
#include "panels/widgets/value_format.h"

namespace hm {
namespace {

using testing::FakeInstance;
using testing::ImGuiHarness;
using E = EditorEvent;

// Each frame builds a new PanelCtx over the same instance and editor state, so whatever a gesture
// must remember between frames lives in those two. The tests then judge the knob by the events
// drained from the instance.
class ToneKnobTest : public ::testing::Test {
 protected:
  ImGuiHarness ui;
  FakeInstance inst{"voltarn"};
  PanelEditorState editor;
  std::uint32_t gain = static_cast<std::uint32_t>(inst.index("gain"));

  void frame(float x, float y, bool down, std::string_view name = "gain") {
    ui.mouse(x, y, down);
    ui.frame([&] {
      PanelCtx ctx(inst, editor, nullptr, ImGui::GetTime());
      tone_knob(ctx, ImGui::GetWindowDrawList(), 100, 100, 34, name, "GAIN", "plugin");
      // Open gestures are closed only once the button is up. A drag therefore stays one gesture
      // over many frames, and the frame that releases the button leaves none open.
      if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) ctx.close_open_gestures();
    });
  }
  void double_click(float x, float y, std::string_view name = "gain") {
    // These frames also park the pointer away from the knob with the button up, so two calls in a
    // row can't run their presses together into one longer click sequence.
    for (int i = 0; i < 30; ++i) frame(300, 300, false, name);  // earlier clicks age out
    frame(x, y, false, name);
    frame(x, y, true, name);
    frame(x, y, false, name);
    frame(x, y, true, name);
    frame(x, y, false, name);
  }
};

TEST_F(ToneKnobTest, DragIsOneGestureOfSnappedValues) {
  frame(100, 100, false);
  frame(100, 100, true);
  frame(100, 5, true);  // 95 px up: half the knob's travel
  frame(100, 5, true);
  frame(100, 5, true);
  frame(100, 5, false);
  const auto events = inst.drain();
  // The checks below need a begin, at least one value and an end; with fewer events, indexing the
  // last value at size - 2 would miss it.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), E::begin(gain));
  EXPECT_EQ(events.back(), E::end(gain));
  for (std::size_t i = 1; i + 1 < events.size(); ++i) EXPECT_EQ(events[i].kind, EditorEventKind::SetValue);
  EXPECT_DOUBLE_EQ(events[events.size() - 2].value, 24.0);  // -24..24: half the travel from 0 is the top
  EXPECT_TRUE(editor.open_gestures.empty());
}

// At the default of 0 the double click must send nothing. From 7.5 the exact list also shows that
// the four presses and releases add no events beyond the single reset gesture.
TEST_F(ToneKnobTest, DoubleClickResetsOnceAndOnlyAwayFromTheDefault) {
  double_click(100, 100);
  EXPECT_TRUE(inst.drain().empty());
  inst.store_param(gain, 7.5);
  double_click(100, 100);
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(gain), E::set(gain, 0), E::end(gain)}));
}

TEST_F(ToneKnobTest, ParameterTheCatalogLacksDrawsAndSendsNothing) {
  ui.mouse(100, 100, false);
  ui.frame([&] {
    PanelCtx ctx(inst, editor, nullptr, ImGui::GetTime());
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // An unchanged vertex count shows that the knob added no geometry to the draw list.
    const int before = dl->VtxBuffer.Size;
    tone_knob(ctx, dl, 100, 100, 34, "drive", "DRIVE", "plugin");
    EXPECT_EQ(dl->VtxBuffer.Size, before);
  });
  double_click(100, 100, "drive");
  frame(100, 100, true, "drive");
  frame(100, 5, true, "drive");
  frame(100, 5, false, "drive");
  EXPECT_TRUE(inst.drain().empty());
}

TEST(ToneKnob, ValueTextsColoursAndOrigins) {
  EXPECT_EQ(tone_knob_text_colour(true, 0, 0), vtn_color::white);
  // A value within about a millionth of the default still counts as untouched: 0.0000009 keeps the
  // secondary colour, 0.0000011 doesn't.
  EXPECT_EQ(tone_knob_text_colour(false, 0.0000009, 0), vtn_color::secondary);
  EXPECT_EQ(tone_knob_text_colour(false, 0.0000011, 0), vtn_color::text);
  EXPECT_EQ(tone_knob_text_colour(false, -3, 0), vtn_color::text);
  const ParamSpec gain{"gain", "dB", "", -24, 24, 0};
  const ParamSpec level{"level_db", "dB", "", -24, 12, 0};
  const ParamSpec blend{"cab_blend", "", "", 0, 1, 1};
  // The origin is where zero falls in the range, not the default: level_db gives (0 + 24) / (12 +
  // 24), and cab_blend gives 0 although its default is 1.
  EXPECT_DOUBLE_EQ(tone_knob_origin(gain), 0.5);
  EXPECT_DOUBLE_EQ(tone_knob_origin(level), 24.0 / 36.0);
  EXPECT_DOUBLE_EQ(tone_knob_origin(blend), 0.0);
  EXPECT_EQ(tone_knob_text(blend, 0.5), format_value(UnitKind::Percent, 0.5));
  EXPECT_EQ(tone_knob_text(gain, -3), format_value(UnitKind::Db, -3));
  EXPECT_EQ(vtn_alpha(vtn_color::accent, 140), (Rgba{86, 126, 131, 140}));
}

TEST(TabStrip, ClicksOtherCellsOnlyWhenEnabled) {
  ImGuiHarness ui;
  const std::array<std::string_view, 2> labels{"Rig", "Record"};
  TabClick got;
  auto frame = [&](float x, bool down, std::size_t selected, bool enabled) {
    ui.mouse(x, 20, down);
    ui.frame([&] {
      const TabClick c = tab_strip(ImGui::GetWindowDrawList(), {{0, 8}, {120, 32}}, "vtn_ab", labels, selected, enabled);
      // Kept only from a frame that reports a click, so the later frames of the same press and
      // release can't overwrite it.
      if (c.clicked) got = c;
    });
  };
  auto click = [&](float x, std::size_t selected, bool enabled) {
    got = {};
    frame(x, false, selected, enabled);
    frame(x, true, selected, enabled);
    frame(x, false, selected, enabled);
    return got;
  };
  EXPECT_TRUE(click(90, 0, true).clicked);
  EXPECT_EQ(got.index, 1u);
  EXPECT_FALSE(click(30, 0, true).clicked);  // the selected cell
  EXPECT_FALSE(click(90, 0, false).clicked);
  EXPECT_TRUE(click(30, 1, true).clicked);
  EXPECT_EQ(got.index, 0u);
}

TEST(OutlineButton, DisabledSensesNoClick) {
  ImGuiHarness ui;
  int clicks = 0;
  for (bool enabled : {false, true}) {
    for (bool down : {false, true, false}) {
      ui.mouse(20, 20, down);
      ui.frame([&] {
        clicks += outline_button(ImGui::GetWindowDrawList(), {{0, 0}, {56, 22}}, "vtn_save", "Save", false, enabled)
                      .clicked;
      });
    }
  }
  // The disabled pass must add nothing and the enabled one exactly one, so a click reported on two
  // frames would fail here too.
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace hm
