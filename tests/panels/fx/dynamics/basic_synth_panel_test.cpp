// The Basic Synth panel: the drawn wave, envelope and trigger, the wave row, the filter handle
// that drags cutoff across and resonance up and down, the live view from the running synth,
// and frames at odd sizes.
#include "panels/fx/dynamics/basic_synth_panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/registry/registry.h"
#include "panels/fx/vocal_rhythm/panel_frames.h"

namespace hm {
namespace {

using E = EditorEvent;

TEST(BasicSynthPictures, WavesEnvelopeAndTrigger) {
  struct Case {
    int wave;
    float t, v;
  };
  const Case cases[] = {{0, 0.0f, -1.0f}, {0, 0.25f, 0.0f}, {1, 0.1f, 1.0f}, {1, 0.3f, -1.0f}, {2, 0.125f, 1.0f},
                        {3, 0.0f, 1.0f},  {3, 0.25f, -1.0f}, {7, 0.25f, -1.0f}};  // above 3: triangle
  for (const Case& c : cases) EXPECT_NEAR(synth_wave_value(c.wave, c.t), c.v, 1e-6) << c.wave << " " << c.t;

  const std::vector<ImVec2> none = synth_envelope_points(0, 0, 0.5f, 0);
  ASSERT_EQ(none.size(), 51u);
  EXPECT_EQ(none[1].x, 0.0f);
  EXPECT_EQ(none[26].x, 50.0f) << "the sustain stage alone: a quarter of 200 ms";
  EXPECT_EQ(none.back().x, 50.0f);
  const std::vector<ImVec2> env = synth_envelope_points(100, 200, 0.6f, 500);
  EXPECT_EQ(env[26].x, 300.0f + 200.0f);  // hold = (100 + 200 + 500) / 4
  EXPECT_NEAR(env[25].y, 0.6f + 0.4f * std::exp(-4.0f), 1e-6);
  EXPECT_NEAR(env[50].y, 0.6f * std::exp(-6.9f), 1e-6);

  const std::vector<float> rising = {0.3f, -0.2f, -0.1f, 0.0f, 0.4f};
  EXPECT_EQ(synth_trigger_index(rising), 4u);
  const std::vector<float> flat(2048, 0.5f);
  EXPECT_EQ(synth_trigger_index(flat), 0u);
}

// In 1040 x 618: three cards 333.3 px wide over (12, 12)-(1028, 512); the wave row at
// y 484..504 in cells of 79.3 px from x 20; the filter card from x 694.7 with its 0 dB line at
// y 212; the knob card from y 520.
class BasicSynthPanelTest : public testing::PanelFrameTest {
 protected:
  BasicSynthPanelTest() : PanelFrameTest("synth") {}
  ImVec2 handle() const {
    const float x = 694.667f + 333.333f * std::log(6000.0f / 30.0f) / std::log(20000.0f / 30.0f);
    return {x, 212.0f - 0.3f * 500.0f / 24.0f * 20.0f * std::log10(0.8f)};
  }
};

TEST_F(BasicSynthPanelTest, WaveRowAndKnobs) {
  click({218, 494});
  EXPECT_EQ(inst.drain(), (std::vector<E>{E::begin(pos("wave")), E::set(pos("wave"), 2), E::end(pos("wave"))}));
  const double release = testing::one_gesture_value(drag({520, 552}, {520, 520}), pos("release_ms"));
  EXPECT_GT(release, 200.0);
}

TEST_F(BasicSynthPanelTest, FilterHandleDragsCutoffAcrossAndResonanceUp) {
  const ImVec2 h = handle();
  const auto events = drag(h, {h.x - 60, h.y});
  // 60 px left of 6 kHz on the 30 Hz .. 20 kHz axis, in steps of 10 Hz.
  EXPECT_EQ(value("cutoff"), 1860.0);
  EXPECT_EQ(value("resonance"), 0.8);
  EXPECT_EQ(events.back(), E::end(pos("resonance")));
  inst.store_param(inst.index("cutoff"), 6000);
  const ImVec2 again = handle();
  drag(again, {again.x, again.y - 50});
  EXPECT_NEAR(value("resonance"), 0.8 * std::exp(0.6), 0.01);
  EXPECT_EQ(value("cutoff"), 6000.0);
}

TEST_F(BasicSynthPanelTest, LiveOscilloscopeFromTheRunningSynth) {
  frame(0, 0, false);
  const int idle = vertices;
  scopes.meters = testing::struck("synth", 4, 57, 64);
  ASSERT_EQ(scopes.meters->value(0), 2.0f);
  frame(0, 0, false);
  EXPECT_GT(vertices, idle + 500) << "a 960-point trace";
  frame(0, 0, false, false);
  EXPECT_LT(vertices, idle + 500);
  EXPECT_TRUE(inst.drain().empty());
}

TEST_F(BasicSynthPanelTest, OddSizesIdleAndPlaying) {
  frames_at_odd_sizes();
  scopes.meters = testing::struck("synth", 4, 45);
  frames_at_odd_sizes();
}

}  // namespace
}  // namespace hm
