#pragma once
// One effect device's panel drawn through the effect-panel entry in a 1040 x 618 rect, headless,
// with the pointer pressed, moved and released over frames; the device id is the test parameter.
#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "panels/fx/fx_panel.h"
#include "panels/support/imgui_harness.h"
#include "panels/widgets/cards.h"

namespace hm::testing {

class FxPanelFixture : public ::testing::TestWithParam<const char*> {
 protected:
  ImGuiHarness ui{{1040, 640}};
  FakeInstance inst{GetParam()};
  PanelEditorState editor;
  CommandContext command;
  EffectPanelState scopes;
  std::shared_ptr<ProjectContext> project = plugin_project_context("plugin", 48000.0);
  int vertices = 0;
  KnobCardLayout layout;  // the one-row knob card layout of the panel rect

  void SetUp() override { command.device = GetParam(); }
  std::uint32_t pos(std::string_view name) { return static_cast<std::uint32_t>(inst.index(name)); }

  void frame(float x, float y, bool down) {
    ui.mouse(x, y, down);
    ImDrawData* data = ui.frame([&] {
      PanelCtx ctx(inst, editor, scopes.meters, ImGui::GetTime());
      const Rect rect{{0, 0}, {1040, 618}};
      ImDrawList scratch(ImGui::GetDrawListSharedData());
      scratch._ResetForNewFrame();
      layout = knob_card_layout(&scratch, rect, 1);
      fx_panel(ctx, ImGui::GetWindowDrawList(), rect, "plugin", command, scopes, 0.0, true, project);
      if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) ctx.close_open_gestures();
    });
    vertices = data->TotalVtxCount;
  }
  // Presses at `at`, moves by (dx, dy) over a few frames and releases; answers the events.
  std::vector<EditorEvent> drag(ImVec2 at, float dx, float dy) {
    frame(at.x, at.y, false);
    frame(at.x, at.y, true);
    for (int i = 1; i <= 4; ++i) frame(at.x + dx * i / 4.0f, at.y + dy * i / 4.0f, true);
    frame(at.x + dx, at.y + dy, false);
    frame(at.x + dx, at.y + dy, false);
    return inst.drain();
  }
  std::vector<EditorEvent> click(ImVec2 at) { return drag(at, 0.0f, 0.0f); }
};

}  // namespace hm::testing
