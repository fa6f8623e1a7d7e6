#pragma once
// The interface every instrument and effect implements. Built and prepared on the main
// thread, then owned by the audio thread; never used by two threads at once.
#include <any>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/events.h"
#include "engine/device/params.h"

namespace hm {

class TapSet;

// A boxed message from the main thread, typed at run time.
class DeviceMessage {
 public:
  virtual ~DeviceMessage() = default;
};

class Device {
 public:
  virtual ~Device() = default;
  // [main-thread]
  virtual void prepare(float sample_rate, std::size_t max_block) = 0;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  virtual void apply_params(const ParamMap& params) = 0;
  // [main-thread]
  virtual void load_state(std::optional<std::string_view> state) {}
  // [audio-thread, no alloc] true when the device took the value
  virtual bool set_param(std::size_t row, double value) { return false; }
  // [audio-thread, no alloc]
  virtual void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) = 0;
  // [audio-thread, no alloc]
  virtual void process_events(std::size_t frames, const ProcessContext& ctx,
                              std::span<const NoteEvent> input, bool flag, EventBuffer& out);
  // [audio-thread, no alloc]
  virtual void reset() = 0;
  // [audio-thread, no alloc] true when the device recognised and took the message
  virtual bool receive_message(DeviceMessage& message) { return false; }
  // [audio-thread, no alloc]
  virtual std::uint32_t latency() const { return 0; }
  // [main-thread]
  virtual void set_offline(bool offline) {}
  // [main-thread]
  virtual std::shared_ptr<TapSet> meters() = 0;
  // [main-thread] what went wrong with the state last loaded, in a user's words: a text that
  // did not read (and so counts as the default), a kit, instrument or recording it names that did
  // not load, files of one that did not decode. Empty when nothing did.
  virtual std::vector<std::string> load_warnings() const { return {}; }
};

using DeviceBox = std::unique_ptr<Device>;

}  // namespace hm
