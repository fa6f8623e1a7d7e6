#pragma once
// What an editor needs of its plug-in instance. The shell implements it for a running
// instance; tests and the screenshot tool implement it over a bare device.
#include <cstdint>
#include <string_view>

#include "panels/widgets/param_events.h"

namespace hm {

class EditorLink {
 public:
  virtual ~EditorLink() = default;
  // [gui-thread]
  virtual std::string_view device_id() const = 0;
  // [gui-thread] The producer end of the instance's editor event queue.
  virtual ParamEventQueue& event_queue() = 0;
  // [gui-thread] The host's "clap.params" request_flush, when the host offers it.
  virtual void request_flush() = 0;
  // [gui-thread] Rebuilds the device when a rebuild is pending (force: without the 40 ms guard).
  virtual void maybe_rebuild_engine(bool force) = 0;
  // [gui-thread]
  virtual double sample_rate() const = 0;
  virtual double host_tempo() const = 0;
  virtual double song_position_seconds() const = 0;
};

}  // namespace hm
