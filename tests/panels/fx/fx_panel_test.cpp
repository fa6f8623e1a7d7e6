// The effect-panel entry: which ids have a panel, which panel each id gets, and every effect
// panel drawn headless in its default state and with meters running.
#include "panels/fx/fx_panel.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/registry/registry.h"
#include "panels/fx/generic_pictures.h"
#include "panels/support/imgui_harness.h"

namespace hm {
namespace {

using testing::FakeInstance;
using testing::ImGuiHarness;

TEST(FxPanel, HasEffectPanelIsExact) {
  EXPECT_EQ(effect_panel_ids().size(), 37u);
  for (std::string_view id : effect_panel_ids()) EXPECT_TRUE(has_effect_panel(id)) << id;
  for (std::string_view id : {"", "e", "q", "ab", "xyz", "EQ", "Resonance", "resonance ", " eq", "vocoder", "click",
                              "orvo", "calmyr", "druvon", "snib", "sampled", "voltarn", "harlune"}) {
    EXPECT_FALSE(has_effect_panel(id)) << '"' << id << '"';
    EXPECT_TRUE(fx_panel_name(id).empty());
  }
}

TEST(FxPanel, EveryEffectOfTheCatalogShowsOnePanel) {
  std::set<std::string_view> without;
  for (const DeviceInfo* info : catalog_entries()) {
    if (!info->is_instrument && !has_effect_panel(info->id)) without.insert(info->id);
  }
  // Editors of their own: the vocoder's, the chord tool's and the amp simulator's.
  EXPECT_EQ(without, (std::set<std::string_view>{"harlune", "vocoder", "voltarn"}));
  for (std::string_view id : effect_panel_ids()) {
    EXPECT_NE(device_info(id), nullptr) << id;
    EXPECT_FALSE(fx_panel_name(id).empty()) << id;
  }
}

TEST(FxPanel, RackDevicesBringTheirPicturesPendingPanelsTakeTheGenericPanel) {
  // Each rack device names its own panel, the generic one with its picture.
  for (std::string_view id : {"ott", "pump", "gater", "shimmer", "autowah", "shifter", "distortion"}) {
    EXPECT_EQ(fx_panel_name(id), std::string(id) + "_panel") << id;
    EXPECT_NE(find_effect_panel(fx_panel_name(id)), nullptr) << id;
  }
  EXPECT_EQ(fx_panel_name("resonance"), "sothren_panel");
  // Dedicated panels not built yet; remove an id here when its panel lands.
  const auto pending_ids = dedicated_panels_pending();
  const std::set<std::string_view> pending(pending_ids.begin(), pending_ids.end());
  EXPECT_EQ(pending, (std::set<std::string_view>{
                         }));
  for (std::string_view id : pending) EXPECT_EQ(fx_panel_name(id), "generic_fx_panel") << id;
}

TEST(FxPanel, EveryPanelNamedForAnIdRegistersItselfOnce) {
  std::set<std::string_view> registered;
  for (const EffectPanelEntry* entry : effect_panels()) {
    EXPECT_TRUE(registered.insert(entry->name).second) << entry->name;
    EXPECT_NE(entry->draw, nullptr) << entry->name;
  }
  // A panel without its HM_EFFECT_PANEL line would fall back to the generic panel unseen.
  for (std::string_view id : effect_panel_ids()) EXPECT_NE(find_effect_panel(fx_panel_name(id)), nullptr) << id;
  EXPECT_EQ(fx_panel_name("eq"), "eq_panel");
}

// Runs frames of one device's panel in a 1040 x 618 rect (the effect editor less its footer).
class PanelFrames {
 public:
  explicit PanelFrames(std::string_view id) : inst(id) { command.device = std::string(id); }

  bool frame(const std::shared_ptr<ProjectContext>& project, float width = 1040.0f) {
    bool drawn = false;
    ImDrawData* data = ui.frame([&] {
      PanelCtx ctx(inst, editor, scopes.meters, ImGui::GetTime());
      drawn = fx_panel(ctx, ImGui::GetWindowDrawList(), {{0, 0}, {width, 618}}, "plugin", command, scopes, 12.5,
                       true, project);
      if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) ctx.close_open_gestures();
    });
    vertices = data->TotalVtxCount;
    return drawn;
  }

  ImGuiHarness ui{{1040, 640}};
  FakeInstance inst;
  PanelEditorState editor;
  CommandContext command;
  EffectPanelState scopes;
  int vertices = 0;
};

TEST(FxPanel, ProjectIsReleasedOnEveryPath) {
  for (std::string_view id : {"resonance", "ott", "compressor"}) {
    PanelFrames f(id);
    auto project = plugin_project_context("plugin", 48000.0);
    EXPECT_TRUE(f.frame(project));
    EXPECT_EQ(project.use_count(), 1) << id;
  }
  ImGuiHarness ui;
  FakeInstance inst("vocoder");
  PanelEditorState editor;
  EffectPanelState scopes;
  CommandContext command;
  command.device = "vocoder";
  auto project = plugin_project_context("plugin", 48000.0);
  ui.frame([&] {
    PanelCtx ctx(inst, editor, nullptr, 0.0);
    EXPECT_FALSE(fx_panel(ctx, ImGui::GetWindowDrawList(), {{0, 0}, {800, 500}}, "plugin", command, scopes, 0.0,
                          true, project));
  });
  EXPECT_EQ(project.use_count(), 1);
}

// The device's own meters after a second of noise; placeholders get a set of our own whose
// taps and readouts move.
std::shared_ptr<TapSet> running_meters(std::string_view id) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
  DeviceBox device = create_device(id);
  if (device) {
    device->prepare(48000.0f, 1024);
    device->apply_params(default_param_map(device_info(id)->params));
    std::vector<float> l(512), r(512);
    ProcessContext pc;
    pc.sample_rate = 48000.0;
    for (int block = 0; block < 94; ++block) {
      for (std::size_t i = 0; i < l.size(); ++i) r[i] = l[i] = noise(rng);
      device->process(l, r, pc);
    }
    auto meters = device->meters();
    if (meters && !meters->taps.empty()) return meters;
  }
  TapWriter writer = TapSet::make(4, 3);
  for (int i = 0; i < 9000; ++i) {
    for (std::size_t t = 0; t < 4; ++t) writer.push(t, noise(rng));
    for (std::size_t t = 4; t < 7; ++t) writer.set().taps[t].write(noise(rng));
  }
  for (std::size_t v = 0; v < kTapValues; ++v) writer.set().set_value(v, 0.6f);
  return writer.shared();
}

TEST(FxPanel, EveryPanelDrawsIdleAndWithMetersRunning) {
  auto project = plugin_project_context("plugin", 48000.0);
  for (std::string_view id : effect_panel_ids()) {
    SCOPED_TRACE(std::string(id));
    PanelFrames f(id);
    for (float width : {1040.0f, 700.0f, 300.0f}) {
      ASSERT_TRUE(f.frame(project, width));
      EXPECT_GT(f.vertices, 100);
    }
    f.scopes.meters = running_meters(id);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.frame(project));
    EXPECT_GT(f.vertices, 100);
    EXPECT_TRUE(f.inst.drain().empty()) << "a panel at rest sends nothing";
  }
}

}  // namespace
}  // namespace hm
