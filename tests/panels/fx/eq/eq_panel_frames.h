#pragma once
// Frames of the EQ panel through the effect-panel entry, headless, with scripted pointer,
// modifier, wheel and Delete-key input, and what reached the host.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/registry/registry.h"
#include "panels/fx/eq/eq_panel_state.h"
#include "panels/fx/eq/eq_view.h"
#include "panels/fx/fx_panel.h"
#include "panels/support/imgui_harness.h"

namespace hm::testing {

struct Input {
  bool left = false, right = false;
  bool ctrl = false, alt = false, shift = false;
  float wheel = 0.0f;
  bool delete_key = false;
};

// One parameter's share of the events: its gestures and the values sent inside them.
struct ParamEdit {
  int begins = 0, ends = 0;
  std::vector<double> values;
  bool outside = false;  // a value sent while no gesture of it was open
  double last() const { return values.empty() ? std::nan("") : values.back(); }
};

class EqPanelFrames : public ::testing::Test {
 protected:
  EqPanelFrames() {
    command.device = "eq";
    command.params = default_param_map(device_info("eq")->params);
  }

  void set(std::string_view name, double v) { inst.store_param(inst.index(name), v); }
  double value(std::string_view name) { return inst.load_param(inst.index(name)); }
  EqPanelState& view() { return scopes.panel_state<EqPanelState>(); }
  EqLayout layout() { return eq_layout({{0, 0}, {width, height}}, view().range_db); }
  // A band that is on: 0-based index, type, frequency, gain.
  void band(std::size_t i, int type, double hz, double db, double q = 1.0) {
    set(eq_band_spec(i, kEqOn).name, 1);
    set(eq_band_spec(i, kEqType).name, type);
    set(eq_band_spec(i, kEqFreq).name, hz);
    set(eq_band_spec(i, kEqGain).name, db);
    set(eq_band_spec(i, kEqQ).name, q);
  }
  ImVec2 handle(std::size_t i) {
    return eq_handle_point(layout(), read_eq_band(params(), i), value("scale"));
  }
  ParamMap params() {
    ParamMap m;
    for (std::size_t i = 0; i < inst.param_count(); ++i) m[std::string(inst.param_name(i))] = inst.load_param(i);
    return m;
  }

  void frame(ImVec2 p, Input in = {}) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = p;
    io.MouseDown[0] = in.left;
    io.MouseDown[1] = in.right;
    io.KeyCtrl = in.ctrl;
    io.KeyAlt = in.alt;
    io.KeyShift = in.shift;
    io.MouseWheel = in.wheel;
    ImDrawData* data = ui.frame([&] {
      PanelCtx ctx(inst, editor, scopes.meters, ImGui::GetTime());
      ctx.accept_job_replies();
      fx_panel(ctx, ImGui::GetWindowDrawList(), {{0, 0}, {width, height}}, "plugin", command, scopes, 0.0, true,
               project);
      if (in.delete_key) fx_panel_delete_key(scopes, ctx, command);
      if (!ImGui::IsAnyMouseDown()) ctx.close_open_gestures();
    });
    vertices = data->TotalVtxCount;
  }
  void click(ImVec2 p) {
    frame(p);
    frame(p, {.left = true});
    frame(p);
  }
  // Two frames after the release the menu has its size.
  void right_click(ImVec2 p) {
    frame(p);
    frame(p, {.right = true});
    frame(p);
    frame(p);
  }
  void double_click(ImVec2 p) {
    frame(p);
    frame(p, {.left = true});
    frame(p);
    frame(p, {.left = true});
    frame(p);
  }
  // Press at a, move to b over eight frames holding the modifiers, release there.
  std::vector<EditorEvent> drag(ImVec2 a, ImVec2 b, Input mods = {}) {
    Input held = mods;
    held.left = true;
    frame(a, mods);
    frame(a, held);
    for (int i = 1; i <= 8; ++i) frame({a.x + (b.x - a.x) * i / 8.0f, a.y + (b.y - a.y) * i / 8.0f}, held);
    frame(b, mods);
    frame(b, mods);
    return inst.drain();
  }

  // Events by parameter name.
  std::map<std::string, ParamEdit> edits(const std::vector<EditorEvent>& events) {
    std::map<std::string, ParamEdit> out;
    std::map<std::uint32_t, bool> open;
    for (const EditorEvent& e : events) {
      ParamEdit& p = out[std::string(inst.param_name(e.param))];
      if (e.kind == EditorEventKind::BeginGesture) ++p.begins, open[e.param] = true;
      if (e.kind == EditorEventKind::EndGesture) ++p.ends, open[e.param] = false;
      if (e.kind == EditorEventKind::SetValue) {
        p.values.push_back(e.value);
        if (!open[e.param]) p.outside = true;
      }
    }
    return out;
  }
  std::map<std::string, ParamEdit> drain_edits() { return edits(inst.drain()); }

  // Waits for the background band-add answer and lets the panel take it.
  void settle_band_add() {
    for (int i = 0; i < 500 && !editor.job_results.count("eq_band_add"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      PanelCtx ctx(inst, editor, nullptr, 0.0);
      ctx.accept_job_replies();
    }
    frame({5, 5});
  }

  // Moves the pointer up the open popup until the item of that label is under it; its point.
  std::optional<ImVec2> find_popup_item(std::string_view label, int option = -1) {
    ImGuiContext& g = *GImGui;
    frame(g.IO.MousePos);  // a popup opened last frame has its size from this one
    if (g.OpenPopupStack.empty()) return std::nullopt;
    ImGuiWindow* w = g.OpenPopupStack.back().Window;
    if (!w) return std::nullopt;
    ImGuiID seed = w->ID;
    if (option >= 0) seed = ImHashData(&option, sizeof option, seed);
    const ImGuiID id = ImHashStr(label.data(), label.size(), seed);
    const ImVec2 pos = w->Pos, size = w->Size;

    // Bottom up: an open submenu blocks the plain items below its own entry.
    for (float y = pos.y + size.y - 2.0f; y > pos.y; y -= 3.0f) {
      const ImVec2 p{pos.x + 24.0f, y};
      frame(p);
      if (g.HoveredId == id) return p;
    }
    return std::nullopt;
  }
  bool popup_open() const { return !GImGui->OpenPopupStack.empty(); }

  // The EQ itself after a second of noise through these parameters: spectra and readouts.
  void run_device() {
    DeviceBox device = create_device("eq");
    ASSERT_TRUE(device);
    device->prepare(48000.0f, 512);
    device->apply_params(params());
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> l(512), r(512);
    ProcessContext pc;
    pc.sample_rate = 48000.0;
    for (int block = 0; block < 94; ++block) {
      for (std::size_t i = 0; i < l.size(); ++i) r[i] = l[i] = noise(rng);
      device->process(l, r, pc);
    }
    scopes.meters = device->meters();
    keep_device = std::move(device);
  }

  ImGuiHarness ui{{1600, 1000}};
  FakeInstance inst{"eq"};
  PanelEditorState editor;
  CommandContext command;
  EffectPanelState scopes;
  std::shared_ptr<ProjectContext> project = plugin_project_context("plugin", 48000.0);
  DeviceBox keep_device;
  float width = 1040.0f, height = 618.0f;
  int vertices = 0;
};

}  // namespace hm::testing
