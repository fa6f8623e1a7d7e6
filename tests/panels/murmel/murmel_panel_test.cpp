// Murmel's panel drawn headless as the editor draws it: idle and with a sung phrase running
// through the vocoder, at its layouts and odd sizes, and every control's edit as the host
// receives it.
#include "panels/murmel/murmel_panel.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/registry/registry.h"
#include "panels/fx/tune/tune_view.h"
#include "panels/murmel/murmel_text.h"
#include "panels/support/imgui_harness.h"
#include "panels/support/panel_edits.h"

namespace hm {
namespace {

using Edit = std::map<std::uint32_t, double>;

class MurmelPanelTest : public testing::PanelEditTest {
 protected:
  MurmelPanelTest() : PanelEditTest("vocoder") { rect = {{0, 0}, {1040, 618}}; }
  void draw(PanelCtx& ctx) override { vocoder_panel(ctx, ImGui::GetWindowDrawList(), rect, state); }
  // The selector row's control that starts `start_u` of u and `gaps` 6 px gaps from its left,
  // `width_u` wide.
  Rect selector(float start_u, float gaps, float width_u) const {
    const MurmelLayout l = murmel_layout(rect);
    const float x = l.Li + start_u * l.u + gaps * 6.0f;
    return {{x, l.selector.min.y}, {x + width_u * l.u, l.selector.max.y}};
  }

  VocoderPanelState state;
};

TEST_F(MurmelPanelTest, FirstFrameClaimsTheStateAndFramesDrawAtEverySize) {
  state.key = "other";
  state.voice_levels.fill(0.5f);
  state.hold_left = 3.0f;
  state.held_sung = 60.0f;
  frame(0, 0, false);
  EXPECT_EQ(state.key, "plugin");
  EXPECT_EQ(state.voice_levels, BandLevels{});
  EXPECT_EQ(state.hold_left, 0.0f);

  const Rect rects[] = {{{0, 0}, {700, 480}}, {{0, 0}, {1000, 600}}, {{0, 0}, {1040, 618}}, {{0, 0}, {779, 399}},
                        {{0, 0}, {780, 400}}, {{9, 3}, {342, 214}},  {{0, 0}, {1651, 1043}}, {{4, 4}, {5, 5}}};
  frames_at(rects);
  run_phrase();
  frames_at(rects);
  set("carrier", 1);
  frames_at(rects);
  set("carrier", 0);
  set("notes", 2);
  frames_at(rects);
  EXPECT_TRUE(inst.drain().empty());
}

TEST_F(MurmelPanelTest, SungPhraseMovesTheBandsAndHoldsTheSungNote) {
  for (const Rect& r : {Rect{{0, 0}, {700, 480}}, Rect{{0, 0}, {1000, 600}}}) {
    rect = r;
    state = VocoderPanelState();
    meters.reset();
    frame(0, 0, false);
    const int idle = vertices;
    EXPECT_EQ(state.voice_levels, BandLevels{});
    run_phrase();
    frame(0, 0, false);
    float voice = 0, shaped = 0;
    for (std::size_t i = 0; i < 20; ++i) {
      voice = std::max(voice, state.voice_levels[i]);
      shaped = std::max(shaped, state.shaped_levels[i]);
    }
    EXPECT_GT(voice, 0.3f);
    EXPECT_GT(shaped, 0.3f);
    EXPECT_GT(vertices, idle);
    // The sung note (E4 at the end of the phrase) is held for half a second once the taps go.
    EXPECT_EQ(note_text(state.held_sung), "E4");
    EXPECT_EQ(state.hold_left, 0.5f);
    meters.reset();
    const BandLevels kept = state.shaped_levels;
    for (int i = 0; i < 29; ++i) frame(0, 0, false);
    EXPECT_GT(state.hold_left, 0.0f);
    EXPECT_EQ(state.shaped_levels, kept);  // no taps: the levels neither update nor decay
    for (int i = 0; i < 2; ++i) frame(0, 0, false);
    EXPECT_EQ(state.hold_left, 0.0f);
  }
}

TEST_F(MurmelPanelTest, SelectorRowEditsReachTheHost) {
  const MurmelLayout l = murmel_layout(rect);
  // Note source: Melody, Hold chord, MIDI, Harmony across 24u after the carrier box.
  const Rect source = selector(24, 1, 24);
  EXPECT_EQ(click({source.min.x + source.width() * 0.625f, source.centre().y}), (Edit{{pos("notes"), 2}}));
  EXPECT_EQ(click({source.min.x + source.width() * 0.375f, source.centre().y}), (Edit{{pos("notes"), 1}}));
  // Hold chord shows the root field between the chord and key dropdowns.
  EXPECT_EQ(pick(selector(48, 2, 13), 3), (Edit{{pos("chord"), 3}}));
  set("key", 9);
  set("scale", 1);
  EXPECT_EQ(pick(selector(69, 4, 7), 2),
            (Edit{{pos("follow_project"), 0}, {pos("key"), 2}, {pos("scale"), 1}}));
  EXPECT_EQ(pick(selector(76, 5, 15), 11),
            (Edit{{pos("follow_project"), 0}, {pos("key"), 2}, {pos("scale"), 11}}));
  // Melody: no root field, so the key dropdown starts 8u + 6 further left.
  set("notes", 0);
  EXPECT_EQ(pick(selector(61, 3, 7), 7), (Edit{{pos("follow_project"), 0}, {pos("key"), 7}, {pos("scale"), 11}}));
  // The carrier dropdown; with the sidechain carrier the note source is gone.
  EXPECT_EQ(pick({{l.Li, l.selector.min.y}, {l.Li + 24 * l.u, l.selector.max.y}}, 1), (Edit{{pos("carrier"), 1}}));
  EXPECT_TRUE(click({source.min.x + source.width() * 0.625f, source.centre().y}).empty());
}

TEST_F(MurmelPanelTest, KnobsToggleAndDetailRowReachTheHost) {
  const MurmelLayout l = murmel_layout(rect);
  EXPECT_EQ(click(l.freeze.centre()), (Edit{{pos("freeze"), 1}}));
  // Each knob dragged down lowers its own parameter from the default, in one gesture.
  const std::string_view knobs[] = {"formant", "bands", "clarity", "consonants", "release_ms", "mix"};
  for (std::size_t i = 0; i < 6; ++i) {
    const auto events = drag({l.knob_x[i], l.yc}, 0.0f, 40.0f);
    ASSERT_GE(events.size(), 3u) << knobs[i];
    EXPECT_EQ(events.front(), EditorEvent::begin(pos(knobs[i])));
    EXPECT_EQ(events.back(), EditorEvent::end(pos(knobs[i])));
    EXPECT_LT(events[events.size() - 2].value, default_of(knobs[i]));
  }

  // Wave: Saw, Square, Pulse, Super over 200 px; octave -2 .. +2 over 150 px.
  const float row = l.yr + 12.0f + (l.Bi - l.yr - 12.0f) * 0.5f;
  set("wave", 0);
  EXPECT_EQ(click({l.Li + 175.0f, row}), (Edit{{pos("wave"), 3}}));
  EXPECT_EQ(click({l.Li + 125.0f, row}), (Edit{{pos("wave"), 2}}));
  EXPECT_EQ(click({l.Li + 212.0f + 15.0f, row}), (Edit{{pos("octave"), -2}}));
  EXPECT_EQ(click({l.Li + 212.0f + 135.0f, row}), (Edit{{pos("octave"), 2}}));

  // The GATE field (its value under its caption), dragged right.
  const Rect f = l.detail_field(8);
  const auto events = drag({f.centre().x, f.min.y + 12.0f + 9.0f}, 120.0f, 0.0f);
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), EditorEvent::begin(pos("gate_db")));

  // A panel lower than 400 px has no detail row to click.
  rect = {{0, 0}, {1000, 399}};
  const MurmelLayout short_layout = murmel_layout(rect);
  EXPECT_TRUE(click({short_layout.Li + 175.0f, short_layout.Bi - 11.0f}).empty());
}

TEST(MurmelCatalogValues, OnlyNamesTheCatalogLists) {
  testing::ImGuiHarness ui;
  testing::FakeInstance inst{"vocoder"};
  PanelEditorState editor;
  PanelCtx ctx(inst, editor, nullptr, 0.0);
  inst.store_param(inst.index("key"), 4);
  EXPECT_EQ(catalog_param_values(ctx, {"key", "scale", "no_such_row"}), (ParamMap{{"key", 4}, {"scale", 0}}));
}

}  // namespace
}  // namespace hm
