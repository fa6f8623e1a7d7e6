/*
 * Drives the parameter widgets with synthetic mouse and key input, one frame at a time, and checks
 * the editor events and stored values that result. A fresh PanelCtx is built in the frames that
 * need one, so whatever lasts from frame to frame sits in the instance, the editor state or the
 * widget memory. Frames are 1/60 s apart, which is what the send intervals, click times and hover
 * delays in these tests are counted in.
 */
#include "panels/widgets/param_widgets.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "panels/widgets/knob_widgets.h"
#include "panels/widgets/pickers.h"
#include "panels/support/imgui_harness.h"

namespace hm {
namespace {

using testing::FakeInstance;
using testing::ImGuiHarness;
using E = EditorEvent;

// A knob on Sothren's depth at (100, 100), driven by synthetic pointer input.
class KnobTest : public ::testing::Test {
 protected:
  ImGuiHarness ui;
  FakeInstance inst{"resonance"};
  PanelEditorState editor;
  std::uint32_t depth = static_cast<std::uint32_t>(inst.index("depth_db"));
  double shown = 0;

  // Runs one frame with the pointer at the given place. The frame must first be run with the
  // button up, so that the next one counts as a fresh press.
  void frame(float x, float y, bool down) {
    ui.mouse(x, y, down);
    ui.frame([&] {
      PanelCtx ctx(inst, editor, nullptr, ImGui::GetTime());
      shown = param_knob(ctx, 100, 100, 40, "depth_db", "DEPTH", palette::accent);
      // Gestures are closed only while the button is up, so a drag keeps its gesture open over
      // many frames.
      if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) ctx.close_open_gestures();
    });
  }
};

// Without shift, 190 px cover the whole range. Depth starts at 6 of 24, a quarter, and 95 px up
// add a half: 0.75 * 24 = 18.
TEST_F(KnobTest, DragSendsThrottledValuesThenFinalValueThenEnds) {
  frame(100, 100, false);
  frame(100, 100, true);  // press
  EXPECT_TRUE(inst.drain().empty());
  frame(100, 5, true);  // moved 95 up: the drag starts, nothing is sent yet
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(depth)}));
  frame(100, 5, true);  // 1/60 s after the start: still inside the send interval
  EXPECT_TRUE(inst.drain().empty());
  frame(100, 5, true);  // 2/60 s: the first send, a quarter plus half the range
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::set(depth, 18)}));
  frame(100, 5, true);  // holding still sends nothing more
  frame(100, 5, true);
  EXPECT_TRUE(inst.drain().empty());
  EXPECT_EQ(shown, 18);
  frame(100, 5, false);  // release: the final value once more, then the end
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::set(depth, 18), E::end(depth)}));
  EXPECT_TRUE(editor.open_gestures.empty());
  // With no drag left, the knob shows the stored value, which must be the one sent at the release.
  frame(100, 5, false);
  EXPECT_EQ(shown, 18);
}

// Shift is pressed after the button but before the movement. With it the full range takes 1000 px,
// so 95 px count for 2.28 dB.
TEST_F(KnobTest, ShiftDragsFineOverTheWholeMovement) {
  frame(100, 100, false);
  frame(100, 100, true);
  ui.shift(true);
  frame(100, 5, true);
  frame(100, 5, true);
  frame(100, 5, true);
  frame(100, 5, false);
  auto events = inst.drain();
  // Begin, one throttled value, the final value and the end.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_NEAR(events[1].value, 8.3, 1e-9);  // 6 + 95/1000 of 24, snapped to 0.1 dB
  ui.shift(false);
}

// The release comes one frame after the drag starts, before the first send is due. The final value
// is then the only one: 19 / 190 * 24 = 2.4 above the 6 it started from.
TEST_F(KnobTest, QuickReleaseCommitsWithoutIntermediateSends) {
  frame(100, 100, false);
  frame(100, 100, true);
  frame(100, 81, true);  // 19 points up: 6 + 2.4
  frame(100, 81, false);
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(depth), E::set(depth, 8.4), E::end(depth)}));
}

TEST_F(KnobTest, DoubleClickResetsOnlyAwayFromDefault) {
  auto double_click = [&] {
    frame(100, 100, false);
    frame(100, 100, true);
    frame(100, 100, false);
    frame(100, 100, true);
    frame(100, 100, false);
  };
  double_click();
  EXPECT_TRUE(inst.drain().empty());  // already at its default
  // Storing directly in the instance queues no event, so the expected list below holds the reset
  // alone.
  inst.store_param(depth, 20);
  // Thirty frames are half a second, longer than ImGui's default double-click time of 0.3 s.
  // Without the wait, the next press could pair up with the previous one.
  for (int i = 0; i < 30; ++i) frame(300, 300, false);  // let the first clicks age out
  double_click();
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(depth), E::set(depth, 6), E::end(depth)}));
}

TEST_F(KnobTest, HoverTextComesAfterTheDelay) {
  auto tooltip_shown = [] {
    // This is the name ImGui gives its first tooltip window. The window stays registered after it
    // is hidden, so finding it is not enough and its activity flag is read as well.
    ImGuiWindow* w = ImGui::FindWindowByName("##Tooltip_00");
    return w && w->WasActive;
  };
  for (int i = 0; i < 20; ++i) frame(100, 100, false);  // a third of a second
  EXPECT_FALSE(tooltip_shown());
  // Together 35 frames, about 0.58 s, so the delay must lie between that and the 0.33 s reached
  // above.
  for (int i = 0; i < 15; ++i) frame(100, 100, false);
  EXPECT_TRUE(tooltip_shown());
}

TEST_F(KnobTest, UnknownNameDrawsAndSendsNothing) {
  ui.mouse(100, 100, false);
  ImDrawData* data = ui.frame([&] {
    PanelCtx ctx(inst, editor, nullptr, ImGui::GetTime());
    EXPECT_EQ(param_knob(ctx, 100, 100, 40, "no_such", "X", palette::accent), 0.0);
  });
  // The total covers the whole frame, so this also relies on the harness window painting no
  // vertices itself.
  EXPECT_EQ(data->TotalVtxCount, 0);
}

class ToggleSegmentsTest : public ::testing::Test {
 protected:
  ImGuiHarness ui;
  FakeInstance inst{"resonance"};
  PanelEditorState editor;

  // Hover, press and release at one point, with the body run in each of the three frames. Gestures
  // are not closed here, so a widget tested through it has to send its own end event.
  void click(float x, float y, const std::function<void(PanelCtx&)>& body) {
    for (bool down : {false, true, false}) {
      ui.mouse(x, y, down);
      ui.frame([&] {
        PanelCtx ctx(inst, editor, nullptr, ImGui::GetTime());
        body(ctx);
      });
    }
  }
};

// A value counts as on only above 0.5. The result is the state shown in that frame, before the
// click takes effect: the release frame returns off while the stored value already turns to 1.
TEST_F(ToggleSegmentsTest, ToggleFlipsAroundHalf) {
  const Rect r{{10, 10}, {70, 30}};
  const auto delta = static_cast<std::uint32_t>(inst.index("delta"));
  bool was_on = true;
  inst.store_param(delta, 0.5);  // exactly 0.5 shows off
  click(20, 20, [&](PanelCtx& ctx) { was_on = param_toggle(ctx, r, "delta", "DELTA", palette::accent); });
  EXPECT_FALSE(was_on);
  EXPECT_EQ(inst.load_param(delta), 1.0);
  inst.store_param(delta, 0.7);
  // Removes the events of the first click, so the list below belongs to the second.
  inst.drain();
  click(20, 20, [&](PanelCtx& ctx) { was_on = param_toggle(ctx, r, "delta", "DELTA", palette::accent); });
  EXPECT_TRUE(was_on);
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(delta), E::set(delta, 0), E::end(delta)}));
}

TEST_F(ToggleSegmentsTest, SegmentsRoundTheValueAndPickOtherCells) {
  const Rect r{{0, 0}, {400, 20}};  // four cells of 100
  const std::string_view labels[] = {"ST", "M/S", "MID", "SIDE"};
  const auto stereo = static_cast<std::uint32_t>(inst.index("stereo"));
  // No cell has this index, so a call that failed to set it would be noticed.
  std::uint64_t shown = 99;
  // Stored values are rounded and limited to the cells: 2.5 goes up to 3, -1 stops at 0 and 1.49
  // falls to 1.
  const std::pair<double, std::uint64_t> cases[] = {{2.5, 3}, {-1, 0}, {1.49, 1}};
  for (auto [stored, index] : cases) {
    inst.store_param(stereo, stored);
    ui.frame([&] {
      PanelCtx ctx(inst, editor, nullptr, 0);
      shown = param_segments(ctx, r, "stereo", labels, palette::accent);
    });
    EXPECT_EQ(shown, index) << stored;
  }
  inst.store_param(stereo, 1);
  // x = 250 lies in the third cell, 200 to 300, which is index 2.
  click(250, 10, [&](PanelCtx& ctx) { param_segments(ctx, r, "stereo", labels, palette::accent); });
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(stereo), E::set(stereo, 2), E::end(stereo)}));
  click(250, 10, [&](PanelCtx& ctx) { param_segments(ctx, r, "stereo", labels, palette::accent); });
  EXPECT_TRUE(inst.drain().empty());  // the selected cell
}

// With no labels there is no valid index to return, so even a click inside the box must give
// nothing.
TEST_F(ToggleSegmentsTest, SegmentPickerWithoutLabelsNeverPicks) {
  std::optional<std::size_t> picked;
  click(5, 5, [&](PanelCtx&) {
    auto p = segment_picker({{0, 0}, {50, 20}}, ImGui::GetID("empty"), {}, 0, palette::accent);
    if (p) picked = p;
  });
  EXPECT_FALSE(picked);
}

TEST_F(ToggleSegmentsTest, NumericFieldDragIsThrottledAndTaggedUntilFrameEnd) {
  const auto low = static_cast<std::uint32_t>(inst.index("low_hz"));
  ImVec2 at{20, 20};
  auto frame = [&](float x, bool down) {
    ui.mouse(x, 40, down);
    ui.frame([&] {
      PanelCtx ctx(inst, editor, nullptr, ImGui::GetTime());
      // The field takes the cursor by reference, so it gets a new copy each frame and stays in one
      // place under the pointer.
      ImVec2 cursor = at;
      param_field(ctx, cursor, "low_hz", "LOW", UnitKind::Hz);
      if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) ctx.close_open_gestures();
    });
  };
  frame(40, false);
  frame(40, true);
  for (int i = 1; i <= 6; ++i) frame(40.0f + 10.0f * static_cast<float>(i), true);
  frame(100, false);
  auto events = inst.drain();
  // A begin, at least two values and an end.
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events.front(), E::begin(low));
  EXPECT_EQ(events.back(), E::end(low));
  std::size_t values = 0;
  // Each comparison adds 0 or 1, so the sum is the number of value events.
  for (const auto& e : events) values += e.kind == EditorEventKind::SetValue;
  EXPECT_GE(values, 2u);
  EXPECT_LE(values, 4u);  // six moving frames of 1/60 s: at most one send per two frames, plus the final
  const double v = inst.load_param(low);
  EXPECT_GT(v, 200.0);
  EXPECT_EQ(v, std::round(v));  // whole hertz in the 100..1000 range
}

TEST(KnobCurves, PositionsAndEntries) {
  // The position is sqrt(25 / 100) = 0.5, and the next line goes back the other way with 0.5 * 0.5
  // * 100 = 25.
  EXPECT_DOUBLE_EQ(curve_position(KnobCurve::Sqrt, 0, 100, 25), 0.5);
  EXPECT_DOUBLE_EQ(curve_value(KnobCurve::Sqrt, 0, 100, 0.5), 25);
  // On a log scale 100 is one decade above 10 and the range spans two, hence the middle.
  EXPECT_NEAR(curve_position(KnobCurve::Log, 10, 1000, 100), 0.5, 1e-12);
  // A range of no width gives position 0 rather than a division by zero.
  EXPECT_DOUBLE_EQ(curve_position(KnobCurve::Linear, 5, 5, 7), 0);
  const double list[] = {0.25, 0.5, 1, 2};
  EXPECT_EQ(nearest_entry(list, 0.7), 1u);
  EXPECT_EQ(nearest_entry(list, 0.75), 1u);  // halfway: the earlier
  EXPECT_EQ(nearest_entry(list, 9), 3u);
  // An empty list also gives 0, which is not a valid index into it, so callers must check the list
  // first.
  EXPECT_EQ(nearest_entry({}, 1), 0u);
  // Upward movement is negative. 32 px at 16 px per entry are two steps, from 0.5, the entry
  // nearest to 0.7, to 2.
  EXPECT_EQ(list_step_drag(list, 0.7, -32, false, 16, 60), 2);    // two entries up
  // With fine on, an entry takes 60 px. The result 1 is the entry above 0.5, so half an entry is
  // enough to step up by one.
  EXPECT_EQ(list_step_drag(list, 0.7, -30, true, 16, 60), 1);     // half an entry, fine: stays
  EXPECT_EQ(list_step_drag(list, 0.5, 500, false, 16, 60), 0.25);  // limited to the list
  // With no entries to step through, the starting value comes back unchanged.
  EXPECT_EQ(list_step_drag({}, 3, -100, false, 16, 60), 3);
}

TEST_F(KnobTest, FxKnobDoubleClickSendsOnlyAwayFromDefault) {
  const auto attack = static_cast<std::uint32_t>(inst.index("attack_ms"));
  auto run = [&](float x, float y, bool down) {
    ui.mouse(x, y, down);
    ui.frame([&] {
      PanelCtx ctx(inst, editor, nullptr, ImGui::GetTime());
      const CommandContext cmd = ctx.command_context();
      fx_knob(ctx, 100, 100, 40, cmd, "attack_ms", "ATTACK", palette::accent, KnobCurve::Log, {}, false);
      // An unknown name is drawn beside the real knob in every frame. The exact event lists below
      // show that it never adds anything.
      fx_knob(ctx, 300, 100, 40, cmd, "no_such", "X", palette::accent, KnobCurve::Linear, {}, true);
    });
  };
  auto double_click = [&] {
    for (bool down : {false, true, false, true, false}) run(100, 100, down);
  };
  double_click();
  EXPECT_TRUE(inst.drain().empty());
  inst.store_param(attack, 50);
  for (int i = 0; i < 30; ++i) run(400, 400, false);
  double_click();
  // Back to the default of 5. No gesture is closed by the frame helper here, so the end event
  // comes from the knob itself.
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(attack), E::set(attack, 5), E::end(attack)}));
}

// Remembered values belong to one ImGui context. The inner block ends the harness, and the count
// must then drop back to where it was. It is compared with the earlier count, not with zero, since
// other contexts may exist.
TEST(WidgetMemory, GoesWithItsContext) {
  const std::size_t before = widget_memory_contexts();
  {
    ImGuiHarness ui;
    ui.frame([] { widget_memory_put(ImGui::GetID("x"), 1.5); });
    EXPECT_EQ(widget_memory_contexts(), before + 1);
    ui.frame([] {
      EXPECT_EQ(*widget_memory<double>(ImGui::GetID("x")), 1.5);
      // Taking a value removes it, so the second take finds nothing.
      EXPECT_EQ(widget_memory_take<double>(ImGui::GetID("x")), 1.5);
      EXPECT_FALSE(widget_memory_take<double>(ImGui::GetID("x")));
    });
  }
  EXPECT_EQ(widget_memory_contexts(), before);
}

TEST_F(ToggleSegmentsTest, TypedNumberIsSentOnceWhenTheFieldLetsGo) {
  const auto low = static_cast<std::uint32_t>(inst.index("low_hz"));
  ImGuiIO& io = ImGui::GetIO();
  // ImGui looks up Enter through this map, so setting KeysDown[13] further down acts as the key
  // press.
  io.KeyMap[ImGuiKey_Enter] = 13;
  auto frame = [&](bool down) {
    ui.mouse(40, 40, down);
    ui.frame([&] {
      PanelCtx ctx(inst, editor, nullptr, ImGui::GetTime());
      ImVec2 cursor{20, 20};
      param_field(ctx, cursor, "low_hz", "LOW", UnitKind::Hz);
      if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) ctx.close_open_gestures();
    });
  };
  frame(false);
  io.KeyCtrl = true;  // ctrl-click turns the drag field into a text field
  frame(true);
  // Ctrl matters only in the frame of the press and is let go before the typing starts.
  io.KeyCtrl = false;
  frame(false);
  for (const char* c = "456.4"; *c; ++c) {
    io.AddInputCharacter(static_cast<unsigned>(*c));
    // One character per frame, with the button up and gestures closed each time, so a value sent
    // too early would show in the queue.
    frame(false);
  }
  EXPECT_TRUE(inst.drain().empty());  // nothing while typing
  io.KeysDown[13] = true;
  frame(false);
  io.KeysDown[13] = false;
  // The frame after Enter lets the field finish giving up its focus before the queue is read. The
  // typed 456.4 arrives as 456, since this range uses whole hertz.
  frame(false);
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(low), E::set(low, 456), E::end(low)}));
}

TEST_F(ToggleSegmentsTest, DropdownOpensPicksAndClosesOnASecondClick) {
  const std::string_view labels[] = {"A", "B", "C"};
  std::optional<std::size_t> picked;
  bool open = false;
  ImVec2 popup_at{};
  auto frame = [&](float x, float y, bool down) {
    ui.mouse(x, y, down);
    ui.frame([&] {
      const ImGuiID id = ImGui::GetID("dd");
      if (auto p = dropdown({{10, 10}, {110, 30}}, id, labels, 3)) picked = p;
      // The popup has an id of its own, derived from the box's id, and that is the one ImGui has
      // to be asked about.
      open = ImGui::IsPopupOpen(derived_id(id, "popup"), 0);
      // An open popup may not have its window yet in the frame that opened it, so the pointer is
      // checked before its position is read.
      if (open) popup_at = GImGui->OpenPopupStack[0].Window ? GImGui->OpenPopupStack[0].Window->Pos : ImVec2{};
    });
  };
  auto click = [&](float x, float y) {
    frame(x, y, false);
    frame(x, y, true);
    frame(x, y, false);
  };
  click(50, 20);
  ASSERT_TRUE(open);
  frame(50, 20, false);  // let the popup take its place
  const float row = ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y;
  // Rows start below the window padding, and 1.5 rows further down is the middle of the second
  // one, index 1.
  click(popup_at.x + 20, popup_at.y + ImGui::GetStyle().WindowPadding.y + 1.5f * row);
  EXPECT_EQ(picked, 1u);
  EXPECT_FALSE(open);
  // Cleared so that the last check can show that closing the box picks nothing.
  picked.reset();
  click(50, 20);
  ASSERT_TRUE(open);
  // ImGui closes a popup on a press outside it, so the box must not take the same click as a
  // request to open again.
  click(50, 20);  // the second click on the box closes it
  EXPECT_FALSE(open);
  EXPECT_FALSE(picked);
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// An empty text in an id is hashed as nothing, whatever its view points at: not through a null
// pointer, not on into the text an empty piece was cut from.
TEST(WidgetIds, EmptyPiecesHashAsNothing) {
  // The views compared here are all empty but point to different places: a literal, nothing at
  // all, and the end or the middle of a longer text.
  testing::ImGuiHarness ui;
  ui.frame([] {
    const std::string_view rest = std::string_view("knobs").substr(5);
    EXPECT_EQ(widget_id("", "", "x"), widget_id({}, {}, "x"));
    EXPECT_EQ(widget_id("s", "", "x"), widget_id("s", rest, "x"));
    EXPECT_EQ(widget_id("s", "scope", ""), widget_id("s", "scope", {}));
    // This view is empty but sits right before XYZ. ImGui's string hash takes a length of 0 to
    // mean zero-terminated, so handing the view straight to it would read on into those letters.
    const std::string_view tail = std::string_view("popupXYZ").substr(5, 0);
    EXPECT_EQ(derived_id(7, tail), derived_id(7, ""));
    // An empty piece adds nothing, so the derived id is the parent id itself.
    EXPECT_EQ(derived_id(7, ""), 7u);
  });
}

}  // namespace
}  // namespace hm
