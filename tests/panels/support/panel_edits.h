#pragma once
// A panel's frames in a headless toolkit over a fake instance, driven by synthetic pointer input;
// what it sent the host, read as whole gestures; and a sung phrase run through the device so
// that its panel has pitch history, targets and bands to show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/editor_events.h"
#include "engine/dsp/tune/sung_tone.h"
#include "engine/registry/registry.h"
#include "panels/support/imgui_harness.h"

namespace hm::testing {

// The values of an edit made only of whole begin/value/end gestures, by parameter position; any
// other shape fails the test.
inline std::map<std::uint32_t, double> gesture_edits(const std::vector<EditorEvent>& events) {
  std::map<std::uint32_t, double> out;
  EXPECT_EQ(events.size() % 3, 0u);
  for (std::size_t i = 0; i + 2 < events.size(); i += 3) {
    const std::uint32_t p = events[i].param;
    EXPECT_EQ(events[i], EditorEvent::begin(p)) << i;
    EXPECT_EQ(events[i + 1].kind, EditorEventKind::SetValue) << i;
    EXPECT_EQ(events[i + 1].param, p) << i;
    EXPECT_EQ(events[i + 2], EditorEvent::end(p)) << i;
    out[p] = events[i + 1].value;
  }
  return out;
}

// A short phrase: A3 sung 30 cents sharp, C4 20 cents flat, E4 10 cents sharp, 0.5 s each with
// a quick slide between them and a little vibrato.
inline std::vector<float> sung_phrase(double rate, double seconds = 1.5) {
  const auto pitch = [](double t) {
    const double notes[] = {57.3, 59.8, 64.1};
    const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(t / 0.5), 2);
    const double into = t - 0.5 * static_cast<double>(k);
    double p = notes[k];
    if (k > 0 && into < 0.04) p = notes[k - 1] + (notes[k] - notes[k - 1]) * into / 0.04;
    return p + 0.12 * std::sin(2.0 * std::numbers::pi * 5.5 * t);
  };
  return sung_tone(pitch, rate, static_cast<std::size_t>(seconds * rate));
}

// The derived test draws its panel into `rect` with the context it is handed.
class PanelEditTest : public ::testing::Test {
 protected:
  using Edit = std::map<std::uint32_t, double>;
  explicit PanelEditTest(std::string_view id) : inst(id), id_(id) {}
  virtual void draw(PanelCtx& ctx) = 0;

  std::uint32_t pos(std::string_view name) { return static_cast<std::uint32_t>(inst.index(name)); }
  void set(std::string_view name, double v) { inst.store_param(inst.index(name), v); }
  double default_of(std::string_view name) { return device_info(id_)->params[pos(name)].default_value; }

  void frame(float x, float y, bool down) {
    ui.mouse(x, y, down);
    ImDrawData* data = ui.frame([&] {
      PanelCtx ctx(inst, editor, meters, ImGui::GetTime());
      draw(ctx);
      if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) ctx.close_open_gestures();
    });
    vertices = data->TotalVtxCount;
  }
  Edit click(ImVec2 p) {
    frame(p.x, p.y, false);
    frame(p.x, p.y, true);
    frame(p.x, p.y, false);
    return gesture_edits(inst.drain());
  }
  // Two frames in each rectangle, the second with the pointer resting in its middle.
  void frames_at(std::span<const Rect> rects) {
    for (const Rect& r : rects) {
      rect = r;
      frame(0, 0, false);
      EXPECT_GT(vertices, 0);
      frame(r.centre().x, r.centre().y, false);
    }
  }
  // Opens a dropdown and picks the option at `index` of its list.
  Edit pick(const Rect& box, int index) {
    click(box.centre());
    frame(box.centre().x, box.centre().y, false);
    const float row = ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y;
    return click({box.min.x + 20.0f, box.max.y + ImGui::GetStyle().WindowPadding.y + (index + 0.5f) * row});
  }
  // Presses at `at`, moves by (dx, dy) over four frames and lets go there; answers the events.
  std::vector<EditorEvent> drag(ImVec2 at, float dx, float dy) {
    frame(at.x, at.y, false);
    frame(at.x, at.y, true);
    for (int i = 1; i <= 4; ++i) frame(at.x + dx * i / 4.0f, at.y + dy * i / 4.0f, true);
    frame(at.x + dx, at.y + dy, false);
    frame(at.x + dx, at.y + dy, false);
    return inst.drain();
  }
  // Runs the device over the sung phrase at its default settings and shows its meters.
  void run_phrase() {
    device = create_device(id_);
    device->prepare(48000.0f, 1024);
    ParamMap p = default_param_map(device_info(id_)->params);
    p["_pkey"] = -1;  // the plug-in's host names no key
    p["_pscale"] = 2;
    device->apply_params(p);
    const std::vector<float> voice = sung_phrase(48000.0);
    std::vector<float> left(512), right(512);
    for (std::size_t at = 0; at + 512 <= voice.size(); at += 512) {
      std::copy_n(voice.begin() + static_cast<std::ptrdiff_t>(at), 512, left.begin());
      right = left;
      device->process(left, right, {});
    }
    meters = device->meters();
  }

  ImGuiHarness ui{{1700, 1100}};
  FakeInstance inst;
  PanelEditorState editor;
  std::shared_ptr<TapSet> meters;
  DeviceBox device;
  Rect rect{{0, 0}, {1000, 600}};
  int vertices = 0;

 private:
  std::string id_;
};

inline void expect_rect(const Rect& r, float x0, float y0, float x1, float y1, const char* what) {
  EXPECT_NEAR(r.min.x, x0, 0.01) << what;
  EXPECT_NEAR(r.min.y, y0, 0.01) << what;
  EXPECT_NEAR(r.max.x, x1, 0.01) << what;
  EXPECT_NEAR(r.max.y, y1, 0.01) << what;
}

}  // namespace hm::testing
