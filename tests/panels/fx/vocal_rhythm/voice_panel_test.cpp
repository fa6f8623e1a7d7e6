// The Voice Shifter's panel: its texts, the pitch view and traces, frames idle and with a sung
// voice at several widths, and its controls reaching the host as gestures.
#include "panels/fx/vocal_rhythm/voice_panel.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>
#include <vector>

#include "engine/dsp/tune/sung_tone.h"
#include "engine/registry/registry.h"
#include "panel_frames.h"
#include "panels/kit/pitch_history.h"

namespace hm {
namespace {

using E = EditorEvent;

CommandContext with_params(std::initializer_list<std::pair<const char*, double>> values) {
  CommandContext c;
  for (const auto& [name, v] : values) c.params[name] = v;
  return c;
}

TEST(VoicePanelTexts, KnobTextsRobotNoteAndLatencyNote) {
  struct Text {
    double pitch;
    bool robot;
    int note;
    std::string want;
  } texts[] = {{0.0, false, 9, "0 st"},        {-0.004, false, 9, "0 st"},   {-0.04, false, 9, "-0.0 st"},
               {0.04, false, 9, "+0.0 st"},    {3.3, false, 9, "+3.3 st"},   {-12.0, false, 9, "-12.0 st"},
               {5.0, true, 9, "ROBOT A"},      {0.0, true, 1, "ROBOT C#"},   {0.0, true, 11, "ROBOT B"}};
  for (const Text& t : texts) EXPECT_EQ(voice_pitch_text(t.pitch, t.robot, t.note), t.want) << t.pitch;
  EXPECT_EQ(voice_formant_text(12.0), "+12.0 st");
  EXPECT_EQ(voice_formant_text(0.004), "0 st");

  EXPECT_EQ(voice_robot_note(with_params({})), 9);
  EXPECT_EQ(voice_robot_note(with_params({{"robot_note", 11.6}})), 11);
  EXPECT_EQ(voice_robot_note(with_params({{"robot_note", -0.4}})), 0);
  EXPECT_EQ(voice_robot_note(with_params({{"robot_note", 2.5}})), 3);

  struct Note {
    CommandContext c;
    double rate;
    std::string want;
  } notes[] = {
      {with_params({{"mode", 1}, {"voice", 1}}), 48000, "LOOK-AHEAD 16 MS"},
      {with_params({{"mode", 1}}), 48000, "LOOK-AHEAD 16 MS"},  // voice missing: mid
      {with_params({{"mode", 1}, {"voice", 2}}), 48000, "LOOK-AHEAD 10 MS"},
      {with_params({{"mode", 1}, {"voice", 0}}), 44100, "LOOK-AHEAD 20 MS"},
      {with_params({{"mode", 1}, {"voice", 7}}), 48000, "LOOK-AHEAD 20 MS"},  // limited to instrument
      {with_params({{"mode", 0.4}, {"voice", 1}}), 48000, "NO LATENCY"},
      {with_params({}), 48000, "NO LATENCY"},
  };
  for (const Note& n : notes) EXPECT_EQ(voice_latency_text(n.c, n.rate), n.want) << n.want;
}

TEST(VoicePanelTexts, EnvelopeFlattensBelow50HzAndPeaksAtTheFormants) {
  EXPECT_FLOAT_EQ(voice_envelope_db(20.0), voice_envelope_db(50.0));
  EXPECT_NEAR(voice_envelope_db(50.0), 6.0 * std::log2(10.0), 1e-4);
  EXPECT_GT(voice_envelope_db(700.0), voice_envelope_db(500.0));
  EXPECT_GT(voice_envelope_db(2700.0), voice_envelope_db(2000.0));
}

TEST(VoicePanelView, StartsAroundTheShiftThenFollowsTheVoice) {
  VoicePanelState s;
  const std::vector<float> none(360, 0.0f);
  VoiceView v = follow_voice_view(s, none, none, -12.0, 0.016f);
  EXPECT_FLOAT_EQ(s.centre, 51.0f);
  EXPECT_FLOAT_EQ(s.span, 20.0f);
  EXPECT_FLOAT_EQ(v.lo, 41.0f);
  follow_voice_view(s, none, none, 5.0, 0.016f);  // stays until a pitch arrives
  EXPECT_FLOAT_EQ(s.centre, 51.0f);

  // A held note: a span of 14 around it, reached a quarter of the way per slow frame.
  std::vector<float> held(360, 0.0f);
  std::fill(held.begin() + 100, held.end(), 64.0f);
  follow_voice_view(s, held, none, 0.0, 0.5f);
  EXPECT_FLOAT_EQ(s.centre, 51.0f + 0.25f * 13.0f);
  EXPECT_FLOAT_EQ(s.span, 20.0f - 0.25f * 6.0f);
  for (int i = 0; i < 200; ++i) follow_voice_view(s, held, none, 0.0, 0.016f);
  EXPECT_NEAR(s.centre, 64.0f, 0.01f);
  EXPECT_NEAR(s.span, 14.0f, 0.01f);

  // A melody over 20 semitones (the output an octave up) widens to its range plus 6.
  VoicePanelState fresh;
  std::vector<float> out(held);
  for (float& x : out) x = x > 0.0f ? 76.0f : 0.0f;
  std::vector<float> low(held);
  low[200] = 55.0f;
  v = follow_voice_view(fresh, low, out, 0.0, 0.016f);  // unset: taken outright
  EXPECT_FLOAT_EQ(fresh.span, 27.0f);
  EXPECT_FLOAT_EQ(v.hi - v.lo, 27.0f);
}

TEST(PitchHistory, RunsBreakAtGapsAndJumpsAndSkipLonePoints) {
  const PitchAxis axis{{{0, 0}, {90, 100}}, 50.0f, 70.0f};
  // 10 points, x = 10 i: a run, an unvoiced gap, a lone point cut off by a jump, a run near
  // the top, a jump back down to a lone point, one beyond the range, and a last lone point.
  const std::vector<float> notes = {60, 60.5f, 61, 0, 60, 71, 71.5f, 60, 72, 60};
  const auto runs = pitch_history_runs(notes, axis, 1.5f);
  ASSERT_EQ(runs.size(), 2u);
  ASSERT_EQ(runs[0].size(), 3u);
  EXPECT_FLOAT_EQ(runs[0][0].x, 0.0f);
  EXPECT_FLOAT_EQ(runs[0][0].y, 50.0f);
  EXPECT_FLOAT_EQ(runs[0][2].y, 45.0f);
  ASSERT_EQ(runs[1].size(), 2u);  // 72 is not inside hi + 2: the last two 60s stand alone
  EXPECT_FLOAT_EQ(runs[1][0].x, 50.0f);
  EXPECT_EQ(note_octave_label(60), "C4");
  EXPECT_EQ(note_octave_label(45), "A2");
  EXPECT_EQ(note_octave_label(-1), "B-2");
}

class VoicePanelTest : public testing::PanelFrameTest {
 protected:
  VoicePanelTest() : PanelFrameTest("voice") {}

  // Runs the device on a sung A3 shifted up a fifth and hands its meters to the panel.
  void sing() {
    device = create_device("voice");
    device->prepare(48000.0f, 1024);
    ParamMap m = default_param_map(device_info("voice")->params);
    m["pitch"] = 7;
    device->apply_params(m);
    const auto tone = hm::testing::sung_tone([](double) { return 57.0; }, 48000.0, 48000);
    std::vector<float> l(tone), r(tone);
    for (std::size_t o = 0; o < tone.size(); o += 512) {
      const std::size_t n = std::min<std::size_t>(512, tone.size() - o);
      device->process({l.data() + o, n}, {r.data() + o, n}, {});
    }
    scopes.meters = device->meters();
  }
  VoicePanelState& view() { return scopes.panel_state<VoicePanelState>(); }

  DeviceBox device;
};

TEST_F(VoicePanelTest, IdleAndSingingAtWideNarrowAndOddWidths) {
  for (float w : {1040.0f, 779.0f, 517.0f, 333.0f, 187.0f}) {
    width = w;
    frame(0, 0, false, false);
    EXPECT_GT(vertices, 300) << w;
  }
  width = 1040.0f;
  frame(0, 0, false);
  const int idle = vertices;
  EXPECT_FLOAT_EQ(view().centre, 57.0f);  // no voice yet: around the unshifted middle
  sing();
  for (int i = 0; i < 3; ++i) frame(0, 0, false);
  EXPECT_GT(vertices, idle + 500);  // two traces, the live marker and the measured harmonics
  // The view heads for the sung 57 and shifted 64 at a quarter of the way per frame at most.
  EXPECT_GT(view().centre, 57.0f);
  EXPECT_LT(view().centre, 60.5f);
  for (float w : {779.0f, 517.0f, 333.0f}) {
    width = w;
    frame(0, 0, false);
  }
  // Not live: the traces and the marker go.
  width = 1040.0f;
  frame(0, 0, false, false);
  EXPECT_LT(vertices, idle + 300);
}

// Odd rects, off the origin, short and tall, idle and singing: no toolkit assertion and
// something drawn in each.
TEST_F(VoicePanelTest, OddSizesDrawIdleAndSinging) {
  const Rect rects[] = {{{3.5f, 7.0f}, {436.5f, 384.0f}},  {{0, 0}, {1201, 803}}, {{11, 2}, {261, 162}},
                        {{0, 0}, {781, 239}},              {{5, 5}, {96, 71}}};
  for (bool singing : {false, true}) {
    if (singing) sing();
    for (const Rect& r : rects) {
      int drawn = 0;
      ui.mouse(0, 0, false);
      ImDrawData* data = ui.frame([&] {
        PanelCtx ctx(inst, editor, scopes.meters, ImGui::GetTime());
        fx_panel(ctx, ImGui::GetWindowDrawList(), r, "plugin", command, scopes, 0.0, true, project);
      });
      drawn = data->TotalVtxCount;
      EXPECT_GT(drawn, 100) << r.width() << "x" << r.height() << (singing ? " singing" : "");
    }
  }
}

// In 1040 x 618: strip (12, 524)-(1028, 606), row centre 552; side (778, 12)-(1028, 516).
TEST_F(VoicePanelTest, SwitchesModeAndKnobsReachTheHostAsGestures) {
  click({64, 553});  // QUANTIZE
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(pos("quantize")), E::set(pos("quantize"), 1),
                                          E::end(pos("quantize"))}));
  // With quantize on the key label pushes the mode selector right; read where it is now.
  inst.store_param(inst.index("quantize"), 0.0);
  click({284, 553});  // MIX of (202, 542)-(312, 564)
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(pos("mode")), E::set(pos("mode"), 1), E::end(pos("mode"))}));
  EXPECT_EQ(value("mode"), 1.0);
  // The pitch hero knob at (903, 114), 112 px: 260 px of travel per full range.
  EXPECT_NEAR(testing::final_value(drag({903, 114}, {903, 62}), pos("pitch")), 4.8, 0.11);
  // The formant hero knob below the separator at 264.
  EXPECT_LT(testing::final_value(drag({903, 366}, {903, 396}), pos("formant")), -2.0);
  // DRIVE, the first strip knob, right of the mode selector.
  const float q = (312.0f + 8.0f - 12.0f) / 1016.0f, x0 = 12.0f + q * 1016.0f + 0.5f * (1.0f - q) * 1016.0f / 3.0f;
  EXPECT_GT(testing::final_value(drag({x0, 554}, {x0, 494}), pos("drive_db")), 5.0);
}

TEST_F(VoicePanelTest, RobotShowsItsNoteAndTheDropdownSetsIt) {
  click({154, 553});  // ROBOT
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(pos("robot")), E::set(pos("robot"), 1), E::end(pos("robot"))}));
  command.params["robot"] = 1;
  command.params["robot_note"] = 9;
  click({230, 553});  // the note box (202, 542)-(266, 564)
  frame(230, 553, false);
  ImGuiWindow* popup = GImGui->OpenPopupStack.empty() ? nullptr : GImGui->OpenPopupStack[0].Window;
  ASSERT_NE(popup, nullptr);
  const float row = ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y;
  click({popup->Pos.x + 20, popup->Pos.y + ImGui::GetStyle().WindowPadding.y + 2.5f * row});  // "D"
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(pos("robot_note")), E::set(pos("robot_note"), 2),
                                          E::end(pos("robot_note"))}));
  // The selector now starts right of the note box: MIX of (272, 542)-(382, 564).
  click({354, 553});
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(pos("mode")), E::set(pos("mode"), 1), E::end(pos("mode"))}));
}

}  // namespace
}  // namespace hm
