// Panels of the compressor, gate, de-esser and limiter: the worked values of their edge cases,
// then each panel drawn headless through the effect-panel
// entry (idle, with running meters, with a sidechain entry) and its handles dragged.
#include "panels/fx/dynamics/dynamics_panels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/registry/registry.h"
#include "panels/fx/fx_panel.h"
#include "panels/support/fx_panel_fixture.h"
#include "panels/widgets/cards.h"

namespace hm {
namespace {

using E = EditorEvent;

TEST(CompressorPanelMath, CurveKneeAndRatioHandle) {
  // Defaults: the knee runs from -21 to -15 dB and the ratio handle sits at -11 dB output.
  auto out = [](double in) { return compressor_curve_out(in, -18, 3, 6, 0); };
  EXPECT_DOUBLE_EQ(out(-21.0), -21.0);
  EXPECT_NEAR(out(-15.0), -15.0 - 2.0, 1e-12);
  EXPECT_NEAR(out(3.0), -11.0, 1e-12);
  EXPECT_DOUBLE_EQ(compressor_curve_out(-30, -18, 0.5, 6, 4), -26.0);  // ratio below 1 acts as 1
  // The ratio handle: far down gives 20:1, far up 1:1, no move keeps the ratio.
  EXPECT_DOUBLE_EQ(ratio_drag_value(3.0, -18.0, 5000.0f, 4.0f), 20.0);
  EXPECT_DOUBLE_EQ(ratio_drag_value(3.0, -18.0, -5000.0f, 4.0f), 1.0);
  EXPECT_NEAR(ratio_drag_value(3.0, -18.0, 0.0f, 4.0f), 3.0, 1e-12);
}

TEST(DynamicsPanelMath, SplitPositionReadoutsAndGatePill) {
  EXPECT_NEAR(deesser_split_share(6000.0), 0.7236, 1e-4);
  EXPECT_NEAR(deesser_split_share(2000.0), 0.4898, 1e-4);
  EXPECT_EQ(limiter_readout_text(-90.0f, "LUFS", true), "-90.0 LUFS");
  EXPECT_EQ(limiter_readout_text(-90.1f, "LUFS", true), "\xE2\x80\x94  LUFS");
  EXPECT_EQ(limiter_readout_text(-3.04f, "dBTP", false), "\xE2\x80\x94  dBTP");
  // A true peak of exactly the ceiling + 0.3 dB is white; 0.01 more is red.
  EXPECT_FALSE(true_peak_over_ceiling(-0.7f, -1.0));
  EXPECT_TRUE(true_peak_over_ceiling(-0.69f, -1.0));
  // The gate pill: 1 dB of attenuation is CLOSED, 0.9 OPEN while live; no device: CLOSED.
  EXPECT_FALSE(gate_shows_open(true, true, 1.0f));
  EXPECT_TRUE(gate_shows_open(true, true, 0.9f));
  EXPECT_FALSE(gate_shows_open(false, true, 0.0f));
  EXPECT_FALSE(gate_shows_open(true, false, 0.0f));
}

// The dynamics panels through the effect-panel entry, with their own running meters.
class DynamicsPanelTest : public testing::FxPanelFixture {
 protected:
  // The device's own meters after a second of loud noise (and the same noise as its key).
  std::shared_ptr<TapSet> running_meters(bool keyed) {
    DeviceBox d = create_device(GetParam());
    d->prepare(48000.0f, 1024);
    d->apply_params(default_param_map(device_info(GetParam())->params));
    std::vector<float> l(1024), r(1024), key(1024);
    std::uint32_t seed = 3;
    for (int block = 0; block < 47; ++block) {
      for (std::size_t i = 0; i < l.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        key[i] = l[i] = r[i] = 0.8f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
      }
      ProcessContext ctx;
      if (keyed) ctx.sidechain = Sidechain{key, key};
      d->process(l, r, ctx);
    }
    return d->meters();
  }
  // Where the panel's main handle sits and which way moves it up, as (point, dx, dy, name).
  struct Handle {
    ImVec2 at;
    float dx, dy;
    std::string_view name;
  };
  Handle main_handle() const {
    const Rect& d = layout.display;
    const std::string_view id = GetParam();
    if (id == "compressor") {
      const float s = std::min(0.42f * d.width(), d.height() - 30.0f);
      return {{d.min.x + s * 42.0f / 66.0f, d.min.y + 60.0f}, 40.0f, 0.0f, "threshold_db"};
    }
    if (id == "gate") {
      const float top = d.min.y + 21.0f, bottom = d.max.y - 30.0f - 1.0f;
      return {{d.centre().x, bottom - (bottom - top) * 39.0f / 84.0f}, 0.0f, -40.0f, "threshold_db"};
    }
    if (id == "limiter") {
      const float top = d.min.y + 21.0f, bottom = d.max.y - 1.0f;
      return {{d.min.x + 100.0f, bottom - (bottom - top) * 35.0f / 42.0f}, 0.0f, 40.0f, "ceiling_db"};
    }
    return {{d.min.x + (d.width() - 42.0f) * deesser_split_share(6000.0), d.centre().y}, 40.0f, 0.0f, "freq"};
  }
};

TEST_P(DynamicsPanelTest, DrawsIdleRunningAndWithASidechain) {
  EXPECT_EQ(fx_panel_name(GetParam()), std::string(GetParam()) + "_panel");
  frame(0, 0, false);
  const int idle = vertices;
  EXPECT_GT(idle, 1000);
  scopes.meters = running_meters(false);
  frame(0, 0, false);
  EXPECT_GT(vertices, idle);  // traces, spectra or readouts join
  const int running = vertices;
  command.sidechain = CommandSidechain{"host", 0};
  scopes.meters = running_meters(true);
  frame(0, 0, false);
  if (device_takes_sidechain(GetParam())) {
    EXPECT_GT(vertices, running);  // the key trace, its legend, the host note
  }
  EXPECT_TRUE(inst.drain().empty());
}

TEST_P(DynamicsPanelTest, HandleDragReachesTheHostAsOneGesture) {
  frame(0, 0, false);
  const Handle h = main_handle();
  const double before = inst.load_param(pos(h.name));
  const auto events = drag(h.at, h.dx, h.dy);
  ASSERT_GE(events.size(), 3u) << h.name;
  EXPECT_EQ(events.front(), E::begin(pos(h.name)));
  EXPECT_EQ(events.back(), E::end(pos(h.name)));
  const double after = events[events.size() - 2].value;
  if (h.name == "ceiling_db") {
    EXPECT_LT(after, before);  // dragged down
  } else {
    EXPECT_GT(after, before);
  }
  // Values land on the unit's steps: 0.1 dB, or 10 Hz above 1 kHz.
  const double step = h.name == "freq" ? 10.0 : 0.1;
  EXPECT_NEAR(after / step, std::round(after / step), 1e-6) << after;
}

INSTANTIATE_TEST_SUITE_P(Panels, DynamicsPanelTest, ::testing::Values("compressor", "gate", "deesser", "limiter"));

}  // namespace
}  // namespace hm
