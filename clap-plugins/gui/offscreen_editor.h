#pragma once
// An editor without a host: a device built from its id, its parameter values and an offscreen
// renderer. The screenshot tool, the tests and the benchmarks draw editors through it.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "clap-plugins/gui/editor_link.h"
#include "clap-plugins/gui/editor_state.h"
#include "engine/device/device.h"
#include "engine/device/params.h"
#include "engine/device/resource_keeper.h"

namespace hm {

// The catalog rows of a device stand in for the host's parameter list, with the shell's
// `sc_external` switch last for devices that take a sidechain; values are clamped to their
// ranges (the shell's step rules are not applied here). With the switch on, the fed audio is
// also the sidechain key, as if the host sent the same signal to both inputs.
class DeviceEditorLink final : public EditorLink {
 public:
  explicit DeviceEditorLink(std::string device_id);
  // [gui-thread]
  std::string_view device_id() const override { return id_; }
  std::size_t param_count() const override { return specs_.size(); }
  std::string_view param_name(std::size_t pos) const override { return specs_[pos].name; }
  bool param_has_row(std::size_t) const override { return true; }
  double load_param(std::size_t pos) const override { return values_[pos]; }
  void store_param(std::size_t pos, double value) override;
  double sanitize_param(std::size_t pos, double value) const override;
  ParamEventQueue& event_queue() override { return queue_; }
  const std::optional<std::string>& state_text() const override { return state_; }
  std::uint64_t state_generation() const override { return generation_; }
  void replace_state_text(std::optional<std::string> text) override;
  void request_process() override {}
  void request_flush() override { ++flush_requests; }
  void maybe_rebuild_engine(bool force) override { ++(force ? forced_rebuilds : rebuild_checks); }
  double sample_rate() const override { return 48000.0; }
  double host_tempo() const override { return 120.0; }
  double song_position_seconds() const override { return 0.0; }
  std::shared_ptr<TapSet> meters() const override { return meters_; }

  // [main-thread] Renders offline from now on, as a host's offline render does: the device's loads
  // finish before its state load or its switch to offline returns.
  void set_offline(bool offline);
  // [main-thread] Sets a parameter by name (false: no such parameter).
  bool set_param(std::string_view name, double value);
  // [main-thread] Builds the device when needed and runs the audio through it in blocks, with
  // the transport at a tempo, playing from the song start or stopped; `keys` are struck (note
  // on, velocity 110, never released) on every beat. `from_frame` is where the audio starts in
  // the song, so that a long input can be fed a part at a time (in parts of whole blocks).
  bool feed_audio(std::span<const float> left, std::span<const float> right, double tempo = 120.0,
                  bool playing = false, std::span<const std::uint8_t> keys = {}, std::uint64_t from_frame = 0);
  static constexpr std::size_t kFeedBlock = 1024;
  // [any-thread] name -> value of every parameter
  ParamMap param_map() const;

  DeviceBox device;
  int flush_requests = 0, rebuild_checks = 0, forced_rebuilds = 0;

 private:
  // [main-thread] the values to the device, after its keeper holds what they select.
  void apply_values();

  std::string id_;
  std::vector<ParamSpec> specs_;
  std::vector<double> values_;
  std::optional<std::string> state_;
  std::uint64_t generation_ = 0;
  bool offline_ = false;
  std::shared_ptr<TapSet> meters_;
  ParamEventQueue queue_;
  std::unique_ptr<ResourceKeeper> keeper_;  // what the device only looks up (Orvo's wavetables)
};

struct OffscreenEditor {
  // [gui-thread] Null with the reason when the device id is unknown or no offscreen context exists.
  static std::unique_ptr<OffscreenEditor> open(const std::string& device_id, std::string& error);
  // [gui-thread] One frame of w x h logical points at `scale`.
  void frame(std::uint32_t w, std::uint32_t h, double scale);
  // [gui-thread] RGBA rows of the last frame, top first; its size in pixels.
  std::vector<std::uint8_t> pixels() const;
  // [gui-thread]
  std::uint32_t pixel_width() const;
  std::uint32_t pixel_height() const;

  std::shared_ptr<DeviceEditorLink> link;
  std::unique_ptr<EditorState> editor;
};

}  // namespace hm
