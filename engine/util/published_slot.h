#pragma once
// A slot through which loader and main threads hand a shared, read-only object (a drum kit, a
// sampled instrument) to an audio thread. The audio side reads the object in the slot without a
// lock and never releases one: a replaced object stays held until the audio side reports that it
// no longer reads anything published before a later one, and the main thread (or a loader) then
// lets it go in `collect`.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

namespace hm {

template <class T>
class PublishedSlot {
 public:
  // What the audio side reads: the object (null for none) and the number of its publication.
  struct View {
    const T* object = nullptr;
    std::uint64_t publication = 0;
  };

  // [any-thread]
  PublishedSlot() {
    held_.push_back(std::make_unique<Publication>(Publication{nullptr, 0}));
    current_.store(held_.back().get());
  }
  PublishedSlot(const PublishedSlot&) = delete;
  PublishedSlot& operator=(const PublishedSlot&) = delete;

  // [audio-thread, no alloc] the object in the slot now
  View view() const {
    const Publication* p = current_.load(std::memory_order_acquire);
    return {p->object.get(), p->number};
  }

  // [audio-thread, no alloc] the audio side reads nothing published before `publication` any
  // more (the oldest object it still plays from); the holders may then release those. Never
  // moves back.
  void release_before(std::uint64_t publication) {
    std::uint64_t seen = audio_from_.load(std::memory_order_relaxed);
    while (publication > seen &&
           !audio_from_.compare_exchange_weak(seen, publication, std::memory_order_release, std::memory_order_relaxed)) {
    }
  }

  // [any-thread, not audio] puts an object (or none) into the slot; the replaced one stays held
  void set(std::shared_ptr<const T> object) {
    std::lock_guard lock(mutex_);
    held_.push_back(std::make_unique<Publication>(Publication{std::move(object), next_number_++}));
    current_.store(held_.back().get(), std::memory_order_release);
  }

  // [any-thread, not audio] a shared reference to the object in the slot
  std::shared_ptr<const T> get() const {
    std::lock_guard lock(mutex_);
    return current_.load(std::memory_order_relaxed)->object;
  }

  // [any-thread, not audio] releases the replaced objects the audio side has let go of
  void collect() {
    std::vector<std::unique_ptr<Publication>> released;
    {
      std::lock_guard lock(mutex_);
      // The audio side only ever moves this mark forward and reads publications at or after it,
      // so a stale reading here only keeps an object longer.
      const std::uint64_t from = audio_from_.load(std::memory_order_acquire);
      const Publication* now = current_.load(std::memory_order_relaxed);
      auto keep = std::stable_partition(held_.begin(), held_.end(), [&](const std::unique_ptr<Publication>& p) {
        return p.get() == now || p->number >= from;
      });
      std::move(keep, held_.end(), std::back_inserter(released));
      held_.erase(keep, held_.end());
    }
    // The objects are freed here, outside the lock.
  }

  // [any-thread, not audio] the objects held for the audio side besides the current one
  std::size_t retired_count() const {
    std::lock_guard lock(mutex_);
    return held_.size() - 1;
  }

 private:
  struct Publication {
    std::shared_ptr<const T> object;
    std::uint64_t number = 0;
  };

  mutable std::mutex mutex_;  // never taken by the audio side
  std::vector<std::unique_ptr<Publication>> held_;  // the current publication and the retired ones
  std::uint64_t next_number_ = 1;
  std::atomic<Publication*> current_{nullptr};
  std::atomic<std::uint64_t> audio_from_{0};
};

}  // namespace hm
