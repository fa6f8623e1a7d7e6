// A device added from its own folder alone: the test-only probe appears in the catalog, the
// registry, the command dispatcher, the generic panel and the benchmark list.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/dispatch/dispatcher.h"
#include "engine/registry/registry.h"
#include "panels/fx/effect_ids.h"
#include "panels/fx/fx_panel.h"
#include "panels/support/imgui_harness.h"
#include "tests/devices/probe/probe_device.h"

namespace hm {
namespace {

TEST(ProbeDevice, JoinsTheCatalogAfterTheBuiltInEntries) {
  const DeviceInfo* info = device_info("probe");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->name, "Probe");
  // The total counts the probe too, so adding or removing any catalog entry changes this number.
  ASSERT_EQ(catalog_entries().size(), 47u);
  // Compares addresses: the catalog and the lookup must hand out the same DeviceInfo object, not
  // equal copies.
  EXPECT_EQ(catalog_entries().back(), info);
  EXPECT_EQ(find_device_record("probe"), &hm_device_record_probe);
  // The record joined during static initialisation, so this second attempt must be refused.
  EXPECT_FALSE(register_device_record(hm_device_record_probe)) << "an id joins once";
}

TEST(ProbeDevice, TheRegistryBuildsIt) {
  DeviceBox d = create_device("probe");
  ASSERT_NE(d, nullptr);
  d->prepare(48000.0f, 1024);
  ParamMap p = default_param_map(device_info("probe")->params);
  // About -6.02 dB, which apply_params turns back into 0.5. With polarity inverted the factor is
  // -0.5, hence 1.0 becomes -0.5, -0.5 becomes 0.25 and 0.25 becomes -0.125.
  p["gain_db"] = 20 * std::log10(0.5);
  p["polarity"] = 1;
  d->apply_params(p);
  std::vector<float> l{1.0f, -0.5f}, r{0.25f, 0.0f};
  d->process(l, r, ProcessContext{});
  EXPECT_FLOAT_EQ(l[0], -0.5f);
  EXPECT_FLOAT_EQ(l[1], 0.25f);
  EXPECT_FLOAT_EQ(r[0], -0.125f);
  const auto placeholders = placeholder_ids();
  EXPECT_EQ(std::find(placeholders.begin(), placeholders.end(), "probe"), placeholders.end());
}

TEST(ProbeDevice, ItsCommandDomainTakesItsPlace) {
  CommandContext ctx;
  ctx.device = "probe";
  const CommandResult r = run_command("probe_ping", Json::object(), ctx);
  ASSERT_TRUE(r.is_value());
  EXPECT_EQ(r.json(), (Json{{"pong", true}}));
  // Same command name with another device in the context: probe_command declines, and nothing else
  // may answer in its place.
  ctx.device = "eq";
  EXPECT_FALSE(run_command("probe_ping", Json::object(), ctx).is_value());
}

TEST(ProbeDevice, ShowsTheGenericPanel) {
  EXPECT_TRUE(has_effect_panel("probe"));
  EXPECT_EQ(fx_panel_name("probe"), "generic_fx_panel");
  const auto ids = effect_panel_ids();
  EXPECT_NE(std::find(ids.begin(), ids.end(), "probe"), ids.end());

  testing::ImGuiHarness ui{{1040, 640}};
  testing::FakeInstance inst("probe");
  PanelEditorState editor;
  EffectPanelState scopes;
  CommandContext command;
  command.device = "probe";
  bool drawn = false;
  // The panel is drawn inside the callback because ImGui's window draw list exists only while a
  // frame is open.
  ImDrawData* data = ui.frame([&] {
    PanelCtx ctx(inst, editor, nullptr, 0.0);
    drawn = fx_panel(ctx, ImGui::GetWindowDrawList(), {{0, 0}, {1040, 618}}, "plugin", command, scopes, 0.0, true,
                     plugin_project_context("plugin", 48000.0));
  });
  EXPECT_TRUE(drawn);
  // The vertex count shows that geometry was really produced, which the returned flag alone would
  // not prove.
  EXPECT_GT(data->TotalVtxCount, 100);
}

TEST(ProbeDevice, JoinsTheBenchmarks) {
  std::vector<std::string> labels;
  for (const BenchCase& c : bench_table()) labels.push_back(c.label);
  // The probe's own bench_cases supplies only the quieter label, so the two plain block sizes must
  // be added by bench_table itself.
  for (const char* want : {"device/probe/block64", "device/probe/block1024", "device/probe/quieter/block1024"})
    EXPECT_NE(std::find(labels.begin(), labels.end(), want), labels.end()) << want;
}

}  // namespace
}  // namespace hm
