// Panels of the FET, opto and bus compressors, the clipper, the multiband compressor and the
// transient shaper: the worked values of their pieces, then each panel drawn headless through
// the effect-panel entry (idle and with running meters) and its pickers and handles used.
#include "panels/fx/classic/classic_panels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/registry/registry.h"
#include "panels/fx/dynamics/transient_panel.h"
#include "panels/fx/fx_panel.h"
#include "panels/fx/more/multiband_panel.h"
#include "panels/support/fx_panel_fixture.h"

namespace hm {
namespace {

using E = EditorEvent;

TEST(ClassicPanelPieces, StripTextTicksAndColourReadout) {
  EXPECT_EQ(gr_strip_text(0.04f), "0.0 dB");
  EXPECT_EQ(gr_strip_text(0.06f), "-0.1 dB");
  EXPECT_EQ(gr_strip_text(12.34f), "-12.3 dB");
  EXPECT_EQ(gr_strip_tick_step(24.0f), 6.0f);
  EXPECT_EQ(gr_strip_tick_step(18.0f), 3.0f);
  EXPECT_EQ(gr_strip_tick_step(12.0f), 3.0f);
  EXPECT_EQ(fet_colour_fill(0.0f), rgb(0xE3A545));
  EXPECT_EQ(fet_colour_fill(1.0f), rgb(0xE06A4A));
  EXPECT_EQ(fet_colour_word(0.1f), "clean");
  EXPECT_EQ(fet_colour_word(0.3f), "warm");
  EXPECT_EQ(fet_colour_word(0.6f), "gritty");
  EXPECT_EQ(fet_colour_word(0.8f), "crushed");
  // The bus threshold: -48 on the graph's bottom, +6 on its top, -10 at 16/54 below the top.
  EXPECT_FLOAT_EQ(bus_threshold_y(-48.0, 100.0f, 208.0f), 208.0f);
  EXPECT_FLOAT_EQ(bus_threshold_y(6.0, 100.0f, 208.0f), 100.0f);
  EXPECT_FLOAT_EQ(bus_threshold_y(-10.0, 100.0f, 208.0f), 100.0f + 108.0f * 16.0f / 54.0f);
}

TEST(ClassicPanelPieces, ClipperCurveAndShapeText) {
  EXPECT_EQ(clipper_curve(0.5, 1.0, 0.0), 0.5);  // hard: straight up to the ceiling
  EXPECT_EQ(clipper_curve(1.5, 1.0, 0.0), 1.0);
  EXPECT_NEAR(clipper_curve(0.5, 1.0, 1.0), std::tanh(0.5), 1e-12);  // soft: bends from 0
  EXPECT_LE(clipper_curve(2.0, 0.5, 0.3), 0.5);
  EXPECT_EQ(clipper_shape_text(0.01), "hard");
  EXPECT_EQ(clipper_shape_text(0.99), "soft");
  EXPECT_EQ(clipper_shape_text(0.3), "30 %");
}

TEST(ClassicPanelPieces, MultibandScalesAndTheModelHit) {
  EXPECT_EQ(multiband_spectrum_columns(1000.0f), 500u);
  EXPECT_EQ(multiband_spectrum_columns(100.0f), 64u);
  EXPECT_EQ(multiband_spectrum_columns(2000.0f), 640u);
  EXPECT_FLOAT_EQ(multiband_threshold_y(0.0, 0.0f, 346.0f), 30.0f);
  EXPECT_FLOAT_EQ(multiband_threshold_y(-60.0, 0.0f, 346.0f), 330.0f);
  EXPECT_FLOAT_EQ(multiband_threshold_y(-90.0, 0.0f, 346.0f), 330.0f);
  // Amounts 0 leave the hit alone; attack acts before 30 ms, sustain fully from 80 ms.
  EXPECT_EQ(transient_model_gain(0.01, 0.0, 0.0), 1.0);
  EXPECT_NEAR(transient_model_gain(0.0, 12.0, 0.0), std::pow(10.0, 0.6), 1e-12);
  EXPECT_EQ(transient_model_gain(0.05, 12.0, 0.0), 1.0);
  EXPECT_NEAR(transient_model_gain(0.08, 0.0, -12.0), std::pow(10.0, -0.6), 1e-12);
  EXPECT_EQ(transient_hit_envelope(0.0), 0.0);
}

// The panels of these devices through the effect-panel entry, with their own running meters.
class ClassicPanelTest : public testing::FxPanelFixture {
 protected:
  // The device's own meters after a second of loud noise.
  std::shared_ptr<TapSet> running_meters() {
    DeviceBox d = create_device(GetParam());
    d->prepare(48000.0f, 1024);
    ParamMap params = default_param_map(device_info(GetParam())->params);
    if (std::string_view(GetParam()) == "transient") params["attack_db"] = 12;
    d->apply_params(params);
    std::vector<float> l(1024), r(1024);
    std::uint32_t seed = 3;
    for (int block = 0; block < 47; ++block) {
      for (std::size_t i = 0; i < l.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        l[i] = r[i] = ((block & 3) ? 0.9f : 0.05f) * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
      }
      d->process(l, r, {});
    }
    return d->meters();
  }
};

TEST_P(ClassicPanelTest, DrawsIdleAndRunningWithoutTouchingParameters) {
  frame(0, 0, false);
  const int idle = vertices;
  EXPECT_GT(idle, 1000);
  scopes.meters = running_meters();
  for (int i = 0; i < 3; ++i) frame(0, 0, false);
  EXPECT_GT(vertices, idle);  // traces, bars and readouts join
  EXPECT_TRUE(inst.drain().empty());
}

INSTANTIATE_TEST_SUITE_P(Panels, ClassicPanelTest,
                         ::testing::Values("fet", "opto", "buscomp", "clipper", "multiband", "transient"));

class FetPanelTest : public ClassicPanelTest {};

TEST_P(FetPanelTest, RatioPickerSetsAllOrAStepInOneChange) {
  frame(0, 0, false);
  const Rect& k = layout.card;
  const float c = k.min.y + 8.0f + layout.knob_size / 2.0f;
  const float cell = 230.0f / 5.0f;
  // "ALL": the switch alone.
  auto events = click({k.min.x + 10.0f + 4.5f * cell, c + 2.0f});
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1], E::set(pos("all"), 1.0));
  EXPECT_EQ(inst.load_param(pos("all")), 1.0);
  // "12": the switch off and the ratio together.
  events = click({k.min.x + 10.0f + 2.5f * cell, c + 2.0f});
  EXPECT_EQ(inst.load_param(pos("all")), 0.0);
  EXPECT_EQ(inst.load_param(pos("ratio")), 12.0);
}
INSTANTIATE_TEST_SUITE_P(Fet, FetPanelTest, ::testing::Values("fet"));

class BusPanelTest : public ClassicPanelTest {};

TEST_P(BusPanelTest, ThresholdLineDragsOnTheHistoryScale) {
  // Dragging the line up by a whole graph height adds 54 dB before the clamp to 0.
  frame(0, 0, false);
  const Rect& d = layout.display;
  const float g0 = d.min.y + 54.0f + 6.0f + 21.0f, g1 = d.max.y - 30.0f;
  const float y = bus_threshold_y(-10.0, g0, g1);
  const auto events = drag({d.centre().x, y}, 0.0f, -(g1 - g0) * 0.1f);
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), E::begin(pos("threshold_db")));
  EXPECT_NEAR(events[events.size() - 2].value, -10.0 + 5.4, 0.11);
  EXPECT_EQ(events.back(), E::end(pos("threshold_db")));
}
TEST_P(BusPanelTest, KeyShowsWheneverTheSidechainEntryIsPresent) {
  // In the plug-in the entry's source is always the host: the key trace, its legend and the
  // KEYED badge follow the entry itself.
  scopes.meters = running_meters();
  frame(0, 0, false);
  const int plain = vertices;
  command.sidechain = CommandSidechain{"host", 0};
  frame(0, 0, false);
  EXPECT_GT(vertices, plain);
}

INSTANTIATE_TEST_SUITE_P(Bus, BusPanelTest, ::testing::Values("buscomp"));

}  // namespace
}  // namespace hm
