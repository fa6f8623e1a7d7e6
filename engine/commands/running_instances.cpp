#include "engine/commands/running_instances.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace hm {
namespace {

struct Registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<HarluneInstance>> entries;
};

// Never destroyed: a background command may still look a chord tool up while the process exits.
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

}  // namespace

void register_running_instance(std::shared_ptr<HarluneInstance> instance) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  std::erase_if(r.entries, [](const auto& e) { return e->display.expired(); });
  r.entries.push_back(std::move(instance));
}

std::shared_ptr<HarluneInstance> find_running_instance(const void* display) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  for (const auto& e : r.entries) {
    auto live = e->display.lock();  // skips an entry whose device is being destroyed
    if (live && live.get() == display) return e;
  }
  return nullptr;
}

}  // namespace hm
