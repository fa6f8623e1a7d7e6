#pragma once
// The one check that a device plays a document soundly, shared by the fuzz targets and the unit
// tests: the device built as the shell builds it, the values and the state text loaded (what they
// name loaded too, as an offline render waits for it), then a few short blocks of a test tone
// with notes struck at several velocities across the drum, slice and keyboard ranges.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/device/device.h"
#include "engine/device/device_record.h"
#include "engine/device/params.h"
#include "engine/device/resource_keeper.h"

namespace hm::testing {

// Far past full scale: a sample beyond this is a fault even from a device at its loudest settings.
inline constexpr float kAbsurdSample = 1e4f;

struct PlayReport {
  std::size_t non_finite = 0;  // output samples that were NaN or infinite
  float peak = 0.0f;           // the largest finite magnitude played
  std::string fault;           // a note effect's event that is not MIDI or lies outside its block
  bool sound() const { return non_finite == 0 && peak <= kAbsurdSample && fault.empty(); }
  // "12 non-finite samples, peak 3.2e+05" or the fault, for a failure message
  std::string text() const;
};

// A device as the shell builds it, prepared at 48 kHz for the check's blocks.
struct PlayedDevice {
  const DeviceRecord* record = nullptr;
  DeviceBox device;
  std::shared_ptr<TapSet> taps;
  std::unique_ptr<ResourceKeeper> keeper;
};

// [main-thread] the device of that id built and prepared; none for an id of no device
std::optional<PlayedDevice> build_played_device(std::string_view device_id);

// [main-thread] loads the values and the state text into the device, resets it and plays `blocks`
// blocks (256 frames each; at least 4 for every strike to sound)
PlayReport play_and_check(PlayedDevice& played, const ParamMap& params, std::optional<std::string_view> state,
                          std::size_t blocks = 4);

// [main-thread] the same on a device built for this one check
PlayReport play_and_check(std::string_view device_id, const ParamMap& params, std::optional<std::string_view> state,
                          std::size_t blocks = 4);

}  // namespace hm::testing
