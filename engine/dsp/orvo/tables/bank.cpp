#include "engine/dsp/orvo/tables/bank.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/dsp/orvo/recipes/catalogue.h"

namespace hm {
namespace {

std::size_t clamp_index(std::size_t index) { return std::min(index, kFactoryTableCount - 1); }

struct TableSlot {
  std::weak_ptr<const Wavetable> table;
  bool building = false;  // one thread is building this table outside the lock
  std::atomic<std::uint64_t> builds{0};
};

// Two guards: `lock` orders the builders (building marks, waiting for a build), `access` only
// covers reading or replacing a weak reference. The audio side touches `access` alone, with a
// single attempt: unlocking a contended mutex may wake a waiter through the kernel, an atomic
// flag never does.
struct TableStore {
  std::mutex lock;
  std::condition_variable built;
  std::atomic_flag access = ATOMIC_FLAG_INIT;
  std::array<TableSlot, kFactoryTableCount> slots;

  void acquire_access() {
    while (access.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  void release_access() { access.clear(std::memory_order_release); }

  std::shared_ptr<const Wavetable> held(TableSlot& slot) {
    acquire_access();
    auto t = slot.table.lock();
    release_access();
    return t;
  }
  void publish(TableSlot& slot, const std::shared_ptr<const Wavetable>& t) {
    std::weak_ptr<const Wavetable> old;  // the dead reference is released outside the flag
    acquire_access();
    old.swap(slot.table);
    slot.table = t;
    release_access();
  }
};

TableStore& table_store() {
  static TableStore store;
  return store;
}

struct PreviewStore {
  std::mutex lock;
  std::array<std::shared_ptr<const TablePreview>, kFactoryTableCount> slots;
};

PreviewStore& preview_store() {
  static PreviewStore store;
  return store;
}

std::shared_ptr<const Wavetable> build_factory_table(std::size_t i) {
  const auto spectra = factory_table_spectra(i, WavetableBank::factory_frames(i));
  return Wavetable::from_spectra(spectra);
}

}  // namespace

std::uint64_t WavetableBank::factory_frames(std::size_t index) {
  return factory_table_facts(clamp_index(index)).frames;
}

std::shared_ptr<const Wavetable> WavetableBank::table(std::size_t index) {
  const std::size_t i = clamp_index(index);
  TableStore& store = table_store();
  TableSlot& slot = store.slots[i];
  std::unique_lock lock(store.lock);
  for (;;) {
    if (auto held = store.held(slot)) return held;
    if (!slot.building) break;
    store.built.wait(lock);
  }
  slot.building = true;
  lock.unlock();

  std::shared_ptr<const Wavetable> fresh;
  try {
    fresh = build_factory_table(i);
  } catch (...) {
    // A failed build must not leave the slot marked, or every later caller would wait forever.
    lock.lock();
    slot.building = false;
    store.built.notify_all();
    throw;
  }
  slot.builds.fetch_add(1, std::memory_order_relaxed);

  lock.lock();
  store.publish(slot, fresh);
  slot.building = false;
  lock.unlock();
  store.built.notify_all();
  return fresh;
}

std::shared_ptr<const Wavetable> WavetableBank::find(std::size_t index) {
  TableStore& store = table_store();
  // One attempt: a store busy at this instant only means "not now".
  if (store.access.test_and_set(std::memory_order_acquire)) return nullptr;
  auto t = store.slots[clamp_index(index)].table.lock();
  store.release_access();
  return t;
}

std::shared_ptr<const TablePreview> WavetableBank::preview(std::size_t index) {
  const std::size_t i = clamp_index(index);
  PreviewStore& store = preview_store();
  std::lock_guard lock(store.lock);
  auto& slot = store.slots[i];
  if (!slot) {
    const std::size_t frames =
        std::clamp<std::size_t>(factory_frames(i), 1, kMaxPreviewFrames);
    slot = table_preview_frames(factory_table_spectra(i, frames));
  }
  return slot;
}

std::uint64_t WavetableBank::build_count(std::size_t index) {
  return table_store().slots[clamp_index(index)].builds.load(std::memory_order_relaxed);
}

}  // namespace hm
