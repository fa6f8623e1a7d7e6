#pragma once
// What a panel may use of the plug-in instance whose editor it draws. The shell implements
// it over its parameter list, parameter store, event queue and state text; panels never see
// the shell itself.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/device/editor_events.h"

namespace hm {

class PanelInstance {
 public:
  virtual ~PanelInstance() = default;

  // [gui-thread]
  virtual std::string_view device_id() const = 0;
  // [gui-thread] the host parameter records, in order.
  virtual std::size_t param_count() const = 0;
  virtual std::string_view param_name(std::size_t pos) const = 0;
  // [gui-thread] false for records the shell adds without a catalog row (`sc_external`).
  virtual bool param_has_row(std::size_t pos) const = 0;
  // [gui-thread] the first record with this name.
  virtual std::optional<std::size_t> find_param(std::string_view name) const;

  // [gui-thread] one relaxed 64-bit load / store of the shared parameter store.
  virtual double load_param(std::size_t pos) const = 0;
  virtual void store_param(std::size_t pos, double value) = 0;
  // [gui-thread] the shell's one value rule (default for non-finite, clamp, whole numbers
  // for stepped kinds, the device's step snapping).
  virtual double sanitize_param(std::size_t pos, double value) const = 0;

  // [gui-thread] the producer end of the instance's event queue.
  virtual ParamEventQueue& event_queue() = 0;

  // [gui-thread] the device state text and the counter bumped whenever it is replaced.
  virtual const std::optional<std::string>& state_text() const = 0;
  virtual std::uint64_t state_generation() const = 0;
  // [gui-thread] stores a new state text: bumps the generation, marks the saved state dirty
  // with the host and rebuilds the device (now, or within 40 ms).
  virtual void replace_state_text(std::optional<std::string> text) = 0;

  // [gui-thread] asks the host to run `process` soon (audition notes while transport stops).
  virtual void request_process() = 0;
  // [gui-thread] the rate the instance runs at; 48000 until a host activates it.
  virtual double sample_rate() const { return 48000.0; }
};

}  // namespace hm
