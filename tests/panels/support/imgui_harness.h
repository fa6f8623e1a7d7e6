#pragma once
// Headless Dear ImGui for widget tests: a context with a built font atlas, frames run with
// NewFrame/Render and no renderer, and a fake instance over a device's catalog rows.
#include <imgui.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/catalog/catalog.h"
#include "panels/widgets/panel_ctx.h"
#include "panels/widgets/response.h"

namespace hm::testing {

class ImGuiHarness {
 public:
  explicit ImGuiHarness(ImVec2 size = {800, 600}) {
    ctx_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = size;
    io.DeltaTime = 1.0f / 60.0f;
    // As the editor's renderer: a draw list past 65536 vertices goes on at a vertex offset.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ~ImGuiHarness() { ImGui::DestroyContext(ctx_); }
  ImGuiHarness(const ImGuiHarness&) = delete;
  ImGuiHarness& operator=(const ImGuiHarness&) = delete;

  void mouse(float x, float y, bool down) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = {x, y};
    io.MouseDown[0] = down;
  }
  void shift(bool held) { ImGui::GetIO().KeyShift = held; }

  // One frame with `body` inside a borderless full-size window; answers the draw data.
  ImDrawData* frame(const std::function<void()>& body) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("panel", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    body();
    ImGui::End();
    ImGui::Render();
    return ImGui::GetDrawData();
  }

 private:
  ImGuiContext* ctx_;
};

// An instance over the catalog rows of one device, sanitising as the shell does.
class FakeInstance : public PanelInstance {
 public:
  explicit FakeInstance(std::string_view id) : info_(device_info(id)) {
    for (const auto& s : info_->params) values_.push_back(s.default_value);
  }
  std::string_view device_id() const override { return info_->id; }
  std::size_t param_count() const override { return values_.size(); }
  std::string_view param_name(std::size_t pos) const override { return info_->params[pos].name; }
  bool param_has_row(std::size_t) const override { return true; }
  double load_param(std::size_t pos) const override { return values_[pos]; }
  void store_param(std::size_t pos, double v) override { values_[pos] = v; }
  double sanitize_param(std::size_t pos, double v) const override {
    const ParamSpec& s = info_->params[pos];
    if (!std::isfinite(v)) v = s.default_value;
    v = std::fmin(std::fmax(v, s.min), s.max);
    if (s.unit == "enum" || s.unit == "bool") v = std::round(v);
    return v;
  }
  ParamEventQueue& event_queue() override { return queue_; }
  const std::optional<std::string>& state_text() const override { return state_; }
  std::uint64_t state_generation() const override { return generation_; }
  void replace_state_text(std::optional<std::string> text) override {
    state_ = std::move(text);
    ++generation_;
    ++rebuilds;
  }
  void request_process() override { ++process_requests; }

  std::vector<EditorEvent> drain() {
    std::vector<EditorEvent> out;
    EditorEvent e;
    while (queue_.pop(e)) out.push_back(e);
    return out;
  }
  std::size_t index(std::string_view name) const { return *find_param(name); }

  int rebuilds = 0;
  int process_requests = 0;

 private:
  const DeviceInfo* info_;
  std::vector<double> values_;
  ParamEventQueue queue_;
  std::optional<std::string> state_;
  std::uint64_t generation_ = 0;
};

}  // namespace hm::testing
