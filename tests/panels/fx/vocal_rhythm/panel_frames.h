#pragma once
// Frames of one device's panel through the effect-panel entry in a 1040 x 618 rect (the
// effect editor less its footer; narrower when `width` says so), driven by synthetic pointer input, and the events that
// would reach the host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/registry/registry.h"
#include "panels/fx/fx_panel.h"
#include "panels/support/imgui_harness.h"

namespace hm::testing {

class PanelFrameTest : public ::testing::Test {
 protected:
  using E = EditorEvent;
  explicit PanelFrameTest(std::string_view id) : inst(id) { command.device = std::string(id); }

  std::uint32_t pos(std::string_view name) { return static_cast<std::uint32_t>(inst.index(name)); }
  double value(std::string_view name) { return inst.load_param(inst.index(name)); }

  void frame(float x, float y, bool down, bool live = true) {
    ui.mouse(x, y, down);
    ImDrawData* data = ui.frame([&] {
      PanelCtx ctx(inst, editor, scopes.meters, ImGui::GetTime());
      fx_panel(ctx, ImGui::GetWindowDrawList(), {{0, 0}, {width, height}}, "plugin", command, scopes, 0.0, live, project);
      if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) ctx.close_open_gestures();
    });
    vertices = data->TotalVtxCount;
  }
  // Frames at a few odd sizes, each drawing something and sending nothing; then back to
  // 1040 x 618.
  void frames_at_odd_sizes(bool live = true) {
    for (const ImVec2 size : {ImVec2{517, 333}, ImVec2{301, 219}, ImVec2{1203, 631}}) {
      width = size.x;
      height = size.y;
      frame(0, 0, false, live);
      EXPECT_GT(vertices, 300) << size.x << " x " << size.y;
    }
    width = 1040.0f;
    height = 618.0f;
    EXPECT_TRUE(inst.drain().empty());
  }
  void click(ImVec2 p) {
    frame(p.x, p.y, false);
    frame(p.x, p.y, true);
    frame(p.x, p.y, false);
  }
  // Press at a, move to b over four frames, hold, release there; answers every event.
  std::vector<E> drag(ImVec2 a, ImVec2 b) {
    frame(a.x, a.y, false);
    frame(a.x, a.y, true);
    for (int i = 1; i <= 4; ++i) frame(a.x + (b.x - a.x) * i / 4.0f, a.y + (b.y - a.y) * i / 4.0f, true);
    for (int i = 0; i < 3; ++i) frame(b.x, b.y, true);
    frame(b.x, b.y, false);
    frame(b.x, b.y, false);
    return inst.drain();
  }

  ImGuiHarness ui{{1040, 640}};
  FakeInstance inst;
  PanelEditorState editor;
  CommandContext command;
  EffectPanelState scopes;
  std::shared_ptr<ProjectContext> project = plugin_project_context("plugin", 48000.0);
  float width = 1040.0f;  // of the panel rect
  float height = 618.0f;
  int vertices = 0;
};

// An instrument's meters after its keys were struck in one block and `more` blocks played on.
template <class... Keys>
std::shared_ptr<TapSet> struck(std::string_view id, int more, Keys... keys) {
  DeviceBox dev = create_device(id);
  dev->prepare(48000.0f, 1024);
  dev->apply_params(default_param_map(device_info(id)->params));
  const NoteEvent notes[] = {NoteEvent{0, 0x90, static_cast<std::uint8_t>(keys), 110, 3}...};
  ProcessContext ctx;
  ctx.events = notes;
  std::vector<float> l(1024), r(1024);
  dev->process(l, r, ctx);
  ctx.events = {};
  for (int b = 0; b < more; ++b) dev->process(l, r, ctx);
  return dev->meters();
}

// A drag's events are begin, values and end of one parameter; answers the last value sent.
inline double final_value(const std::vector<EditorEvent>& events, std::uint32_t param) {
  EXPECT_GE(events.size(), 3u);
  if (events.size() < 3) return 0.0;
  EXPECT_EQ(events.front(), EditorEvent::begin(param));
  EXPECT_EQ(events.back(), EditorEvent::end(param));
  return events[events.size() - 2].value;
}

// The same for a drag that must be one gesture: only values of the parameter between.
inline double one_gesture_value(const std::vector<EditorEvent>& events, std::uint32_t param) {
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, EditorEventKind::SetValue) << i;
    EXPECT_EQ(events[i].param, param) << i;
  }
  return final_value(events, param);
}

}  // namespace hm::testing
