#pragma once
// Frames of one modulation-family panel through the effect-panel entry in a rect of any size,
// driven by synthetic pointer input, and the device's own meters after audio ran through it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/registry/registry.h"
#include "panels/fx/fx_panel.h"
#include "panels/support/imgui_harness.h"

namespace hm::testing {

class ModFxFrames {
 public:
  using E = EditorEvent;
  explicit ModFxFrames(std::string_view id) : inst(id) { command.device = std::string(id); }

  std::uint32_t pos(std::string_view name) { return static_cast<std::uint32_t>(inst.index(name)); }
  void set(std::string_view name, double v) { inst.store_param(inst.index(name), v); }

  void frame(float x, float y, bool down) {
    ui.mouse(x, y, down);
    ImDrawData* data = ui.frame([&] {
      PanelCtx ctx(inst, editor, scopes.meters, ImGui::GetTime());
      fx_panel(ctx, ImGui::GetWindowDrawList(), rect, "plugin", command, scopes, song_seconds, live, project);
      if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) ctx.close_open_gestures();
    });
    vertices.clear();
    for (int l = 0; l < data->CmdListsCount; ++l)
      for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) vertices.emplace_back(v.pos.x, v.pos.y);
  }
  void idle() { frame(-10.0f, -10.0f, false); }
  std::vector<E> click(ImVec2 p) {
    frame(p.x, p.y, false);
    frame(p.x, p.y, true);
    frame(p.x, p.y, false);
    frame(-10.0f, -10.0f, false);
    return inst.drain();
  }
  std::vector<E> drag(ImVec2 a, float dy) {
    frame(a.x, a.y, false);
    frame(a.x, a.y, true);
    for (int i = 1; i <= 4; ++i) frame(a.x, a.y + dy * static_cast<float>(i) / 4.0f, true);
    frame(a.x, a.y + dy, false);
    frame(-10.0f, -10.0f, false);
    return inst.drain();
  }

  ImGuiHarness ui{{1100, 700}};
  FakeInstance inst;
  PanelEditorState editor;
  CommandContext command;
  EffectPanelState scopes;
  std::shared_ptr<ProjectContext> project = plugin_project_context("plugin", 48000.0);
  Rect rect{{0, 0}, {1040, 618}};
  double song_seconds = 0.0;
  bool live = true;
  std::vector<std::pair<float, float>> vertices;  // every vertex drawn in the last frame
};

// The device's meters after `blocks` blocks of 512 frames of the signal on both channels
// (or the left channel alone), the transport playing at 120 from the song start.
template <class Signal>
std::shared_ptr<TapSet> device_meters(std::string_view id, const std::map<std::string, double>& params, int blocks,
                                      Signal&& signal, bool left_only = false) {
  DeviceBox device = create_device(id);
  device->prepare(48000.0f, 1024);
  ParamMap map = default_param_map(device_info(id)->params);
  for (const auto& [name, v] : params) map[name] = v;
  device->apply_params(map);
  std::vector<float> l(512), r(512);
  ProcessContext pc;
  pc.playing = true;
  std::size_t n = 0;
  for (int b = 0; b < blocks; ++b) {
    pc.position = n;
    for (std::size_t i = 0; i < l.size(); ++i, ++n) {
      l[i] = signal(n);
      r[i] = left_only ? 0.0f : l[i];
    }
    device->process(l, r, pc);
  }
  return device->meters();
}

}  // namespace hm::testing
