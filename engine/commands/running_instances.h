#pragma once
// The process-wide list of running chord-tool devices, through which the editor and the commands
// reach a running device directly: each entry holds the producer end of the device's command
// ring. Entries outlive their devices until the next registration prunes them.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/harlune/ui_command.h"
#include "engine/util/rings.h"

namespace hm {

inline constexpr std::uint32_t kHarluneRingSlots = 256;

struct HarluneInstance {
  // The device's display record (its TapSet); the look-up key, weak so the entry outlives it.
  std::weak_ptr<const void> display;
  // Guards the producer: several command threads share it; the audio thread never takes it.
  std::atomic<std::uint8_t> lock{0};
  RingProducer<UiCommand> producer;
};

// [main-thread] drops the entries whose display record is gone, then appends this one.
void register_running_instance(std::shared_ptr<HarluneInstance> instance);

// [gui-thread] the first live entry whose display record is this one, or null.
std::shared_ptr<HarluneInstance> find_running_instance(const void* display);

// [any-thread] one record into the ring under the instance's lock; false (nothing stored) when full.
bool push_command(HarluneInstance& instance, const UiCommand& command);
// [any-thread] all records or none: false, with nothing stored, when the ring lacks room for all.
bool push_commands(HarluneInstance& instance, std::span<const UiCommand> commands);

}  // namespace hm
