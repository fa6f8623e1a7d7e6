// Orvo programmed through the editor's command path: what the instance holds after a command.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/dsp/orvo/presets/patch_json.h"
#include "engine/presets/temp_settings_dir.h"
#include "panels/support/imgui_harness.h"
#include "panels/widgets/panel_ctx.h"

namespace hm {
namespace {

// User presets are looked up first: a settings folder of the test's own keeps them out.
class OrvoCommandPath : public testing::TempSettingsDir {
 protected:
  // Parameters whose value is not their catalog default.
  std::vector<std::string> changed() {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < inst.param_count(); ++i) {
      const std::string_view name = inst.param_name(i);
      const auto* spec = &device_info("orvo")->params[i];
      if (inst.load_param(i) != spec->default_value) out.emplace_back(name);
    }
    return out;
  }

  // The parameters a factory preset sets, and `extra`, in table order: what changed() gives
  // right after that preset (with those edits) is loaded.
  static std::vector<std::string> preset_values(std::string_view preset, std::vector<std::string> extra = {}) {
    const auto found = orvo_find_preset(preset);
    const FactoryPreset* p = std::get<const FactoryPreset*>(found);
    std::vector<std::string> out;
    for (const ParamSpec& row : device_info("orvo")->params)
      if (p->params.count(row.name) || std::find(extra.begin(), extra.end(), row.name) != extra.end())
        out.emplace_back(row.name);
    return out;
  }

  testing::FakeInstance inst{"orvo"};
  PanelEditorState editor;
  PanelCtx ctx{inst, editor, nullptr, 1.0};
};

TEST_F(OrvoCommandPath, APresetLeavesNothingOfTheSoundBefore) {
  ctx.run_command_sync("synth_patch", {{"preset", "Reese"}});
  ctx.run_command_sync("synth_patch", Json::parse(R"({"params":{"osc1_pos":0.5,"mode":"mono","fx_reverb_on":true},
                                                     "mods":[{"from":"lfo1","to":"cutoff","amount":0.3}],
                                                     "fx_order":["reverb"]})"));
  ASSERT_FALSE(editor.status) << editor.status->text;
  EXPECT_EQ(ctx.param_value("osc1_pos"), 0.5);
  // The preset's own values, three more, a mod slot of three rows and nine rack places.
  EXPECT_EQ(changed().size(), preset_values("Reese", {"osc1_pos", "mode", "fx_reverb_on"}).size() + 12);
  ctx.run_command_sync("synth_patch", {{"preset", "Warm Pad"}});
  ASSERT_FALSE(editor.status) << editor.status->text;
  EXPECT_EQ(changed(), preset_values("Warm Pad"));
  ASSERT_TRUE(inst.state_text());
  EXPECT_NE(inst.state_text()->find("\"Warm Pad\""), std::string::npos);
}

TEST_F(OrvoCommandPath, InitResets) {
  ctx.run_command_sync("synth_patch", {{"preset", "Warm Pad"}, {"params", {{"filter1_cutoff", 800}, {"osc2_on", 1}}}});
  EXPECT_EQ(changed(), preset_values("Warm Pad", {"osc2_on", "filter1_cutoff"}));
  EXPECT_EQ(ctx.param_value("filter1_cutoff"), 800);
  ctx.run_command_sync("synth_patch", {{"init", true}});
  EXPECT_EQ(changed(), std::vector<std::string>{});
  EXPECT_FALSE(inst.state_text());
}

}  // namespace
}  // namespace hm
