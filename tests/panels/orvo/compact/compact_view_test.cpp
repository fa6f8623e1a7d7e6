// The compact view: the strip's knobs, the macro captions, the card layouts at their edges, and
// scripted input on the titles and a strip knob over a fake Orvo instance.
#include <gtest/gtest.h>

#include "engine/dsp/orvo/mod/mod_targets.h"
#include "engine/dsp/orvo/mod/param_table.h"
#include "engine/dsp/orvo/patch/mod_text.h"
#include "panels/orvo/compact/compact_view.h"
#include "panels/orvo/modview/source_texts.h"
#include "panels/support/panel_edits.h"

namespace hm {
namespace {

// Checks the compact view in two ways: the layout and caption functions are called directly with
// values around their limits, then the whole view is drawn in a test panel and driven by clicks
// and drags. The input tests aim at coordinates worked out from the same layout numbers, so a
// change to the knob spacing or the card widths moves their targets too. Title clicks change the
// page state, while a knob drag yields parameter events.
TEST(OrvoCompactLaws, StripKnobs) {
  const CompactStrip s = orvo_compact_strip(300, 100);
  EXPECT_EQ(s.diameter, 24.0f);
  EXPECT_EQ(s.count, 6u);  // POSITION, DETUNE, CUTOFF, RES and two macros
  EXPECT_TRUE(s.separator);
  EXPECT_EQ(s.spacing, 50.0f);
  EXPECT_EQ(orvo_compact_strip(120, 100).count, 4u);  // never fewer than four
  EXPECT_FALSE(orvo_compact_strip(120, 100).separator);
  // However wide the strip, it stops at eight knobs: the four fixed ones and the four macros.
  EXPECT_EQ(orvo_compact_strip(2000, 200).count, 8u);
  EXPECT_EQ(orvo_compact_strip(2000, 200).diameter, 40.0f);
  // The limit is a height, and 236 itself already gets the cards.
  EXPECT_TRUE(orvo_compact_is_strip(235.9f));
  EXPECT_FALSE(orvo_compact_is_strip(236.0f));
}

TEST(OrvoCompactLaws, MacroCaptions) {
  CommandContext command;
  EXPECT_EQ(orvo_macro_captions(command), (std::array<std::string, 4>{"M1", "M2", "M3", "M4"}));
  const auto drive = [&](int slot, std::string_view target) {
    const std::string n = "mod" + std::to_string(slot);
    command.params[n + "_src"] = 15;  // macro1
    // A route stores a destination number, which differs from the parameter's table row, so the
    // name goes through both lookups.
    command.params[n + "_dst"] = static_cast<double>(*orvo_destination_of_row(*orvo_param_index(target)));
    command.params[n + "_amt"] = 0.5;
  };
  drive(1, "filter1_cutoff");
  drive(2, "osc1_pos");
  const std::string full = orvo_upper_ascii(orvo_macro_targets_text(command.params, 0));
  // Guards the next check: a text of eight characters or fewer would pass without being cut.
  ASSERT_GT(full.size(), 8u);
  EXPECT_EQ(orvo_macro_captions(command)[0], full.substr(0, 8));
  // Both routes start at macro1, so the second macro keeps its plain caption.
  EXPECT_EQ(orvo_macro_captions(command)[1], "M2");
}

TEST(OrvoCompactLaws, CardsAtTheirEdges) {
  const CompactCards narrow = orvo_compact_cards({{0, 0}, {699.9f, 300}});
  EXPECT_FALSE(narrow.wide);
  EXPECT_EQ(narrow.oscillators.size(), 1u);
  EXPECT_FALSE(narrow.amp);
  EXPECT_FLOAT_EQ(narrow.macros.max.x, 699.9f);
  EXPECT_EQ(narrow.knob, 30.0f);

  const CompactCards wide = orvo_compact_cards({{0, 0}, {700, 331}});
  EXPECT_TRUE(wide.wide);
  EXPECT_EQ(wide.oscillators.size(), 3u);
  ASSERT_TRUE(wide.amp);
  // At 700 wide the AMP card starts at 406, and the macros end 6 before it, at 400.
  EXPECT_FLOAT_EQ(wide.amp->min.x, 700.0f - 294.0f);
  EXPECT_FLOAT_EQ(wide.macros.max.x, 700.0f - 294.0f - 6.0f);  // shortened beside the AMP card
  EXPECT_FLOAT_EQ(wide.filter.min.x, 700.0f - 200.0f);
  EXPECT_EQ(wide.knob, 34.0f);
  EXPECT_EQ(wide.macro_knob, 40.0f);
  EXPECT_FLOAT_EQ(wide.oscillators[0].max.y, 331.0f - 102.0f - 6.0f);

  EXPECT_EQ(orvo_leading_osc({0, 0, 0}), 0u);
  EXPECT_EQ(orvo_leading_osc({0, 0.5, 1}), 2u);  // 0.5 is off
  EXPECT_EQ(orvo_table_hover(161),
            "a table made with synth_wavetable_make, stored with this instrument\nClick to choose a wavetable");
}

// The page state outlives the frames, so a tab or picker opened by one click is still there for
// the next.
class OrvoCompact : public testing::PanelEditTest {
 protected:
  OrvoCompact() : PanelEditTest("orvo") {
    // The log has to exist before the tests read it through the optional; it then shows whether
    // any input ran a command.
    editor.command_log.emplace();
    snapshot.valid = true;
  }
  void draw(PanelCtx& ctx) override {
    orvo_compact_view(ctx, ImGui::GetWindowDrawList(), page, snapshot, rect, "plugin", ctx.command_context());
  }
  OrvoPanelState page;
  ModSnapshot snapshot;
};

TEST_F(OrvoCompact, TitlesOpenThePickerAndSwapTheFilter) {
  // Below 700 wide, so one oscillator card is drawn and its title has to act on the leading
  // oscillator.
  rect = {{0, 0}, {600, 300}};  // one oscillator card to 344.5, the filter card from 350.5
  set("osc1_on", 0);
  set("osc2_on", 1);
  click({100, 14});
  EXPECT_TRUE(page.table_picker_open);
  EXPECT_EQ(page.table_picker_osc, 1u);  // the leading oscillator
  click({400, 14});
  EXPECT_EQ(page.filter_tab, 1u);
  click({400, 14});
  EXPECT_EQ(page.filter_tab, 0u);
  EXPECT_TRUE(inst.drain().empty());
  EXPECT_TRUE(editor.command_log->empty());
}

TEST_F(OrvoCompact, TheStripsSixthKnobIsTheSecondMacro) {
  rect = {{0, 0}, {300, 100}};
  // Knob k at 25 + 50 k; the knobs' row at (28 - 18 + 100) / 2 - 12 = 43.
  const std::vector<EditorEvent> events = drag({275, 43}, 0, -19);
  // One gesture is a begin, at least one value and an end. Knob 5, counted from 0, follows the
  // four fixed knobs and macro1.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), EditorEvent::begin(pos("macro2")));
  EXPECT_TRUE(drag({325, 43}, 0, -19).empty());  // no seventh knob
}

TEST_F(OrvoCompact, OddSizesDrawWithoutFault) {
  set("osc1_table", 161);
  // 235 high is still a strip, 698 x 236 is just tall enough for cards but too narrow for the wide
  // layout, and 779 is past that limit.
  const Rect sizes[] = {{{0, 0}, {1, 1}}, {{0, 0}, {90, 235}}, {{3, 3}, {701, 239}}, {{0, 0}, {779, 429}},
                        {{0, 0}, {140, 700}}};
  frames_at(sizes);
  EXPECT_TRUE(inst.drain().empty());
}

}  // namespace
}  // namespace hm
