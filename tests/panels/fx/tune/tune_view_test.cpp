// The Vocal Tune panel's rules without a frame: the key and scale in force, note states, mix
// look-ahead, value texts, the panel's geometry and the display cards' view and readout.
#include "panels/fx/tune/tune_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "panels/fx/tune/pitch_display.h"
#include "panels/support/panel_edits.h"

namespace hm {
namespace {

using testing::expect_rect;

TEST(TuneView, NoteTexts) {
  const std::pair<double, const char*> cases[] = {
      {60, "C4"}, {57, "A3"}, {61.6, "D4"}, {61.5, "D4"}, {-1, "B-2"}, {0, "C-1"}, {127, "G9"}, {NAN, "C-1"},
  };
  for (const auto& [m, text] : cases) EXPECT_EQ(note_text(m), text) << m;
}

TEST(TuneView, EffectiveKeyAndScale) {
  struct Case {
    ParamMap values;
    const char* pkey;
    const char* pscale;
    KeyScale want;
  };
  const Case cases[] = {
      {{{"key", 9}, {"scale", 1}, {"follow_project", 1}}, "C", "major", {0, 0}},
      {{{"key", 9}, {"scale", 1}}, "Bb", "lydian", {10, 5}},  // follow absent: on
      {{{"key", 9}, {"scale", 1}}, "D", "nonsense", {2, 2}},  // an unknown scale is chromatic
      {{{"key", 9}, {"scale", 1}, {"follow_project", 0}}, "C", "major", {9, 1}},
      // No key from the host: the device keeps its own key and scale, and the panel shows them.
      {{{"key", 9}, {"scale", 1}, {"follow_project", 1}}, "", "", {9, 1}},
      {{{"key", 9}, {"scale", 1}, {"follow_project", 1}}, "H", "major", {9, 1}},
      {{{"key", 14.2}, {"scale", 13.4}, {"follow_project", 0}}, "C", "major", {11, 13}},
      {{{"key", -3}, {"scale", 2.5}, {"follow_project", 0}}, "", "", {0, 3}},
      {{{"follow_project", 0}}, "C", "major", {0, 0}},
      {{{"key", 4}, {"scale", 3}, {"follow_project", 0.5}}, "C", "major", {4, 3}},  // 0.5 is off
  };
  for (const Case& c : cases)
    EXPECT_EQ(effective_key_scale(c.values, c.pkey, c.pscale), c.want) << c.pkey << " " << c.pscale;
}

TEST(TuneView, NoteStates) {
  using S = std::array<std::uint8_t, 12>;
  // C major followed from the project: the white keys.
  EXPECT_EQ(tune_note_states({{"follow_project", 1}}, "C", "major"), (S{1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1}));
  // D dorian of the stored values: D E F G A B C.
  EXPECT_EQ(tune_note_states({{"key", 2}, {"scale", 3}, {"follow_project", 0}}, "C", "major"),
            (S{1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(tune_note_states({{"key", 9}, {"scale", 9}, {"follow_project", 0}}, "", ""),
            (S{1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0}));  // A minor pentatonic: A C D E G
  // Custom: the switches, rounded and held to 0..2; a missing switch is on; the key moves nothing.
  ParamMap custom{{"scale", 13}, {"follow_project", 0}, {"key", 5}, {"note_c", 2}, {"note_d", 0.4},
                  {"note_e", 7},  {"note_f", -1}};
  EXPECT_EQ(tune_note_states(custom, "C", "major"), (S{2, 1, 0, 1, 2, 0, 1, 1, 1, 1, 1, 1}));
}

TEST(TuneView, MixLatency) {
  const std::pair<ParamMap, std::uint64_t> cases[] = {
      {{{"mode", 1}, {"voice", 2}}, 480}, {{{"mode", 1}, {"voice", 1}}, 768}, {{{"mode", 1}}, 768},
      {{{"mode", 1}, {"voice", 0}}, 960}, {{{"mode", 1}, {"voice", 9}}, 960}, {{{"mode", 0}, {"voice", 2}}, 0},
      {{{"voice", 2}}, 0},
  };
  for (const auto& [values, want] : cases) EXPECT_EQ(mix_latency_samples(values, 48000.0f), want);
  EXPECT_EQ(mix_latency_samples({{"mode", 1}, {"voice", 2}}, 44100.0f), 441u);
}

TEST(TuneView, KnobAndReadoutTexts) {
  EXPECT_EQ(speed_text(0.04), "0 ms");
  EXPECT_EQ(speed_text(20), "20.0 ms");
  EXPECT_EQ(vibrato_text(1.0), "keep");
  EXPECT_EQ(vibrato_text(0.0), "flat");
  EXPECT_EQ(vibrato_text(0.5), "50 %");
  EXPECT_EQ(text_zero_ms(35), "0 ms");
  EXPECT_EQ(text_zero_percent(0.3), "0 %");
  EXPECT_EQ(text_full_percent(0.2), "100 %");

  const std::pair<float, const char*> deviations[] = {
      {0.0f, "in tune"},      {0.49f, "in tune"},     {-0.49f, "in tune"},  {0.5f, "+0 cents"},
      {-0.5f, "-0 cents"},    {1.5f, "+2 cents"},     {2.5f, "+2 cents"},   {12.0f, "+12 cents"},
      {-12.4f, "-12 cents"},  {49.6f, "+50 cents"},
  };
  for (const auto& [cents, text] : deviations) EXPECT_EQ(deviation_text(cents), text) << cents;
  EXPECT_EQ(moved_text(0.3f), "as sung");
  EXPECT_EQ(moved_text(35.0f), "moved +35");
  EXPECT_EQ(moved_text(-20.0f), "moved -20");

  EXPECT_EQ(mode_text(1, 768, 48000), "MIX \xC2\xB7 16.0 ms");
  EXPECT_EQ(mode_text(0, 0, 48000), "LIVE \xC2\xB7 0.0 ms");
  EXPECT_EQ(mode_text(1, 480, 0), "MIX \xC2\xB7 480000.0 ms");  // a rate of 0 divides by 1

  EXPECT_EQ(deviation_colour(10.0f), rgb(0x58B98A));
  EXPECT_EQ(deviation_colour(-10.0f), rgb(0x58B98A));
  EXPECT_EQ(deviation_colour(10.01f), rgb(0xD8C24A));
  EXPECT_EQ(deviation_colour(25.0f), rgb(0xD8C24A));
  EXPECT_EQ(deviation_colour(-25.5f), rgb(0xE06A4A));
}

TEST(TuneLayoutTest, Narrow700x480) {
  const TuneLayout l = tune_layout({{0, 0}, {700, 480}});
  EXPECT_FALSE(l.wide);
  expect_rect(l.pitch, 8, 8, 562, 326, "pitch card");
  expect_rect(l.note_card, 568, 8, 692, 326, "note card");
  expect_rect(l.note_row, 8, 332, 692, 362, "note row");
  for (int p = 0; p < 12; ++p) expect_rect(l.note_switch(p), 8 + 46.0f * p, 332, 8 + 46.0f * p + 43, 362, "switch");
  expect_rect(l.hard_tune, 569, 332, 629, 362, "hard tune");
  expect_rect(l.midi_target, 632, 332, 692, 362, "midi target");
  EXPECT_NEAR(l.u, 664.0 / 9.2, 1e-4);
  expect_rect(l.mode, 8, 368, 152.35f, 390, "mode");
  expect_rect(l.key, 157.35f, 368, 243.96f, 390, "key");
  expect_rect(l.scale, 248.96f, 368, 407.74f, 390, "scale");
  expect_rect(l.follow, 412.74f, 368, 542.65f, 390, "follow");
  expect_rect(l.voice, 547.65f, 368, 692, 390, "voice");
  expect_rect(l.knob_card, 8, 396, 692, 472, "knob card");
  const float knobs[] = {98, 224, 350, 476, 602};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(l.knob_x[static_cast<std::size_t>(i)], knobs[i], 0.01);
  EXPECT_EQ(l.knob_y, 421.0f);
}

TEST(TuneLayoutTest, Wide1000x600) {
  const TuneLayout l = tune_layout({{0, 0}, {1000, 600}});
  EXPECT_TRUE(l.wide);
  EXPECT_NEAR(l.S, 253.76, 0.01);
  expect_rect(l.pitch, 12, 12, 728.24f, 372, "pitch card");
  expect_rect(l.note_card, 734.24f, 12, 988, 372, "note card");
  expect_rect(l.note_row, 12, 378, 988, 422, "note row");
  EXPECT_NEAR(l.w, 62.33, 0.01);
  EXPECT_NEAR(l.note_switch(11).max.x + 3.0f, 760, 0.01);
  expect_rect(l.hard_tune, 769, 378, 877, 422, "hard tune");
  expect_rect(l.midi_target, 880, 378, 988, 422, "midi target");
  EXPECT_NEAR(l.u, 95.6, 1e-4);
  expect_rect(l.selector, 12, 428, 988, 450, "selector row");
  EXPECT_NEAR(l.voice.max.x, 988, 0.01);  // the widths add up to the row
  expect_rect(l.knob_card, 12, 456, 988, 588, "knob card");
  const float knobs[] = {216, 358, 500, 642, 784};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(l.knob_x[static_cast<std::size_t>(i)], knobs[i], 0.01);
  EXPECT_EQ(l.knob_y, 489.0f);
  EXPECT_NEAR(l.f, 76.77, 0.01);
  for (int i = 0; i < 11; ++i) expect_rect(l.field(i), 24 + i * l.f, 546, 24 + i * l.f + l.f - 6, 578, "field");
  expect_rect(l.formant_follow, 868.52f, 558, 970, 578, "formant follows pitch");
}

TEST(TuneLayoutTest, WideFrom780) {
  EXPECT_FALSE(tune_layout({{0, 0}, {779, 500}}).wide);
  EXPECT_TRUE(tune_layout({{0, 0}, {780, 500}}).wide);
  EXPECT_TRUE(tune_layout({{100, 50}, {880, 550}}).wide);
}

TEST(PitchView, RangeStartsEasesAndHolds) {
  const std::vector<float> none(480, 0.0f);
  TuneViewState s;
  auto [lo, hi] = update_pitch_view(s, none, none, false, 0, 1.0f / 60);
  EXPECT_FLOAT_EQ(lo, 54.5f);  // rows 54 to 66 are drawn
  EXPECT_FLOAT_EQ(hi, 65.5f);
  TuneViewState wide;
  update_pitch_view(wide, none, none, true, 9, 1.0f / 60);
  EXPECT_FLOAT_EQ(wide.view_center, 69.0f);
  EXPECT_FLOAT_EQ(wide.view_span, 14.0f);

  // Sung 60 and 62 only (a point of exactly 1 is absent): span max(7, 11) about 61.
  std::vector<float> sung(480, 0.0f), tuned(480, 1.0f);
  sung[10] = 60.0f;
  sung[20] = 62.0f;
  TuneViewState first;
  std::tie(lo, hi) = update_pitch_view(first, sung, tuned, false, 0, 1.0f / 60);
  EXPECT_FLOAT_EQ(first.view_center, 61.0f);
  EXPECT_FLOAT_EQ(first.view_span, 11.0f);
  // Set once, the view eases by 2.5 dt per frame and stays put without pitch.
  sung[20] = 72.0f;
  update_pitch_view(first, sung, tuned, false, 0, 0.1f);
  EXPECT_FLOAT_EQ(first.view_center, 61.0f + (66.0f - 61.0f) * 0.25f);
  EXPECT_FLOAT_EQ(first.view_span, 11.0f + (17.0f - 11.0f) * 0.25f);
  const TuneViewState before = first;
  update_pitch_view(first, none, none, false, 5, 0.1f);
  EXPECT_EQ(first.view_center, before.view_center);
  EXPECT_EQ(first.view_span, before.view_span);
}

TEST(PitchView, TargetSteps) {
  using Steps = std::vector<std::pair<std::size_t, std::size_t>>;
  const std::vector<float> target = {0, 60.0f, 60.005f, 60.012f, 60.012f, 1.0f, 62, 0, 64, 64};
  EXPECT_EQ(target_steps(target), (Steps{{1, 2}, {3, 4}, {6, 6}, {8, 9}}));
  EXPECT_TRUE(target_steps(std::vector<float>(10, 0.0f)).empty());
}

TEST(NoteReadout, FollowsHoldsThenClears) {
  TuneViewState s;
  const float dt = 1.0f / 60;
  EXPECT_FALSE(update_note_readout(s, 0, 0, 0, 0, dt));
  // Active with a target: the target note, the deviation from it, the correction.
  EXPECT_TRUE(update_note_readout(s, 60.12f, 60.0f, 1.0f, 35.0f, dt));
  EXPECT_FLOAT_EQ(s.shown_note, 60.0f);
  EXPECT_NEAR(s.shown_deviation, 12.0f, 1e-3);
  EXPECT_EQ(s.shown_moved, 35.0f);
  // Next frame the deviation eases by 14 dt.
  update_note_readout(s, 60.30f, 60.0f, 1.0f, 35.0f, dt);
  EXPECT_NEAR(s.shown_deviation, 12.0f + (30.0f - 12.0f) * 14.0f / 60.0f, 1e-3);
  // No target: the sung pitch rounded half away from zero.
  update_note_readout(s, 57.5f, 0.0f, 1.0f, 0.0f, dt);
  EXPECT_EQ(s.shown_note, 58.0f);
  // The voice stops: the readout stays 0.45 s, then goes.
  int frames = 0;
  while (update_note_readout(s, 0, 0, 0, 0, dt)) ++frames;
  EXPECT_EQ(frames, 26);  // 0.45 s at 60 frames per second, less the frame that empties it
  EXPECT_EQ(s.shown_note, 58.0f);  // the last values stay
  // Active is not enough without a sung pitch above 0.
  EXPECT_FALSE(update_note_readout(s, 0.0f, 0.0f, 1.0f, 0.0f, dt));
}

}  // namespace
}  // namespace hm
