#include "engine/commands/running_instances.h"

#include <algorithm>

namespace hm {
namespace {

struct Registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<RunningInstance>> entries;
};

// Never destroyed: a background command may still look a chord tool up while the process exits.
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

}  // namespace

std::shared_ptr<RunningInstance> register_running_instance(const std::shared_ptr<const void>& ui_state) {
  auto entry = std::make_shared<RunningInstance>();
  entry->ui_state = ui_state;
  entry->ring = std::make_shared<std::array<std::atomic<std::uint64_t>, 16384>>();
  for (auto& slot : *entry->ring) slot.store(0, std::memory_order_relaxed);
  entry->list = std::make_shared<RunningInstance::LockedList>();
  entry->list->items.reserve(256);
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  std::erase_if(r.entries, [](const auto& e) { return e->ui_state.expired(); });
  r.entries.push_back(entry);
  return entry;
}

std::shared_ptr<RunningInstance> find_running_instance(const void* ui_state) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  for (const auto& e : r.entries) {
    auto live = e->ui_state.lock();  // skips an entry whose device is being destroyed
    if (live && live.get() == ui_state) return e;
  }
  return nullptr;
}

}  // namespace hm
