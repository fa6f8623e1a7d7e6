// The "clap.params" extension: the instance's parameter records, their values and value texts,
// and the flush through which host values and editor gestures travel outside processing.
#include "clap-plugins/device_rows.h"
#include "engine/util/unicode_text.h"
#include "clap-plugins/instance.h"
#include "clap-plugins/value_text.h"

namespace hm {
namespace {

using namespace hm::clap;

// Enum leaves the switch for the last return, where it gets the stepped flag too, because its
// values are whole numbers.
std::uint32_t info_flags(ParamKind kind) {
  switch (kind) {
    case ParamKind::Continuous:
      return CLAP_PARAM_IS_AUTOMATABLE;
    case ParamKind::Stepped:
    case ParamKind::Bool:
      return CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_AUTOMATABLE;
    case ParamKind::Enum:
      break;
  }
  return CLAP_PARAM_IS_ENUM | CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED;
}

// [main-thread]
uint32_t params_count(const clap_plugin* plugin) {
  return static_cast<uint32_t>(instance_of(plugin)->params.records.size());
}

// [main-thread]
bool params_get_info(const clap_plugin* plugin, uint32_t index, clap_param_info* info) {
  const DeviceParamList& list = instance_of(plugin)->params;
  // `index` is a position in the list, not a CLAP id; the other callbacks take the id and look the
  // position up.
  if (!info || index >= list.records.size()) return false;
  const HostParam& r = list.records[index];
  info->id = r.id;
  info->flags = info_flags(r.kind);
  // No cookie is offered; flush_inactive finds the parameter by its id.
  info->cookie = nullptr;
  copy_c_text(r.display_name, info->name, sizeof info->name);
  copy_c_text(r.module, info->module, sizeof info->module);
  info->min_value = r.min;
  info->max_value = r.max;
  info->default_value = r.default_value;
  return true;
}

// [main-thread]
bool params_get_value(const clap_plugin* plugin, clap_id id, double* out) {
  // Reads the store rather than the device, so it also answers while the plug-in is inactive.
  const PluginInstance* p = instance_of(plugin);
  auto i = p->params.index_of_id(id);
  if (!i || !out) return false;
  *out = p->store->value(*i);
  return true;
}

// [main-thread]
bool params_value_to_text(const clap_plugin* plugin, clap_id id, double value, char* out,
                          uint32_t size) {
  const PluginInstance* p = instance_of(plugin);
  auto i = p->params.index_of_id(id);
  // A size of 0 is refused, as it leaves no room even for the terminating null.
  if (!i || !out || size == 0) return false;
  copy_c_text(param_value_text(p->params, *i, value), out, size);
  return true;
}

// [main-thread]
bool params_text_to_value(const clap_plugin* plugin, clap_id id, const char* text, double* out) {
  const PluginInstance* p = instance_of(plugin);
  auto i = p->params.index_of_id(id);
  // The text is checked as UTF-8 before it is parsed. On any failure `*out` is left untouched.
  if (!i || !text || !out || !is_valid_utf8(text)) return false;
  auto v = param_text_value(p->params, *i, text);
  if (!v) return false;
  *out = *v;
  return true;
}

// `out` and its try_push must be non-null; flush_inactive checks this before calling.
void push_gesture(const clap_output_events* out, uint16_t type, clap_id id) {
  clap_event_param_gesture g{};
  g.header = {sizeof g, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
  g.param_id = id;
  out->try_push(out, &g.header);
}

// Outside processing: the editor's gestures and values go to the host as they are (the editor
// stored the values already); host values go straight into the store.
void flush_inactive(PluginInstance& p, const clap_input_events* in, const clap_output_events* out) {
  const auto& recs = p.params.records;
  const bool can_push = out && out->try_push;
  EditorEvent ev;
  // The queue is emptied even when the host gives no usable output list. Otherwise old gestures
  // would wait there and come out at a later flush or activation. The values themselves are not
  // lost, since the editor has already stored them.
  while (p.editor_queue->pop(ev)) {
    if (!can_push || ev.param >= recs.size()) continue;
    switch (ev.kind) {
      case EditorEventKind::BeginGesture:
        push_gesture(out, CLAP_EVENT_PARAM_GESTURE_BEGIN, recs[ev.param].id);
        break;
      case EditorEventKind::EndGesture:
        push_gesture(out, CLAP_EVENT_PARAM_GESTURE_END, recs[ev.param].id);
        break;
      case EditorEventKind::SetValue: {
        clap_event_param_value v{};
        v.header = {sizeof v, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
        v.param_id = recs[ev.param].id;
        // In CLAP, -1 is the wildcard: the value applies to the parameter as a whole, not to one
        // note, port, channel or key.
        v.note_id = -1;
        v.port_index = v.channel = v.key = -1;
        v.value = ev.value;
        out->try_push(out, &v.header);
        break;
      }
      default:
        break;  // auditions need a running device
    }
  }
  if (!in || !in->size || !in->get) return;
  // Events are taken in list order and their times are ignored, so of two values for one parameter
  // the later entry stays. Unknown ids are skipped.
  for (uint32_t k = 0, n = in->size(in); k < n; ++k) {
    const clap_event_header* h = in->get(in, k);
    // The space and type must both match before the cast below, because the header alone tells
    // which struct follows it.
    if (!h || h->space_id != CLAP_CORE_EVENT_SPACE_ID || h->type != CLAP_EVENT_PARAM_VALUE) continue;
    const auto* e = reinterpret_cast<const clap_event_param_value*>(h);
    if (auto i = p.params.index_of_id(e->param_id))
      p.store->set_value(*i, sanitize_param_value(p.params, *i, e->value));
  }
}

// [main-thread] or [audio-thread, no alloc] while active
void params_flush(const clap_plugin* plugin, const clap_input_events* in,
                  const clap_output_events* out) {
  PluginInstance* p = instance_of(plugin);
  // The flag also decides who reads the editor queue: flush_inactive while inactive, the runtime
  // while active. That keeps the queue to one consumer at a time.
  if (!p->store->active.load()) {
    flush_inactive(*p, in, out);
    return;
  }
  if (p->runtime) p->runtime->flush(in, out);
}

}  // namespace

// A const at namespace scope is private to its source file by default. This declaration gives the
// table external linkage so that other sources can name it. The initialisers below are positional
// and must follow the order of the struct's members.
extern const clap_plugin_params kParamsExtension;
const clap_plugin_params kParamsExtension{params_count,         params_get_info,
                                          params_get_value,     params_value_to_text,
                                          params_text_to_value, params_flush};

}  // namespace hm
