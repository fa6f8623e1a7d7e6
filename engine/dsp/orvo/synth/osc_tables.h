#pragma once
// Which wavetable each Orvo oscillator plays, and the way tables leave the audio thread.
//
// Tables are built on the main thread only: the shell's keeper (table_keeper.h) holds every
// factory table the table values select before the device is asked to apply them, so the
// device's selection only looks them up. A table the device lets go of on the audio thread is
// handed back through a ring to the main thread, which drops it there: freeing megabytes is no
// work for the audio thread.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/device/device.h"
#include "engine/dsp/orvo/state/orvo_state.h"
#include "engine/dsp/orvo/tables/wavetable.h"
#include "engine/util/rings.h"

namespace hm {

using TableRef = std::shared_ptr<const Wavetable>;

inline constexpr std::size_t kOrvoOscillators = 3;
inline constexpr std::uint64_t kFactoryTables = 160;
inline constexpr std::uint64_t kLastTableIndex = 162;  // 160..162: the user slots

// The message that links a device to its instance's keeper: the device pushes the tables it
// replaces here.
struct OrvoTableReturnLink final : DeviceMessage {
  RingProducer<TableRef> returns;
};

// [any-thread, no alloc] the table index a table value selects: truncated, negative or NaN 0,
// at most 162.
std::uint64_t orvo_table_index(double value);

// [any-thread, no alloc] FNV-1a (64 bits) over each occupied slot's name and payload text, then
// its frame and harmonic counts; empty slots add nothing.
std::uint64_t orvo_user_hash(const UserSlots& slots);

class OrvoOscTables {
 public:
  // [main-thread] every oscillator on factory table 0, which stays as the fallback.
  OrvoOscTables();

  // [audio-thread, no alloc] oscillator `osc` (0..2) to the table of a table value. A factory
  // table that is not built, or a replaced table that cannot be handed back yet, leaves the
  // playing table in place; `retry` tries again.
  void select(std::size_t osc, double value);
  // [audio-thread, no alloc]
  void retry();
  // [main-thread] the user tables of a state; rebuilt only when their content changed.
  void load_user(const UserSlots& slots);
  // [main-thread] from now on replaced tables go back through `returns`.
  void link(RingProducer<TableRef> returns) { returns_ = std::move(returns); }

  const Wavetable* table(std::size_t osc) const { return table_[osc].get(); }
  const Wavetable* fallback() const { return fallback_.get(); }
  bool waiting(std::size_t osc) const { return wanted_[osc].has_value(); }
  std::uint64_t user_hash() const { return user_hash_; }

 private:
  bool replace(std::size_t osc, TableRef next, std::uint64_t id);

  std::array<TableRef, kOrvoOscillators> table_;
  std::array<std::uint64_t, kOrvoOscillators> id_{};
  std::array<std::optional<double>, kOrvoOscillators> wanted_{};
  TableRef fallback_;
  std::array<TableRef, kUserTableSlots> user_;
  std::uint64_t user_hash_ = 0;
  RingProducer<TableRef> returns_;
};

}  // namespace hm
