#pragma once
// The process-wide list of running chord-tool devices, through which the editor reaches a
// running device directly. Entries outlive their devices until the next registration prunes them.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace hm {

struct RunningInstance {
  std::weak_ptr<const void> ui_state;  // the device's state shared with its editor; the look-up key
  // The channels from the editor to the running device; their use is the chord tool's.
  std::shared_ptr<std::array<std::atomic<std::uint64_t>, 16384>> ring;
  struct LockedList {
    std::mutex mutex;
    std::vector<std::uint64_t> items;
  };
  std::shared_ptr<LockedList> list;
  std::atomic<std::uint32_t> sample_rate{48000};
};

// [main-thread] drops the entries whose shared state is gone, then appends one for this state.
std::shared_ptr<RunningInstance> register_running_instance(const std::shared_ptr<const void>& ui_state);

// [gui-thread] the first live entry registered for this shared state, or null.
std::shared_ptr<RunningInstance> find_running_instance(const void* ui_state);

}  // namespace hm
