#pragma once
// The process-wide store of the 160 factory wavetables and their editor previews. A factory
// table is generated from its recipe the first time it is asked for and lives while anyone
// holds it; the next request after the last holder let go builds it again, bit for bit the
// same. Previews, once made, stay for the rest of the process.
//
// Builds (tens of milliseconds, megabytes) run outside the store lock, one at a time per
// table: a second caller for the same table waits for the first one's result, callers for
// other tables go on. The audio thread never builds: it only picks up a table somebody else
// holds, through `find`, which neither waits nor allocates.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/dsp/orvo/tables/wavetable.h"

namespace hm {

class WavetableBank {
 public:
  // [main-thread, editor-thread] the factory table `index` (clamped to 159), built if no one
  // holds it; may block while the table is built here or by another thread.
  static std::shared_ptr<const Wavetable> table(std::size_t index);

  // [audio-thread, no alloc] the factory table `index` (clamped to 159) when it is built and
  // held elsewhere and the store is not busy at this instant; otherwise empty. Never waits.
  // The caller must not end up holding the last reference (freeing a table is the main
  // thread's business): the shell keeps every table its parameters select.
  static std::shared_ptr<const Wavetable> find(std::size_t index);

  // [editor-thread] the picture of factory table `index` (clamped to 159): up to 48 frames
  // sampling its positions evenly, computed from the recipe rather than from the table.
  static std::shared_ptr<const TablePreview> preview(std::size_t index);

  // [any-thread] how many times table `index` has been built in this process.
  static std::uint64_t build_count(std::size_t index);

  // [any-thread] the frame count of factory table `index` (clamped to 159).
  static std::uint64_t factory_frames(std::size_t index);
};

}  // namespace hm
