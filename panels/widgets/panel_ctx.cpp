#include "panels/widgets/panel_ctx.h"

#include <algorithm>

#include "engine/catalog/catalog.h"

namespace hm {

std::optional<std::size_t> PanelInstance::find_param(std::string_view name) const {
  const std::size_t n = param_count();
  for (std::size_t i = 0; i < n; ++i) {
    if (param_name(i) == name) return i;
  }
  return std::nullopt;
}

PanelCtx::PanelCtx(PanelInstance& inst, PanelEditorState& ed, std::shared_ptr<TapSet> m, double t)
    : instance(inst),
      open_gestures(ed.open_gestures),
      editor(ed),
      meters(std::move(m)),
      now(t),
      device_(device_info(inst.device_id())) {}

const DeviceInfo* PanelCtx::device() const { return device_; }

const ParamSpec* PanelCtx::spec(std::string_view name) const {
  if (!device_) return nullptr;
  for (const auto& s : device_->params) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

double PanelCtx::param_value(std::string_view name) const {
  if (auto pos = instance.find_param(name)) return instance.load_param(*pos);
  if (const ParamSpec* s = spec(name)) return s->default_value;
  return 0.0;
}

bool PanelCtx::queue_event(const EditorEvent& e) {
  dirty = true;
  return instance.event_queue().push(e);
}

void PanelCtx::begin_gesture(std::string_view name) {
  auto pos = instance.find_param(name);
  if (!pos) return;
  if (std::find(open_gestures.begin(), open_gestures.end(), *pos) != open_gestures.end()) return;
  open_gestures.push_back(*pos);
  queue_event(EditorEvent::begin(static_cast<std::uint32_t>(*pos)));
}

void PanelCtx::end_gesture(std::string_view name) {
  auto pos = instance.find_param(name);
  if (!pos) return;
  auto it = std::find(open_gestures.begin(), open_gestures.end(), *pos);
  if (it == open_gestures.end()) return;
  open_gestures.erase(it);
  queue_event(EditorEvent::end(static_cast<std::uint32_t>(*pos)));
}

void PanelCtx::set_param_values(std::span<const ParamPair> pairs,
                                std::optional<std::string_view> gesture_tag) {
  for (const auto& [name, value] : pairs) {
    auto pos = instance.find_param(name);
    if (!pos) continue;
    const auto p = static_cast<std::uint32_t>(*pos);
    const double v = instance.sanitize_param(*pos, value);
    instance.store_param(*pos, v);
    const bool opened =
        std::find(open_gestures.begin(), open_gestures.end(), *pos) == open_gestures.end();
    if (opened) {
      open_gestures.push_back(*pos);
      queue_event(EditorEvent::begin(p));
    }
    queue_event(EditorEvent::set(p, v));
    if (opened && !gesture_tag) {
      open_gestures.erase(std::find(open_gestures.begin(), open_gestures.end(), *pos));
      queue_event(EditorEvent::end(p));
    }
  }
}

void PanelCtx::set_params_json(const Json& values, std::optional<std::string_view> gesture_tag) {
  if (!values.is_object()) return;
  std::vector<ParamPair> pairs;
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (it.value().is_number()) pairs.emplace_back(it.key(), it.value().get<double>());
  }
  if (!pairs.empty()) set_param_values(pairs, gesture_tag);
}

void PanelCtx::close_open_gestures() {
  while (!open_gestures.empty()) {
    const auto pos = static_cast<std::uint32_t>(open_gestures.back());
    open_gestures.pop_back();
    queue_event(EditorEvent::end(pos));
  }
}

void PanelCtx::set_status(std::string text) {
  editor.status = StatusLine{std::move(text), true, now};
}

void PanelCtx::request_file_pick(std::string_view id, std::string_view title,
                                 std::string_view filter_name,
                                 std::span<const std::string_view> extensions) {
  FilePickRequest r{std::string(id), std::string(title), std::string(filter_name), {}};
  for (auto e : extensions) r.extensions.emplace_back(e);
  editor.file_request = std::move(r);
}

}  // namespace hm
