/*
 * Feeds UI commands into an instance's ring from several threads; the single push goes through the
 * batch push, so both share one lock and one room check.
 */
#include "engine/harlune/instance.h"

namespace hm {
namespace {

// The instance's one-byte lock: a compare-and-swap when free, a wait when another producer holds it.
class InstanceLock {
 public:
  explicit InstanceLock(std::atomic<std::uint8_t>& l) : l_(l) {
    for (;;) {
      // A failed exchange writes the value it saw into this variable, so each pass sets it back to
      // 0.
      std::uint8_t free = 0;
      if (l_.compare_exchange_weak(free, 1, std::memory_order_acquire)) return;
      l_.wait(1, std::memory_order_relaxed);
    }
  }
  ~InstanceLock() {
    l_.store(0, std::memory_order_release);
    l_.notify_one();
  }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

 private:
  std::atomic<std::uint8_t>& l_;
};

}  // namespace

bool push_command(HarluneInstance& instance, const UiCommand& command) {
  return push_commands(instance, std::span(&command, 1));
}

bool push_commands(HarluneInstance& instance, std::span<const UiCommand> commands) {
  InstanceLock lock(instance.lock);
  // Room is checked for the whole batch under the lock, so no other push through here can use it
  // up.
  if (!instance.producer || instance.producer.free_slots() < commands.size()) return false;
  for (const UiCommand& c : commands) (void)instance.producer.push(c);
  return true;
}

}  // namespace hm
