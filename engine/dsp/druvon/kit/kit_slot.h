#pragma once
// A device's kit slot: the key of the kit the device wants and the kit it plays. The loader and
// the main thread replace the kit; the audio thread reads it without a lock and never releases
// one (a PublishedSlot: replaced kits stay held until the audio side lets go of them).
#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/util/published_slot.h"

namespace hm {

struct PlayableKit;

class KitSlot {
 public:
  // What the audio side reads: the kit (null for none) and the number of its publication.
  struct View {
    const PlayableKit* kit = nullptr;
    std::uint64_t publication = 0;
  };

  // The key of the kit the device wants; 0 for none. Written by the main thread, compared by
  // the loader that publishes.
  std::atomic<std::uint64_t> key{0};

  // [audio-thread, no alloc] the kit in the slot now
  View current() const {
    const auto v = kits_.view();
    return {v.object, v.publication};
  }
  // [audio-thread, no alloc] the audio side reads nothing published before `publication` any
  // more (the oldest kit its voices still play); the main thread may then release those kits.
  void release_before(std::uint64_t publication) { kits_.release_before(publication); }

  // [any-thread, not audio] puts a kit (or none) into the slot; the replaced one stays held
  void set_kit(std::shared_ptr<const PlayableKit> kit) { kits_.set(std::move(kit)); }
  // [any-thread, not audio] a shared reference to the kit in the slot
  std::shared_ptr<const PlayableKit> kit() const { return kits_.get(); }
  // [any-thread, not audio] releases the replaced kits the audio side has let go of
  void collect() { kits_.collect(); }
  // [any-thread, not audio] the kits held for the audio side besides the current one
  std::size_t retired_count() const { return kits_.retired_count(); }

 private:
  PublishedSlot<PlayableKit> kits_;
};

}  // namespace hm
