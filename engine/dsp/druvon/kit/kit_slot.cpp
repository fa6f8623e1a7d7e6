/*
 * Hands kits to readers through one atomic pointer, while a mutex guards the list that owns the
 * publications. set_kit adds to the list and repoints, release_before raises the mark of what the
 * audio side still reads, and collect frees the publications below it.
 */
#include "engine/dsp/druvon/kit/kit_slot.h"

#include <algorithm>



namespace hm {

KitSlot::KitSlot() {
  // An empty publication comes first, so current() can follow the pointer without a null check.
  held_.push_back(std::make_unique<Publication>(Publication{nullptr, 0}));
  current_.store(held_.back().get());
}

KitSlot::~KitSlot() = default;

KitSlot::View KitSlot::current() const {
  const Publication* p = current_.load(std::memory_order_acquire);
  return {p->kit.get(), p->number};
}

void KitSlot::release_before(std::uint64_t publication) {
  std::uint64_t seen = audio_from_.load(std::memory_order_relaxed);
  // The mark only rises: at 5, a call with 3 changes nothing. A failed exchange reloads `seen` and
  // compares again.
  while (publication > seen &&
         !audio_from_.compare_exchange_weak(seen, publication, std::memory_order_release, std::memory_order_relaxed)) {
  }
}

void KitSlot::set_kit(std::shared_ptr<const PlayableKit> kit) {
  std::lock_guard lock(mutex_);
  // Owned by the list before the pointer shows it to a reader.
  held_.push_back(std::make_unique<Publication>(Publication{std::move(kit), next_number_++}));
  current_.store(held_.back().get(), std::memory_order_release);
}

std::shared_ptr<const PlayableKit> KitSlot::kit() const {
  std::lock_guard lock(mutex_);
  return current_.load(std::memory_order_relaxed)->kit;
}

void KitSlot::collect() {
  std::vector<std::unique_ptr<Publication>> released;
  {
    std::lock_guard lock(mutex_);
    // The audio side only ever moves this mark forward and reads publications at or after it,
    // so a stale reading here only keeps a kit longer.
    const std::uint64_t from = audio_from_.load(std::memory_order_acquire);
    const Publication* now = current_.load(std::memory_order_relaxed);
    auto keep = std::stable_partition(held_.begin(), held_.end(), [&](const std::unique_ptr<Publication>& p) {
      return p.get() == now || p->number >= from;
    });
    std::move(keep, held_.end(), std::back_inserter(released));
    held_.erase(keep, held_.end());
  }
  // Kits are freed outside the lock.
}

std::size_t KitSlot::retired_count() const {
  std::lock_guard lock(mutex_);
  return held_.size() - 1;
}

}  // namespace hm
