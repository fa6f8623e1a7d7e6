// Orvo programmed through the editor's command path: what the instance holds after a command.
#include <gtest/gtest.h>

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
  EXPECT_EQ(changed().size(), 15u);  // three values, a mod slot of three rows, nine rack places
  ctx.run_command_sync("synth_patch", {{"preset", "Warm Pad"}});
  ASSERT_FALSE(editor.status) << editor.status->text;
  EXPECT_EQ(changed(), std::vector<std::string>{});
  ASSERT_TRUE(inst.state_text());
  EXPECT_NE(inst.state_text()->find("\"Warm Pad\""), std::string::npos);
}

TEST_F(OrvoCommandPath, InitResets) {
  ctx.run_command_sync("synth_patch", {{"preset", "Warm Pad"}, {"params", {{"filter1_cutoff", 800}, {"osc2_on", 1}}}});
  EXPECT_EQ(changed(), (std::vector<std::string>{"osc2_on", "filter1_cutoff"}));
  ctx.run_command_sync("synth_patch", {{"init", true}});
  EXPECT_EQ(changed(), std::vector<std::string>{});
  EXPECT_FALSE(inst.state_text());
}

}  // namespace
}  // namespace hm
