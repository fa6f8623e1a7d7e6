// The amp's panel: its pure helpers with the worked values of its edge cases, its layouts,
// the drive glow across frames, and its controls driven by synthetic pointer input.
#include "panels/fx/more/amp_panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/registry/registry.h"
#include "panels/fx/fx_panel.h"
#include "panels/support/imgui_harness.h"
#include "panels/widgets/cards.h"

namespace hm {
namespace {

using testing::FakeInstance;
using testing::ImGuiHarness;
using E = EditorEvent;

void expect_point(ImVec2 got, ImVec2 want) {
  EXPECT_FLOAT_EQ(got.x, want.x);
  EXPECT_FLOAT_EQ(got.y, want.y);
}

TEST(AmpView, ModelsAndTheirStages) {
  struct Case {
    double model;
    int index, stages;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case c : {Case{0, 0, 1}, Case{1, 1, 2}, Case{2, 2, 3}, Case{1.6, 2, 3}, Case{-1, 0, 1},
                       Case{0.5, 1, 2}, Case{2.6, 2, 3}, Case{nan, 0, 1}}) {
    EXPECT_EQ(amp_model_index(c.model), c.index) << c.model;
    EXPECT_EQ(amp_stage_count(amp_model_index(c.model)), c.stages) << c.model;
  }
  // The biased stages pass through the origin.
  EXPECT_NEAR(amp_stage_curve(0, 0.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(amp_stage_curve(1, 0.0f), 0.0f, 1e-6f);
  EXPECT_EQ(amp_stage_curve(2, 0.5f), std::tanh(0.5f));
}

TEST(AmpView, DriveGlowAndTheLitParts) {
  // A steady drive of 0.5: crunch lights -0.5..0.5 of V1 and -1.25..1.25 of V2.
  float glow = next_drive_glow(0.0f, 0.5f);
  EXPECT_EQ(glow, 0.5f);
  EXPECT_EQ(amp_driven_extent(0, glow, 1), 0.5f);
  EXPECT_EQ(amp_driven_extent(1, glow, 1), 1.25f);
  EXPECT_EQ(amp_driven_extent(1, glow, 2), 3.0f);  // 0.5 x 6, limited to 3
  EXPECT_EQ(amp_driven_extent(2, 0.0f, 2), 2.5f);
  EXPECT_EQ(amp_driven_extent(0, 7.0f, 0), 3.0f);
  // A drive falling from 2 to 0 leaves 2 x 0.92^f after f frames.
  glow = 2.0f;
  for (int f = 0; f < 10; ++f) glow = next_drive_glow(glow, 0.0f);
  EXPECT_NEAR(glow, 2.0f * std::pow(0.92f, 10.0f), 1e-5f);
}

TEST(AmpView, TextsAndCurveScale) {
  EXPECT_EQ(amp_gain_note(24.0), "x16 into V1");
  EXPECT_EQ(amp_gain_note(0.0), "x1 into V1");
  EXPECT_EQ(amp_levels_note(-140.0f, -6.2f), "in -140 dB   out -6 dB");
  EXPECT_EQ(amp_curve_y(40.0f, 200.0f, 300.0f), amp_curve_y(30.0f, 200.0f, 300.0f));
  EXPECT_EQ(amp_curve_y(-80.0f, 200.0f, 300.0f), amp_curve_y(-60.0f, 200.0f, 300.0f));
  EXPECT_FLOAT_EQ(amp_curve_y(24.0f, 200.0f, 300.0f), 200.0f - 120.0f);
  EXPECT_FLOAT_EQ(amp_curve_y(-12.0f, 200.0f, 300.0f), 260.0f);
}

TEST(AmpView, WideAndNarrowLayouts) {
  const Rect d{{12, 12}, {1028, 500}}, k{{12, 508}, {1028, 606}};
  const AmpLayout wide = amp_layout(d, k, 44.0f, true);
  EXPECT_EQ(wide.stages.max.x, 12.0f + 0.36f * 1016.0f);
  EXPECT_EQ(wide.tone.min.x, wide.stages.max.x + 8.0f);
  expect_point(wide.tone.max, d.max);
  const float yc = 508.0f + 8.0f + 22.0f;
  expect_point(wide.model.min, {24.0f, yc - 9.0f});
  expect_point(wide.model.max, {254.0f, yc + 13.0f});
  expect_point(wide.cab.max, {110.0f, yc + 36.0f});
  // Knobs in columns of min(span / 6, k + 62) around the span's centre, right of the selector.
  const float c = std::min((1028.0f - 266.0f) / 6.0f, 106.0f);
  EXPECT_FLOAT_EQ(wide.knobs[0].x, (266.0f + 1028.0f) / 2.0f - 2.5f * c);
  EXPECT_FLOAT_EQ(wide.knobs[5].x, (266.0f + 1028.0f) / 2.0f + 2.5f * c);
  EXPECT_FLOAT_EQ(wide.knobs[3].y, 508.0f + 10.0f + 22.0f);

  // Narrow: a square gain-stage card when the display is short; the selector sits in the
  // tone card's bottom-left corner and the knobs use the whole card.
  const Rect nd{{8, 8}, {752, 300}}, nk{{8, 308}, {752, 380}};
  const AmpLayout narrow = amp_layout(nd, nk, 30.0f, false);
  EXPECT_EQ(narrow.stages.width(), std::min(0.36f * 744.0f, 292.0f));
  expect_point(narrow.model.min, {narrow.tone.min.x + 8.0f, 260.0f});
  expect_point(narrow.cab.max, {narrow.tone.min.x + 224.0f, 278.0f});
  const float nc = std::min(744.0f / 6.0f, 92.0f);
  EXPECT_FLOAT_EQ(narrow.knobs[0].x, 380.0f - 2.5f * nc);
}

// The panel through the effect-panel entry in a 1040 x 618 rect.
class AmpPanelTest : public ::testing::Test {
 protected:
  ImGuiHarness ui{{1040, 640}};
  FakeInstance inst{"amp"};
  PanelEditorState editor;
  CommandContext command;
  EffectPanelState scopes;
  std::shared_ptr<ProjectContext> project = plugin_project_context("plugin", 48000.0);
  int vertices = 0;
  AmpLayout layout;

  void SetUp() override { command.device = "amp"; }
  std::uint32_t pos(std::string_view name) { return static_cast<std::uint32_t>(inst.index(name)); }

  void frame(float x, float y, bool down, float width = 1040.0f, bool live = true) {
    ui.mouse(x, y, down);
    ImDrawData* data = ui.frame([&] {
      PanelCtx ctx(inst, editor, scopes.meters, ImGui::GetTime());
      const Rect rect{{0, 0}, {width, 618}};
      ImDrawList scratch(ImGui::GetDrawListSharedData());
      scratch._ResetForNewFrame();
      const KnobCardLayout kl = knob_card_layout(&scratch, rect, 1);
      layout = amp_layout(kl.display, kl.card, kl.knob_size, kl.wide);
      fx_panel(ctx, ImGui::GetWindowDrawList(), rect, "plugin", command, scopes, 0.0, live, project);
      if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) ctx.close_open_gestures();
    });
    vertices = data->TotalVtxCount;
  }
  std::vector<E> click(ImVec2 p, float width = 1040.0f) {
    frame(p.x, p.y, false, width);
    frame(p.x, p.y, true, width);
    frame(p.x, p.y, false, width);
    return inst.drain();
  }
  // The amp's own meters after some noise.
  std::shared_ptr<TapSet> running_meters() {
    DeviceBox amp = create_device("amp");
    amp->prepare(48000.0f, 1024);
    amp->apply_params(default_param_map(device_info("amp")->params));
    std::vector<float> l(1024), r(1024);
    std::uint32_t seed = 3;
    for (int block = 0; block < 20; ++block) {
      for (std::size_t i = 0; i < l.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        l[i] = r[i] = 0.3f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
      }
      amp->process(l, r, {});
    }
    return amp->meters();
  }
};

TEST_F(AmpPanelTest, DrawsIdleAndFollowsTheDrive) {
  EXPECT_EQ(fx_panel_name("amp"), "amp_panel");
  frame(0, 0, false);
  EXPECT_GT(vertices, 1000);
  EXPECT_EQ(scopes.panel_state<AmpPanelState>().drive_glow, 0.0f);

  scopes.meters = running_meters();
  const float drive = scopes.meters->value(1);
  ASSERT_GT(drive, 1.0f);
  frame(0, 0, false);
  EXPECT_EQ(scopes.panel_state<AmpPanelState>().drive_glow, drive);
  // The device stops: the glow falls back by 8 % of the gap per frame.
  scopes.meters.reset();
  frame(0, 0, false);
  EXPECT_FLOAT_EQ(scopes.panel_state<AmpPanelState>().drive_glow, drive * 0.92f);
  // Not live: no drive at all, whatever the meters say.
  scopes.meters = running_meters();
  frame(0, 0, false, 1040.0f, false);
  EXPECT_FLOAT_EQ(scopes.panel_state<AmpPanelState>().drive_glow, drive * 0.92f * 0.92f);
  EXPECT_TRUE(inst.drain().empty());
}

TEST_F(AmpPanelTest, ModelSelectorAndCabinetToggleReachTheHost) {
  frame(0, 0, false);
  const Rect m = layout.model;
  const ImVec2 high{m.min.x + 2.5f * m.width() / 3.0f, m.centre().y};
  EXPECT_EQ(click(high), (std::vector<E>{E::begin(pos("model")), E::set(pos("model"), 2), E::end(pos("model"))}));
  EXPECT_EQ(click(layout.cab.centre()),
            (std::vector<E>{E::begin(pos("cab")), E::set(pos("cab"), 0), E::end(pos("cab"))}));
  // Three stages now and no cabinet: the panel still draws.
  frame(0, 0, false);
  EXPECT_GT(vertices, 1000);
}

TEST_F(AmpPanelTest, NarrowLayoutPutsTheSelectorInTheToneCard) {
  frame(0, 0, false, 760.0f);
  EXPECT_FALSE(layout.wide);
  EXPECT_GT(layout.model.min.x, layout.tone.min.x);
  const Rect m = layout.model;
  const ImVec2 clean{m.min.x + 0.5f * m.width() / 3.0f, m.centre().y};
  EXPECT_EQ(click(clean, 760.0f),
            (std::vector<E>{E::begin(pos("model")), E::set(pos("model"), 0), E::end(pos("model"))}));
}

TEST_F(AmpPanelTest, GainKnobDragsWithAGesture) {
  frame(0, 0, false);
  const ImVec2 k = layout.knobs[0];
  frame(k.x, k.y, false);
  frame(k.x, k.y, true);
  for (int i = 1; i <= 4; ++i) frame(k.x, k.y - 10.0f * i, true);
  frame(k.x, k.y - 40.0f, false);
  const auto events = inst.drain();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), E::begin(pos("gain_db")));
  EXPECT_EQ(events.back(), E::end(pos("gain_db")));
  EXPECT_GT(events[events.size() - 2].value, 24.0);
}

}  // namespace
}  // namespace hm
