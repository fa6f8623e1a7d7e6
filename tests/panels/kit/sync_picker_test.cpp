// The tempo-sync picker: what a stored length reads as, what each click writes, and the
// widget's clicks reaching the host as gestures.
#include "panels/kit/sync_picker.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "panels/support/imgui_harness.h"

namespace hm {
namespace {

constexpr NoteRow kSweep[] = {{0, "Free"}, {1, "1/4"}, {2, "1/2"}, {4, "1 bar"}, {8, "2 bars"}, {16, "4 bars"}};
constexpr NoteRow kTremolo[] = {{0, "Free"}, {0.125, "1/32"}, {0.25, "1/16"}, {0.5, "1/8"}, {1, "1/4"}, {2, "1/2"}};
constexpr auto kNo = std::nullopt;

// A list without a free option, whose first entry is shown for a stored 0 without matching it.
constexpr NoteRow kNoFree[] = {{0.25, "1/16"}, {0.5, "1/8"}, {1, "1/4"}};

TEST(SyncPicker, StoredLengthsReadAsOptionAndModifier) {
  struct Case {
    std::span<const NoteRow> options;
    double value;
    std::optional<std::size_t> option, modifier;
  };
  const Case cases[] = {
      {kSweep, 0.0, 0, kNo},         {kSweep, -1.0, 0, kNo},       {kSweep, 1.5, 1, 1},
      {kSweep, 2.0 / 3.0, 1, 2},     {kSweep, 2.003, 2, 0},        {kSweep, 2.005, kNo, kNo},
      {kSweep, 1.003, 1, 0},         {kSweep, 1.005, kNo, kNo},    {kSweep, 16.0, 5, 0},
      {kSweep, 6.0, 3, 1},           {kTremolo, 0.3, kNo, kNo},    {kTremolo, 0.1875, 1, 1},
      {kTremolo, 1.0 / 12.0, 1, 2},  {kTremolo, 0.75, 3, 1},       {kNoFree, 0.0, 0, kNo},
  };
  for (const Case& c : cases) {
    const SyncMatch m = match_sync_value(c.options, c.value);
    EXPECT_EQ(m.option, c.option) << c.value;
    EXPECT_EQ(m.modifier, c.modifier) << c.value;
  }
}

TEST(SyncPicker, ClicksWriteTheChosenLength) {
  enum Row { Note, Modifier };
  struct Case {
    std::span<const NoteRow> options;
    double stored;
    Row row;
    std::size_t index;
    std::optional<double> written;
  };
  const Case cases[] = {
      {kSweep, 1.5, Note, 2, 3.0},                // dotted quarter to dotted half
      {kSweep, 1.5, Note, 5, 16.0},               // 24 is too long: the plain length
      {kSweep, 12.0, Note, 5, 16.0},              // from dotted 2 bars, likewise
      {kSweep, 1.5, Note, 0, 0.0},                // free
      {kSweep, 0.0, Note, 1, 1.0},                // straight when no modifier is shown
      {kSweep, 1.5, Modifier, 2, 2.0 / 3.0},
      {kSweep, 16.0, Modifier, 1, kNo},           // 24 beats passes the largest length
      {kSweep, 16.0, Modifier, 2, 32.0 / 3.0},
      {kSweep, 0.0, Modifier, 1, kNo},            // nothing to modify while free
      {kTremolo, 0.3, Modifier, 0, kNo},          // no match, nothing to modify
      {kNoFree, 0.0, Modifier, 1, kNo},           // the first note shown for 0 is no match
      {kNoFree, 0.0, Note, 2, 1.0},
  };
  for (const Case& c : cases) {
    const SyncMatch shown = match_sync_value(c.options, c.stored);
    const std::optional<double> written = c.row == Note
                                              ? std::optional(sync_option_value(c.options, shown, c.index, 16.0))
                                              : sync_modifier_value(c.options, shown, c.index, 16.0);
    EXPECT_EQ(written, c.written) << c.stored << (c.row == Note ? " note " : " modifier ") << c.index;
  }
  // The rows share the height less the gap, at most 20 px each.
  EXPECT_EQ(sync_row_height(30.0f), 12.0f);
  EXPECT_EQ(sync_row_height(100.0f), 20.0f);
}

// The picker alone over the phaser's parameters in a 600 x 50 rect.
class SyncPickerWidget : public ::testing::Test {
 protected:
  using E = EditorEvent;
  testing::ImGuiHarness ui{{800, 200}};
  testing::FakeInstance inst{"phaser"};
  PanelEditorState editor;
  const Rect rect{{100, 40}, {700, 90}};  // rows of 20 px: notes 40..60, modifiers 65..85

  std::uint32_t pos(std::string_view name) { return static_cast<std::uint32_t>(inst.index(name)); }
  void frame(ImVec2 at, bool down, std::optional<SyncCompanion> companion) {
    ui.mouse(at.x, at.y, down);
    ui.frame([&] {
      PanelCtx ctx(inst, editor, nullptr, ImGui::GetTime());
      sync_picker(ctx, rect, "plugin", "sync", kSweep, 16.0, palette::green, companion);
    });
  }
  std::vector<E> click(ImVec2 at, std::optional<SyncCompanion> companion = std::nullopt) {
    frame(at, false, companion);
    frame(at, true, companion);
    frame(at, false, companion);
    return inst.drain();
  }
  ImVec2 note(int i) const { return {100.0f + 100.0f * static_cast<float>(i) + 50.0f, 50.0f}; }
  ImVec2 modifier(int m) const { return {100.0f + 200.0f * static_cast<float>(m) + 100.0f, 75.0f}; }
};

TEST_F(SyncPickerWidget, ClicksReachTheHostAsGestures) {
  const auto s = pos("sync");
  EXPECT_EQ(click(note(1)), (std::vector<E>{E::begin(s), E::set(s, 1.0), E::end(s)}));
  EXPECT_EQ(click(modifier(1)), (std::vector<E>{E::begin(s), E::set(s, 1.5), E::end(s)}));
  EXPECT_EQ(click(note(2)), (std::vector<E>{E::begin(s), E::set(s, 3.0), E::end(s)}));
  EXPECT_EQ(click(modifier(2)), (std::vector<E>{E::begin(s), E::set(s, 4.0 / 3.0), E::end(s)}));
  inst.store_param(s, 16.0);
  EXPECT_TRUE(click(modifier(1)).empty());  // 24 beats would pass the largest length
  inst.store_param(s, 0.0);
  EXPECT_TRUE(click(modifier(1)).empty());  // nothing to modify while free
}

TEST_F(SyncPickerWidget, FreeCarriesTheCompanionInOneWrite) {
  const auto s = pos("sync"), r = pos("rate_hz");
  inst.store_param(s, 1.0);
  EXPECT_EQ(click(note(0), SyncCompanion{"rate_hz", 2.0}),
            (std::vector<E>{E::begin(r), E::set(r, 2.0), E::end(r), E::begin(s), E::set(s, 0.0), E::end(s)}));
  inst.store_param(s, 1.0);
  EXPECT_EQ(click(note(0), SyncCompanion{"rate_hz", std::nan("")}),
            (std::vector<E>{E::begin(s), E::set(s, 0.0), E::end(s)}));
}

}  // namespace
}  // namespace hm
