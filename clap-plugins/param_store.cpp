#include "clap-plugins/param_store.h"

#include <algorithm>

#include "engine/dsp/tap/tap.h"

namespace hm {
namespace {
// Marks a reader slot as taken while its reader has not yet loaded a set.
const char kClaimed = 0;
}  // namespace

// [main-thread]
void MeterSlot::publish(std::shared_ptr<TapSet> set) {
  current_.store(set.get(), std::memory_order_seq_cst);
  if (owned_) retired_.push_back(std::move(owned_));
  owned_ = std::move(set);
  collect();
}

// [main-thread]
void MeterSlot::collect() {
  std::erase_if(retired_, [this](const std::shared_ptr<TapSet>& set) {
    if (set.get() == owned_.get()) return true;  // the same set published again
    for (const auto& h : hazards_) {
      if (h.load(std::memory_order_seq_cst) == set.get()) return false;
    }
    return true;
  });
}

// [any-thread, no alloc]
MeterSlot::Lease MeterSlot::pin() const {
  for (auto& h : hazards_) {
    const void* expected = nullptr;
    if (!h.compare_exchange_strong(expected, &kClaimed, std::memory_order_seq_cst)) continue;
    // Announce the set, then check it is still the present one: a set replaced in between
    // may already be gone, so try again with the newer one.
    TapSet* set = current_.load(std::memory_order_seq_cst);
    while (true) {
      h.store(set ? static_cast<const void*>(set) : &kClaimed, std::memory_order_seq_cst);
      TapSet* again = current_.load(std::memory_order_seq_cst);
      if (again == set) break;
      set = again;
    }
    return Lease(&h, set);
  }
  return Lease();
}

// [main-thread]
std::shared_ptr<TapSet> MeterSlot::current() const { return owned_; }

// [main-thread]
ParamStore::ParamStore(const DeviceParamList& list) : values(list.records.size()) {
  for (std::size_t i = 0; i < list.records.size(); ++i) {
    values[i].store(list.records[i].default_value, std::memory_order_relaxed);
  }
}

}  // namespace hm
