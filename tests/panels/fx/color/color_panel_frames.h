#pragma once
// Frames of one colour panel through the effect-panel entry in a rect of any size, driven by
// synthetic pointer input, with the device's own meters after some audio when asked.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/registry/registry.h"
#include "panels/fx/color/color_picture_cache.h"
#include "panels/fx/fx_panel.h"
#include "panels/support/imgui_harness.h"
#include "panels/widgets/cards.h"

// Point lists compare exactly (the toolkit's vector has no equality of its own).
inline bool operator==(const ImVec2& a, const ImVec2& b) { return a.x == b.x && a.y == b.y; }

namespace hm::testing {

class ColorPanelFrames : public ::testing::Test {
 protected:
  using E = EditorEvent;
  explicit ColorPanelFrames(std::string_view id) : inst(id) {
    command.device = std::string(id);
    command.params = default_param_map(device_info(id)->params);
  }

  std::uint32_t pos(std::string_view name) { return static_cast<std::uint32_t>(inst.index(name)); }
  double value(std::string_view name) { return inst.load_param(inst.index(name)); }
  void set(std::string_view name, double v) {
    inst.store_param(inst.index(name), v);
    command.params[std::string(name)] = v;
  }
  Rect rect() const { return {{0, 0}, size}; }
  KnobCardLayout layout() const {
    ImDrawList scratch(ImGui::GetDrawListSharedData());
    scratch._ResetForNewFrame();
    return knob_card_layout(&scratch, rect(), rows);
  }

  void frame(float x, float y, bool down) {
    ui.mouse(x, y, down);
    ImDrawData* data = ui.frame([&] {
      PanelCtx ctx(inst, editor, scopes.meters, ImGui::GetTime());
      fx_panel(ctx, ImGui::GetWindowDrawList(), rect(), "plugin", command, scopes, 0.0, live, project);
      if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) ctx.close_open_gestures();
    });
    vertices = data->TotalVtxCount;
  }
  std::vector<E> click(ImVec2 p) {
    frame(p.x, p.y, false);
    frame(p.x, p.y, true);
    frame(p.x, p.y, false);
    return inst.drain();
  }
  // Press at a, move by (dx, dy) over four frames, hold, release; answers every event.
  std::vector<E> drag(ImVec2 a, float dx, float dy, bool shift = false) {
    frame(a.x, a.y, false);
    frame(a.x, a.y, true);
    ui.shift(shift);
    for (int i = 1; i <= 4; ++i) frame(a.x + dx * i / 4.0f, a.y + dy * i / 4.0f, true);
    for (int i = 0; i < 3; ++i) frame(a.x + dx, a.y + dy, true);
    frame(a.x + dx, a.y + dy, false);
    ui.shift(false);
    frame(a.x + dx, a.y + dy, false);
    return inst.drain();
  }
  // The panel of `panel_name` drawn at every odd size, then at the full size on an empty picture
  // cache; answers how many pictures that frame cached.
  std::size_t frames_at_odd_sizes(std::string_view panel_name);

  // The device's own meters after `blocks` blocks of 512 frames of `signal` (sample index ->
  // value) at its present parameters, the transport playing.
  template <class Signal>
  std::shared_ptr<TapSet> run_device(Signal signal, int blocks = 94) {
    DeviceBox device = create_device(command.device);
    device->prepare(48000.0f, 1024);
    ParamMap p = default_param_map(device_info(command.device)->params);
    for (std::size_t i = 0; i < inst.param_count(); ++i) p[std::string(inst.param_name(i))] = inst.load_param(i);
    device->apply_params(p);
    std::vector<float> l(512), r(512);
    ProcessContext pc;
    pc.sample_rate = 48000.0;
    pc.playing = true;
    std::size_t at = 0;
    for (int b = 0; b < blocks; ++b) {
      for (std::size_t i = 0; i < l.size(); ++i) r[i] = l[i] = signal(at++);
      device->process(l, r, pc);
    }
    return device->meters();
  }
  std::shared_ptr<TapSet> run_noise(float level = 0.5f) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> noise(-level, level);
    return run_device([&](std::size_t) { return noise(rng); });
  }

  ImGuiHarness ui{{1040, 640}};
  FakeInstance inst;
  PanelEditorState editor;
  CommandContext command;
  EffectPanelState scopes;
  std::shared_ptr<ProjectContext> project = plugin_project_context("plugin", 48000.0);
  ImVec2 size{1040, 618};
  int rows = 1;  // knob rows of the panel's knob card
  bool live = true;
  int vertices = 0;
};

// The odd sizes every colour panel is drawn at: narrow, squat, tiny and one below the knob card.
inline const ImVec2 kOddSizes[] = {{1040, 618}, {779, 433}, {517, 389}, {333, 211}, {97, 61}, {1201, 140}};

inline std::size_t ColorPanelFrames::frames_at_odd_sizes(std::string_view panel_name) {
  EXPECT_EQ(fx_panel_name(command.device), panel_name);
  for (const ImVec2 s : kOddSizes) {
    size = s;
    frame(0, 0, false);
    EXPECT_GT(vertices, 100) << s.x << "x" << s.y;
  }
  size = {1040, 618};
  color_cache_clear();
  frame(0, 0, false);
  return color_cache_size();
}

}  // namespace hm::testing
