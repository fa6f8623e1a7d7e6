// Calmyr's oscillator, filter and envelope sections drawn headless at the sizes the editor's
// layouts give them and at odd ones, idle and with a note held, and their edits as the host
// receives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/dsp/calmyr/calmyr_synth.h"
#include "engine/registry/registry.h"
#include "panels/calmyr/calmyr_sections.h"
#include "panels/calmyr/calmyr_widgets.h"
#include "panels/support/imgui_harness.h"
#include "panels/support/panel_edits.h"

namespace hm {
namespace {

// Both filter values draw through the same function and differ in its last argument, the large
// layout or the compact one.
enum class Section { oscillators, filter_compact, filter_large, envelopes };

class CalmyrSectionTest : public testing::PanelEditTest {
 protected:
  CalmyrSectionTest() : PanelEditTest("calmyr") {}

  // Awake needs readouts as well as an idle value below 0.5, so resetting meters is enough to put
  // every section to sleep.
  void draw(PanelCtx& ctx) override {
    const CommandContext& cmd = ctx.command_context();
    ImDrawList* ui = ImGui::GetWindowDrawList();
    const TapSet* taps = meters.get();
    const bool awake = taps && taps->value(kReadIdle) < 0.5f;
    switch (section) {
      case Section::oscillators: calmyr_oscillators_page(ctx, ui, rect, cmd, taps, awake); break;
      case Section::filter_compact: calmyr_filter_section(ctx, ui, rect, cmd, state, taps, awake, false); break;
      case Section::filter_large: calmyr_filter_section(ctx, ui, rect, cmd, state, taps, awake, true); break;
      case Section::envelopes: calmyr_envelopes_section(ctx, ui, rect, cmd, taps); break;
    }
  }

  // The device with middle C held for 0.2 s, its readouts shown to the panel.
  void hold_note() {
    device = create_device("calmyr");
    device->prepare(48000.0f, 512);
    device->apply_params(default_param_map(device_info("calmyr")->params));
    std::vector<float> left(512), right(512);
    const NoteEvent on{0, 0x90, 60, 100, 3};
    // 20 blocks of 512 at 48000 Hz are 0.213 s. The note-on goes in with the first block and is
    // never released.
    for (int block = 0; block < 20; ++block) {
      ProcessContext pc;
      if (block == 0) pc.events = {&on, 1};
      device->process(left, right, pc);
    }
    meters = device->meters();
  }

  // The instance's current value, so it shows what the panel's edits have really left there.
  double value(std::string_view name) { return inst.load_param(inst.index(name)); }

  // Presses at `at`, moves by (dx, dy) over `steps` frames and lets go there.
  std::vector<EditorEvent> slow_drag(ImVec2 at, float dx, float dy, int steps) {
    frame(at.x, at.y, false);
    frame(at.x, at.y, true);
    for (int i = 1; i <= steps; ++i) frame(at.x + dx * i / steps, at.y + dy * i / steps, true);
    frame(at.x + dx, at.y + dy, false);
    frame(at.x + dx, at.y + dy, false);
    return inst.drain();
  }

  void double_click(ImVec2 p) {
    // Without the pause, an earlier click at the same spot could pair with the first press here
    // and the count would be off by one.
    for (int i = 0; i < 30; ++i) frame(p.x, p.y, false);  // past the toolkit's double-click time
    for (bool down : {false, true, false, true, false}) frame(p.x, p.y, down);
  }

  // frame() passes on the left button only, so the right one is set in ImGui's IO just before the
  // frame that should see it change.
  Edit right_click(ImVec2 p) {
    frame(p.x, p.y, false);
    ImGui::GetIO().MouseDown[1] = true;
    frame(p.x, p.y, false);
    ImGui::GetIO().MouseDown[1] = false;
    frame(p.x, p.y, false);
    return testing::gesture_edits(inst.drain());
  }

  Section section = Section::oscillators;
  CalmyrPanelState state;
};

// Every parameter's events open with a begin and close with an end; answers each one's values.
std::map<std::uint32_t, std::vector<double>> bracketed_values(const std::vector<EditorEvent>& events) {
  // Events of several parameters can interleave in one drag. Sorting them by parameter keeps each
  // one's own order, so the first and last can be checked.
  std::map<std::uint32_t, std::vector<EditorEvent>> by_param;
  for (const EditorEvent& e : events) by_param[e.param].push_back(e);
  std::map<std::uint32_t, std::vector<double>> out;
  for (const auto& [p, list] : by_param) {
    // A drag opens every gesture it drives, also those whose value it leaves alone.
    EXPECT_GE(list.size(), 2u) << "parameter " << p;
    EXPECT_EQ(list.front(), EditorEvent::begin(p));
    EXPECT_EQ(list.back(), EditorEvent::end(p));
    // A parameter that was opened but never set gets no entry in out, so the size of the answer
    // counts the parameters that were given values. Writing i + 1 < size avoids the unsigned wrap
    // that size - 1 would give on an empty list.
    for (std::size_t i = 1; i + 1 < list.size(); ++i) {
      EXPECT_EQ(list[i].kind, EditorEventKind::SetValue);
      out[p].push_back(list[i].value);
    }
  }
  return out;
}

TEST_F(CalmyrSectionTest, SectionsDrawAtLayoutAndOddSizesIdleAndPlaying) {
  const struct {
    Section section;
    std::vector<Rect> rects;
  } cases[] = {
      {Section::oscillators,
       {{{0, 0}, {240, 330}}, {{10, 52}, {340, 430}}, {{0, 0}, {260, 151}}, {{3, 7}, {620, 700}}, {{0, 0}, {97, 61}}}},
      {Section::filter_compact,
       {{{0, 0}, {569, 201}}, {{0, 0}, {570, 231}}, {{10, 52}, {1203, 263}}, {{0, 0}, {313, 377}}, {{5, 5}, {91, 80}}}},
      {Section::filter_large, {{{0, 0}, {700, 420}}, {{17, 9}, {533, 351}}, {{0, 0}, {1217, 611}}, {{0, 0}, {120, 90}}}},
      {Section::envelopes, {{{0, 0}, {611, 377}}, {{0, 0}, {433, 161}}, {{9, 3}, {1001, 601}}, {{0, 0}, {71, 40}}}},
  };
  // The idle pass must come first, since hold_note() leaves the readouts in place for everything
  // after it.
  for (int playing = 0; playing < 2; ++playing) {
    if (playing) hold_note();
    for (const auto& c : cases) {
      section = c.section;
      frames_at(c.rects);
    }
  }
  set("mix_osc3", 0.5);
  set("osc1_wave", 9);
  set("resonance", 1);
  set("drive", 1);
  // A third pass with the note still held, now at the changed parameter values.
  for (const auto& c : cases) {
    section = c.section;
    frames_at(c.rects);
  }
  EXPECT_TRUE(inst.drain().empty());
}

TEST_F(CalmyrSectionTest, HeldNoteLightsTheFilterAndGlidesItsCutoff) {
  section = Section::filter_compact;
  rect = {{0, 0}, {570, 231}};
  frame(0, 0, false);
  // With no device the curve sits on the cutoff parameter from the first frame; there is no glide
  // up to it.
  EXPECT_FLOAT_EQ(state.display_cutoff, 1200.0f);
  EXPECT_FLOAT_EQ(state.activity, 0.0f);
  hold_note();
  // The glide and the glow only apply while awake, and the ratio below needs a positive cutoff.
  ASSERT_LT(meters->value(kReadIdle), 0.5f);
  const float live = meters->value(kReadCutoffHz);
  ASSERT_GT(live, 0.0f);
  frame(0, 0, false);
  // One frame covers 0.45 of the way on a logarithmic scale. If live were 4800, the first frame
  // would show 1200 * 4^0.45, about 2239 Hz.
  EXPECT_NEAR(state.display_cutoff, 1200.0f * std::pow(live / 1200.0f, 0.45f), 0.01f);
  EXPECT_GT(state.activity, 0.0f);
  // Each frame leaves 0.55 of the distance, so after 60 more nothing measurable remains.
  for (int i = 0; i < 60; ++i) frame(0, 0, false);
  EXPECT_NEAR(state.display_cutoff, live, live * 1e-4f);
  meters.reset();  // asleep: the curve returns to the parameter and dims
  for (int i = 0; i < 120; ++i) frame(0, 0, false);
  EXPECT_NEAR(state.display_cutoff, 1200.0f, 0.01f);
  EXPECT_LT(state.activity, 1e-6f);
}

TEST_F(CalmyrSectionTest, WaveClicksStepThroughEachOscillatorsList) {
  rect = {{0, 0}, {330, 380}};
  // The three rows share 344 points, about 114.67 each, so the boxes are clicked near y 85, 200
  // and 315.
  const float rh = (372.0f - 28.0f) / 3.0f;
  const auto box_centre = [&](int n) { return ImVec2{40.0f, 28.0f + (n - 1) * rh + rh * 0.5f}; };
  const struct {
    int osc;
    double from;
    bool right;
    double to;
  } cases[] = {{3, 5, false, 0}, {3, 5, true, 4}, {1, 0, true, 6}, {1, 6, false, 0}, {2, 2, false, 3}, {3, 9, false, 4}};
  // A left click steps on and a right click back, wrapping at the ends: oscillator 1 goes from 0
  // back to 6 and from 6 on to 0. The lists differ, as in oscillator 3 the step after 5 is 0 and
  // the one before it is 4.
  for (const auto& c : cases) {
    const std::string name = "osc" + std::to_string(c.osc) + "_wave";
    set(name, c.from);
    frame(0, 0, false);
    const Edit edit = c.right ? right_click(box_centre(c.osc)) : click(box_centre(c.osc));
    // Asserted so that at() below has the one entry it looks up.
    ASSERT_EQ(edit.size(), 1u) << name << " from " << c.from;
    EXPECT_EQ(edit.at(pos(name)), c.to) << name << " from " << c.from;
    set(name, c.from);
  }
}

TEST_F(CalmyrSectionTest, CutoffKnobDragsGeometricallyAndDoubleClickResets) {
  section = Section::filter_compact;
  rect = {{0, 0}, {569, 231}};
  // The middle of the first of five slots, each 109.8 wide, which is (64.9, 183).
  const ImVec2 knob{10.0f + 0.5f * 549.0f / 5.0f, 153.0f + 30.0f};
  const struct {
    float dy;
    double to;
  } cases[] = {{-34, 4780}, {-68, 19000}, {34, 301}, {-400, 20000}};
  // The results fit 170 points for three decades. 34 up is 0.6 of a decade: 1200 * 3.981 = 4777,
  // sent as 4780. 34 down gives 301.4, sent as 301, so the rounding step grows with the value: 68
  // up gives about 19019 and lands on 19000. 400 up runs into the limit of 20000.
  for (const auto& c : cases) {
    set("cutoff", 1200);
    const auto values = bracketed_values(drag(knob, 0, c.dy));
    ASSERT_EQ(values.size(), 1u) << c.dy;
    EXPECT_DOUBLE_EQ(values.at(pos("cutoff")).back(), c.to) << c.dy;
    EXPECT_DOUBLE_EQ(value("cutoff"), c.to);
  }
  set("cutoff", default_of("cutoff"));
  // A knob already at its default has nothing to reset, so even the double click sends no events.
  double_click(knob);
  EXPECT_TRUE(inst.drain().empty());
  set("cutoff", 5000);
  double_click(knob);
  const Edit reset = testing::gesture_edits(inst.drain());
  EXPECT_EQ(reset, (Edit{{pos("cutoff"), default_of("cutoff")}}));
}

TEST_F(CalmyrSectionTest, DragValuesGoOutAtMostEveryThirtyThreeMilliseconds) {
  section = Section::filter_compact;
  rect = {{0, 0}, {569, 231}};
  // About 0.67 s of dragging. A gap of 33 ms lets a value out every second frame at most, hence 20
  // and two to spare. The lower bound shows that values go out during the drag and not just at its
  // end.
  const int steps = 40;  // frames of 1/60 s
  const auto values = bracketed_values(slow_drag({10.0f + 0.5f * 549.0f / 5.0f, 183.0f}, 0, -80, steps));
  const std::vector<double>& sent = values.at(pos("cutoff"));
  EXPECT_GE(sent.size(), 5u);
  EXPECT_LE(sent.size(), static_cast<std::size_t>(steps / 2 + 2));
}

TEST_F(CalmyrSectionTest, GraphDragSetsCutoffAcrossAndResonanceUpFromTheirOwnStarts) {
  section = Section::filter_compact;
  rect = {{0, 0}, {569, 231}};
  const float W = 549.0f, h = 153.0f - 28.0f;
  // The toolkit keeps whole-point pointer positions: 55 of 549 points is about a tenth of the
  // three decades, doubling 1200 Hz to 2398.8, on 10 Hz steps 2400.
  const auto values = bracketed_values(drag({200, 100}, 55, -0.2f * h));
  // One drag drives both parameters, each within its own begin and end.
  ASSERT_EQ(values.size(), 2u);
  EXPECT_DOUBLE_EQ(value("cutoff"), 2400.0);
  // The drag goes up 25 points of a graph 125 high, which adds 0.2 to the starting 0.15.
  EXPECT_NEAR(value("resonance"), 0.35, 1e-12);
  // A second drag starts from the new values, each from its own.
  bracketed_values(drag({200, 100}, -55, 0.2f * h));
  // Going back gives about 1201 Hz, which the 10 Hz steps bring to exactly 1200.
  EXPECT_DOUBLE_EQ(value("cutoff"), 1200.0);
  EXPECT_NEAR(value("resonance"), 0.15, 1e-12);
  EXPECT_EQ(W, 549.0f);
}

TEST_F(CalmyrSectionTest, CompactSlopeButtonCyclesBelow570Wide) {
  section = Section::filter_compact;
  rect = {{0, 0}, {569, 231}};
  set("slope", 3);
  const ImVec2 button{10.0f + 4.0f * 549.0f / 5.0f + 30.0f, 153.0f + 30.0f};
  // Slope 3 is the last, so the button wraps to 0, and the next click goes on to 1.
  EXPECT_EQ(click(button), (Edit{{pos("slope"), 0.0}}));
  EXPECT_EQ(click(button), (Edit{{pos("slope"), 1.0}}));
  // From 570 wide the slot holds the four segments: the first of them is "6".
  rect = {{0, 0}, {570, 231}};
  set("slope", 3);
  // The click is at x 459, 5 points into the first segment, while the button above was clicked
  // further right in the same slot.
  EXPECT_EQ(click({10.0f + 4.0f * 550.0f / 5.0f + 4.0f + 5.0f, 183.0f}), (Edit{{pos("slope"), 0.0}}));
}

TEST_F(CalmyrSectionTest, LargeFilterSegmentsAndLampClickAsOneGesture) {
  section = Section::filter_large;
  rect = {{0, 0}, {700, 420}};
  // The segments start at 480.4 and are 52.4 wide each. at() answers the centre of cell i, counted
  // from 0.
  const float X = 10.0f + 0.68f * 680.0f + 8.0f, cell = (690.0f - X) / 4.0f, b = 300.0f;
  const auto at = [&](int i, float y) { return ImVec2{X + (i + 0.5f) * cell, y}; };
  const struct {
    const char* name;
    double from;
    ImVec2 where;
    // Empty means that the click must send nothing at all, as when the segment clicked is already
    // selected.
    std::optional<double> to;
  } cases[] = {
      {"slope", 3, at(3, b + 28), std::nullopt},  // the selected segment
      {"slope", 3, at(0, b + 28), 0.0},
      {"keytrack", 1, at(2, b + 66), 2.0},
      {"keytrack", 1, at(1, b + 66), std::nullopt},
      {"bass_comp", 0.5, at(1, b + 92), 1.0},  // exactly 0.5 counts as off
      {"bass_comp", 1, at(1, b + 92), 0.0},
  };
  for (const auto& c : cases) {
    set(c.name, c.from);
    frame(0, 0, false);
    const Edit edit = click(c.where);
    if (c.to)
      EXPECT_EQ(edit, (Edit{{pos(c.name), *c.to}})) << c.name << " from " << c.from;
    else
      EXPECT_TRUE(edit.empty()) << c.name << " from " << c.from;
  }
}

TEST_F(CalmyrSectionTest, EnvelopeHandlesReachTheirLimits) {
  section = Section::envelopes;
  rect = {{0, 0}, {611, 377}};
  const float r = (369.0f - 28.0f - 8.0f) / 2.0f;
  const float left = 18.0f, W = 601.0f - 70.0f - 10.0f - 16.0f;
  // Positions are worked out from the current values at every call, because each edit changes the
  // time scale and moves all the handles of its row. A position kept from before a drag would
  // miss.
  const auto handle = [&](int row, int index) {
    const std::string p = row == 0 ? "fenv" : "aenv";
    const EnvelopeSpans s = envelope_spans(value(p + "_attack_ms"), value(p + "_decay_ms"), value(p + "_release_ms"));
    const float top = 28.0f + row * (r + 8.0f), base = top + r - 8.0f, H = base - (top + 16.0f);
    // The handles stand at the end of the attack at full level, the end of the decay at the
    // sustain level, and the end of the release at zero.
    const double u[] = {s.attack, s.attack + s.decay, s.total};
    const double l[] = {1.0, value(p + "_sustain"), 0.0};
    return ImVec2{left + static_cast<float>(u[index] / s.total) * W, base - static_cast<float>(l[index]) * H};
  };
  // The plot is 505 wide, so 800 points overshoot any start and the value must stop at its limit.
  // bracketed_values is called for its checks and to empty the queue.
  bracketed_values(drag(handle(0, 0), 800, 0));
  EXPECT_EQ(value("fenv_attack_ms"), 10000.0);
  bracketed_values(drag(handle(0, 0), -800, 0));
  EXPECT_EQ(value("fenv_attack_ms"), 0.0);
  // The middle handle sets decay across and sustain up and down, so one diagonal drag takes both
  // to their lowest. Decay stops at 1 ms, where attack goes down to 0.
  const auto decay = bracketed_values(drag(handle(0, 1), -800, 400));
  EXPECT_EQ(decay.size(), 2u);
  EXPECT_EQ(value("fenv_decay_ms"), 1.0);
  EXPECT_EQ(value("fenv_sustain"), 0.0);
  bracketed_values(drag(handle(1, 1), 0, -400));
  EXPECT_EQ(value("aenv_sustain"), 1.0);
  bracketed_values(drag(handle(1, 2), -20, 0));
  EXPECT_LT(value("aenv_release_ms"), default_of("aenv_release_ms"));
  // Ten times the value must be a whole number, which is what a step of 0.1 ms means.
  EXPECT_EQ(std::fmod(value("aenv_release_ms") * 10.0, 1.0), 0.0);  // on 0.1 ms steps below 100 ms
  // The handle is looked up again here, since the drag before has moved it.
  double_click(handle(1, 2));
  EXPECT_EQ(testing::gesture_edits(inst.drain()), (Edit{{pos("aenv_release_ms"), default_of("aenv_release_ms")}}));
}

}  // namespace
}  // namespace hm
