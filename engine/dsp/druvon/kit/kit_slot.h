#pragma once
// A device's kit slot: the key of the kit the device wants and the kit it plays. The loader and
// the main thread replace the kit; the audio thread reads it without a lock and never releases
// one. A replaced kit stays in the slot until the audio side reports that it no longer reads
// anything published before a later kit, so no kit is ever freed on the audio thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace hm {

struct PlayableKit;

class KitSlot {
 public:
  // What the audio side reads: the kit (null for none) and the number of its publication.
  struct View {
    const PlayableKit* kit = nullptr;
    std::uint64_t publication = 0;
  };

  // [any-thread]
  KitSlot();
  ~KitSlot();
  KitSlot(const KitSlot&) = delete;
  KitSlot& operator=(const KitSlot&) = delete;

  // The key of the kit the device wants; 0 for none. Written by the main thread, compared by
  // the loader that publishes.
  std::atomic<std::uint64_t> key{0};

  // [audio-thread, no alloc] the kit in the slot now
  View current() const;
  // [audio-thread, no alloc] the audio side reads nothing published before `publication` any
  // more (the oldest kit its voices still play); the main thread may then release those kits.
  // Never moves back.
  void release_before(std::uint64_t publication);

  // [any-thread, not audio] puts a kit (or none) into the slot; the replaced one stays held
  void set_kit(std::shared_ptr<const PlayableKit> kit);
  // [any-thread, not audio] a shared reference to the kit in the slot
  std::shared_ptr<const PlayableKit> kit() const;
  // [any-thread, not audio] releases the replaced kits the audio side has let go of
  void collect();
  // [any-thread, not audio] the kits held for the audio side besides the current one
  std::size_t retired_count() const;

 private:
  struct Publication {
    std::shared_ptr<const PlayableKit> kit;
    std::uint64_t number = 0;
  };

  mutable std::mutex mutex_;  // never taken by the audio side
  std::vector<std::unique_ptr<Publication>> held_;  // the current publication and the retired ones
  std::uint64_t next_number_ = 1;
  std::atomic<Publication*> current_{nullptr};
  std::atomic<std::uint64_t> audio_from_{0};
};

}  // namespace hm
