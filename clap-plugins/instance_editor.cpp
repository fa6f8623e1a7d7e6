// What the editor reaches of its instance: parameter records and values, the event queue, the
// device state text, the host's flush request, the guarded rebuild and the transport readouts.
#include "clap-plugins/instance.h"

namespace hm {
namespace {

// Forwards to the instance through a plain reference and takes no lock, so it must not be called
// once the instance is gone. Positions index the records directly and must be below param_count().
class InstanceEditorLink final : public EditorLink {
 public:
  explicit InstanceEditorLink(PluginInstance& p) : p_(p) {}

  // [gui-thread]
  std::string_view device_id() const override { return p_.row.id; }
  std::size_t param_count() const override { return p_.params.records.size(); }
  std::string_view param_name(std::size_t pos) const override {
    return p_.params.records[pos].name;
  }
  bool param_has_row(std::size_t pos) const override {
    return p_.params.records[pos].catalog_row.has_value();
  }
  double load_param(std::size_t pos) const override { return p_.store->value(pos); }
  // Stores the value as given; the caller passes it through sanitize_param first.
  void store_param(std::size_t pos, double value) override { p_.store->set_value(pos, value); }
  double sanitize_param(std::size_t pos, double value) const override {
    return sanitize_param_value(p_.params, pos, value);
  }
  ParamEventQueue& event_queue() override { return *p_.editor_queue; }

  // [gui-thread]
  const std::optional<std::string>& state_text() const override { return p_.state_text; }
  std::uint64_t state_generation() const override { return p_.state_counter; }
  // The text and its counter change before the host is told and the device is rebuilt, so both see
  // the new state. `rebuild_pending` must be set before the call, which returns at once when it is
  // clear. If the time guard holds the rebuild back, the flag stays set and a later
  // maybe_rebuild_engine picks up the latest text.
  void replace_state_text(std::optional<std::string> text) override {
    p_.state_text = std::move(text);
    ++p_.state_counter;
    if (p_.host_state && p_.host_state->mark_dirty) p_.host_state->mark_dirty(p_.host);
    p_.rebuild_pending = true;
    p_.maybe_rebuild_engine(false);
  }
  void request_process() override { p_.request_process(); }

  // [gui-thread]
  void request_flush() override {
    if (p_.host_params && p_.host_params->request_flush) p_.host_params->request_flush(p_.host);
  }
  void maybe_rebuild_engine(bool force) override { p_.maybe_rebuild_engine(force); }
  double sample_rate() const override { return p_.sample_rate; }
  double host_tempo() const override { return p_.store->tempo.load(std::memory_order_relaxed); }
  double song_position_seconds() const override {
    return p_.store->position_s.load(std::memory_order_relaxed);
  }
  // [gui-thread]
  std::shared_ptr<TapSet> meters() const override { return p_.store->meters.current(); }

 private:
  PluginInstance& p_;
};

// [main-thread]
EditorSlot* slot_of(const clap::clap_plugin* plugin) { return &instance_of(plugin)->editor; }

}  // namespace

void attach_editor_slot(PluginInstance& p) {
  // Each instance registers the same function, so repeated calls change nothing; the function
  // finds the slot from the clap_plugin it is given.
  set_editor_slot_lookup(slot_of);
  p.editor.host = p.host;
  // The link keeps a reference to `p`, which must therefore not move.
  p.editor.link = std::make_shared<InstanceEditorLink>(p);
}

}  // namespace hm
