// What the editor reaches of its instance: the event queue, the host's flush request, the
// guarded rebuild and the transport readouts.
#include "clap-plugins/instance.h"

namespace hm {
namespace {

class InstanceEditorLink final : public EditorLink {
 public:
  explicit InstanceEditorLink(PluginInstance& p) : p_(p) {}
  // [gui-thread]
  std::string_view device_id() const override { return p_.row.id; }
  // [gui-thread]
  ParamEventQueue& event_queue() override { return *p_.editor_queue; }
  // [gui-thread]
  void request_flush() override {
    if (p_.host_params && p_.host_params->request_flush) p_.host_params->request_flush(p_.host);
  }
  // [gui-thread]
  void maybe_rebuild_engine(bool force) override { p_.maybe_rebuild_engine(force); }
  // [gui-thread]
  double sample_rate() const override { return p_.sample_rate; }
  double host_tempo() const override { return p_.store->tempo.load(std::memory_order_relaxed); }
  double song_position_seconds() const override {
    return p_.store->position_s.load(std::memory_order_relaxed);
  }

 private:
  PluginInstance& p_;
};

// [main-thread]
EditorSlot* slot_of(const clap::clap_plugin* plugin) { return &instance_of(plugin)->editor; }

}  // namespace

void attach_editor_slot(PluginInstance& p) {
  set_editor_slot_lookup(slot_of);
  p.editor.host = p.host;
  p.editor.link = std::make_shared<InstanceEditorLink>(p);
}

}  // namespace hm
