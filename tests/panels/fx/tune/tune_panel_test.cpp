// The Vocal Tune panel drawn through the effect-panel entry, headless: idle and with a sung
// phrase running, at the two layout classes and odd sizes, and every control's edit as the host
// receives it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "engine/registry/registry.h"
#include "panels/fx/fx_panel.h"
#include "panels/fx/tune/pitch_display.h"
#include "panels/fx/tune/tune_view.h"
#include "panels/support/imgui_harness.h"
#include "panels/support/panel_edits.h"

namespace hm {
namespace {

using Edit = std::map<std::uint32_t, double>;

class TunePanelTest : public testing::PanelEditTest {
 protected:
  TunePanelTest() : PanelEditTest("tune") {}
  void draw(PanelCtx& ctx) override {
    // The shell refreshes the command context's values every frame; so does this.
    command.device = "tune";
    command.params.clear();
    for (std::size_t i = 0; i < inst.param_count(); ++i)
      command.params[std::string(inst.param_name(i))] = inst.load_param(i);
    scopes.meters = meters;
    fx_panel(ctx, ImGui::GetWindowDrawList(), rect, "plugin", command, scopes, 0.0, true, project);
  }
  Edit notes(std::initializer_list<int> states) {
    Edit out;
    int p = 0;
    for (int s : states) out[pos(kNoteSwitchNames[static_cast<std::size_t>(p++)])] = s;
    return out;
  }
  TuneViewState& view() { return scopes.panel_state<TuneViewState>(); }

  CommandContext command;
  EffectPanelState scopes;
  std::shared_ptr<ProjectContext> project = plugin_project_context("plugin", 48000.0);
};

TEST_F(TunePanelTest, IdleAndSungFramesAtEverySize) {
  const Rect rects[] = {{{0, 0}, {700, 480}}, {{0, 0}, {1000, 600}}, {{0, 0}, {779, 480}}, {{0, 0}, {780, 399}},
                        {{13, 7}, {346, 218}}, {{0, 0}, {1651, 1043}}, {{0, 0}, {120, 90}}, {{5, 5}, {6, 6}}};
  frames_at(rects);
  run_phrase();
  frames_at(rects);
  EXPECT_TRUE(inst.drain().empty());  // drawing alone edits nothing
}

TEST_F(TunePanelTest, WildTapValuesStayCheapToDraw) {
  // A corrupt history (one point far out, one NaN) must not turn into millions of note rows.
  TapWriter writer = TapSet::make(4, 0);
  meters = writer.shared();
  for (float v : {60.0f, 3.0e7f, NAN, 61.0f})
    for (std::size_t tap = 0; tap < 3; ++tap) meters->taps[tap].write(v);
  meters->set_value(0, 3.0e7f);
  meters->set_value(3, 1.0f);
  for (const Rect& r : {Rect{{0, 0}, {700, 480}}, Rect{{0, 0}, {1000, 600}}}) {
    rect = r;
    frame(0, 0, false);
    EXPECT_LT(vertices, 200000);
  }
}

TEST_F(TunePanelTest, SungPhraseShowsHistoryTargetsAndReadout) {
  for (const Rect& r : {Rect{{0, 0}, {700, 480}}, Rect{{0, 0}, {1000, 600}}}) {
    rect = r;
    view() = TuneViewState();
    meters.reset();
    frame(0, 0, false);
    const int idle = vertices;
    EXPECT_FLOAT_EQ(view().view_center, 60.0f);  // key C, nothing sung yet
    EXPECT_EQ(view().hold, 0.0f);
    run_phrase();
    frame(0, 0, false);
    // The view moved to the sung notes (A3 .. E4) and the card reads the last one, E4.
    EXPECT_GT(view().view_span, 11.0f);
    EXPECT_NEAR(view().view_center, 60.7f, 1.5f);
    EXPECT_EQ(note_text(view().shown_note), "E4");
    EXPECT_EQ(view().hold, 0.45f);
    EXPECT_GT(vertices, idle + 1500);  // curves, the correction band and the target blocks
  }
}

TEST_F(TunePanelTest, NoteSwitchesTurnTheShownScaleIntoCustomStates) {
  const TuneLayout l = tune_layout(rect);
  // Following with no key from the host: the device's stored key and scale show, A minor here.
  set("key", 9);
  set("scale", 1);
  auto want = notes({1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1});  // A minor with E clicked off
  want[pos("follow_project")] = 0;
  want[pos("key")] = 9;
  want[pos("scale")] = 13;
  EXPECT_EQ(click(l.note_switch(4).centre()), want);
  // Custom now: E goes off -> bypass -> on, one switch per click.
  EXPECT_EQ(click(l.note_switch(4).centre())[pos("note_e")], 2.0);
  EXPECT_EQ(click(l.note_switch(4).centre())[pos("note_e")], 1.0);
  EXPECT_EQ(click(l.note_switch(1).centre())[pos("note_cs")], 2.0);
}

TEST_F(TunePanelTest, AKeyFromTheHostIsFollowedUntilAPick) {
  const TuneLayout l = tune_layout(rect);
  project->key_from_host = true;
  project->key = "C";
  project->scale = "major";
  set("key", 9);
  set("scale", 1);
  // Clicking E while C major is followed writes C major with E off.
  auto want = notes({1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1});
  want[pos("follow_project")] = 0;
  want[pos("key")] = 0;
  want[pos("scale")] = 13;
  EXPECT_EQ(click(l.note_switch(4).centre()), want);

  // Picking a key while following keeps the followed scale, not the stored one.
  set("follow_project", 1);
  set("scale", 1);
  project->key = "D";
  project->scale = "dorian";
  EXPECT_EQ(pick(l.key, 5), (Edit{{pos("follow_project"), 0}, {pos("key"), 5},
                                                                 {pos("scale"), 3}}));
  // Custom picked while D dorian is shown starts from D dorian's notes.
  set("follow_project", 1);
  auto custom = notes({1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1});
  custom[pos("follow_project")] = 0;
  custom[pos("key")] = 2;
  custom[pos("scale")] = 13;
  EXPECT_EQ(pick(l.scale, 13), custom);
  // Another scale writes the key in force and the picked scale only.
  set("follow_project", 0);
  set("key", 7);
  EXPECT_EQ(pick(l.scale, 5), (Edit{{pos("follow_project"), 0}, {pos("key"), 7},
                                                                  {pos("scale"), 5}}));
}

TEST_F(TunePanelTest, SwitchesSelectorsAndKnobsReachTheHost) {
  for (const Rect& r : {Rect{{0, 0}, {700, 480}}, Rect{{0, 0}, {1000, 600}}}) {
    rect = r;
    const TuneLayout l = tune_layout(rect);
    set("hard_tune", 0);
    set("midi_target", 0);
    set("mode", 0);
    set("follow_project", 1);
    set("voice", 1);
    EXPECT_EQ(click(l.hard_tune.centre()), (Edit{{pos("hard_tune"), 1}}));
    EXPECT_EQ(click(l.midi_target.centre()), (Edit{{pos("midi_target"), 1}}));
    EXPECT_EQ(click(l.hard_tune.centre()), (Edit{{pos("hard_tune"), 0}}));
    EXPECT_EQ(click({l.mode.min.x + 0.75f * l.mode.width(), l.mode.centre().y}), (Edit{{pos("mode"), 1}}));
    EXPECT_TRUE(click({l.mode.min.x + 0.75f * l.mode.width(), l.mode.centre().y}).empty());  // already Mix
    EXPECT_EQ(click(l.follow.centre()), (Edit{{pos("follow_project"), 0}}));
    EXPECT_EQ(click(l.follow.centre()), (Edit{{pos("follow_project"), 1}}));
    EXPECT_EQ(pick(l.voice, 2), (Edit{{pos("voice"), 2}}));

    // Each knob dragged down lowers its own parameter from the default, in one gesture.
    const std::string_view knobs[] = {"speed_ms", "humanize", "vibrato", "formant", "amount"};
    for (std::size_t i = 0; i < 5; ++i) {
      const auto events = drag({l.knob_x[i], l.knob_y}, 0.0f, 40.0f);
      ASSERT_GE(events.size(), 3u) << knobs[i];
      EXPECT_EQ(events.front(), EditorEvent::begin(pos(knobs[i])));
      EXPECT_EQ(events.back(), EditorEvent::end(pos(knobs[i])));
      EXPECT_LT(events[events.size() - 2].value, default_of(knobs[i]));
      set(knobs[i], default_of(knobs[i]));
    }
  }
  // The wide layout's formant-follow toggle; the narrow one has none there.
  rect = {{0, 0}, {1000, 600}};
  EXPECT_EQ(click(tune_layout(rect).formant_follow.centre()), (Edit{{pos("formant_follow"), 1}}));
  rect = {{0, 0}, {700, 480}};
  EXPECT_TRUE(click(tune_layout({{0, 0}, {1000, 600}}).formant_follow.centre()).empty());
}

TEST_F(TunePanelTest, WideFieldsEditTheirParameters) {
  const TuneLayout l = tune_layout(rect);
  // The TRANSPOSE field (its value below its caption), dragged right.
  const Rect f = l.field(1);
  const auto events = drag({f.centre().x, f.min.y + 12.0f + 9.0f}, 120.0f, 0.0f);
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), EditorEvent::begin(pos("transpose")));
  EXPECT_GT(events[events.size() - 2].value, 0.0);
}

}  // namespace
}  // namespace hm
