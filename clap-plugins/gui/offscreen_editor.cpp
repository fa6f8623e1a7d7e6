#include "clap-plugins/gui/offscreen_editor.h"

#include <algorithm>

#include "clap-plugins/gui/editor_frame.h"
#include "clap-plugins/gui/editor_window.h"
#include "engine/catalog/catalog.h"
#include "engine/registry/registry.h"

namespace hm {

DeviceEditorLink::DeviceEditorLink(std::string device_id) : id_(std::move(device_id)) {
  if (const DeviceInfo* info = device_info(id_)) params = default_param_map(info->params);
}

bool DeviceEditorLink::set_param(const std::string& name, double value) {
  auto it = params.find(name);
  if (it == params.end()) return false;
  it->second = value;
  if (device) device->apply_params(params);
  return true;
}

bool DeviceEditorLink::feed_audio(std::span<const float> left, std::span<const float> right) {
  constexpr std::size_t kBlock = 1024;
  if (!device) {
    device = create_device(id_);
    if (!device) return false;
    device->prepare(48000.0f, kBlock);
    device->meters();
    device->load_state(std::nullopt);
    device->apply_params(params);
  }
  std::vector<float> l(kBlock), r(kBlock);
  ProcessContext ctx;
  ctx.sample_rate = 48000.0;
  for (std::size_t at = 0; at < left.size(); at += kBlock) {
    const std::size_t n = std::min(kBlock, left.size() - at);
    std::copy_n(left.begin() + at, n, l.begin());
    std::copy_n((right.empty() ? left : right).begin() + at, n, r.begin());
    device->process(std::span(l.data(), n), std::span(r.data(), n), ctx);
  }
  return true;
}

std::unique_ptr<OffscreenEditor> OffscreenEditor::open(const std::string& device_id, std::string& error) {
  if (!device_info(device_id)) {
    error = "unknown device id '" + device_id + "'";
    return nullptr;
  }
  auto out = std::make_unique<OffscreenEditor>();
  out->link = std::make_shared<DeviceEditorLink>(device_id);
  out->editor = std::make_unique<EditorState>(out->link);
  if (!attach_offscreen_renderer(*out->editor, error)) return nullptr;
  return out;
}

void OffscreenEditor::frame(std::uint32_t w, std::uint32_t h, double scale) {
  run_editor_frame(*editor, static_cast<float>(w), static_cast<float>(h), static_cast<float>(scale));
}

std::vector<std::uint8_t> OffscreenEditor::pixels() const {
  return editor->renderer ? editor->renderer->read_rgba() : std::vector<std::uint8_t>();
}
std::uint32_t OffscreenEditor::pixel_width() const { return editor->renderer ? editor->renderer->width() : 0; }
std::uint32_t OffscreenEditor::pixel_height() const { return editor->renderer ? editor->renderer->height() : 0; }

}  // namespace hm
