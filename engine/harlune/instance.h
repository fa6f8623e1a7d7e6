#pragma once
// What the editor and the commands hold of a running chord tool: the producer end of its command
// ring behind a lock, and a weak link to its display record to find it by.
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

// [any-thread] one record into the ring under the instance's lock; false (nothing stored) when full.
bool push_command(HarluneInstance& instance, const UiCommand& command);
// [any-thread] all records or none: false, with nothing stored, when the ring lacks room for all.
bool push_commands(HarluneInstance& instance, std::span<const UiCommand> commands);

}  // namespace hm
