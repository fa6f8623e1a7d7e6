#pragma once
// What an editor needs of its plug-in instance: everything a panel may use (PanelInstance)
// and what the editor host itself asks for. The shell implements it for a running instance;
// tests and the screenshot tool implement it over a bare device.
#include <memory>

#include "panels/widgets/panel_instance.h"

namespace hm {

class TapSet;

class EditorLink : public PanelInstance {
 public:
  // [gui-thread] The host's "clap.params" request_flush, when the host offers it.
  virtual void request_flush() = 0;
  // [gui-thread] Rebuilds the device when a rebuild is pending (force: without the 40 ms guard).
  virtual void maybe_rebuild_engine(bool force) = 0;
  // [gui-thread]
  virtual double host_tempo() const = 0;
  virtual double song_position_seconds() const = 0;
  // [gui-thread] The running device's meters; none before the first device is built.
  virtual std::shared_ptr<TapSet> meters() const = 0;
};

}  // namespace hm
