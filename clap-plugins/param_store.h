#pragma once
// The block of values one plug-in instance shares between the host's main thread, the audio
// thread and the editor: parameter values as relaxed atomics, the running device's meters,
// transport readouts and the status word.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "clap-plugins/param_list.h"

namespace hm {

class TapSet;

// The running device's TapSet, swapped by the main thread and read by the editor without a
// lock: a reader pins the set it loaded in a hazard slot, and the main thread frees a replaced
// set only once no slot pins it. The audio thread never touches it.
class MeterSlot {
 public:
  class Lease {
   public:
    Lease() = default;
    Lease(Lease&& other) noexcept : slot_(other.slot_), set_(other.set_) { other.slot_ = nullptr; }
    Lease& operator=(Lease&&) = delete;
    ~Lease() {
      if (slot_) slot_->store(nullptr, std::memory_order_release);
    }
    const TapSet* get() const { return set_; }
    const TapSet* operator->() const { return set_; }
    explicit operator bool() const { return set_ != nullptr; }

   private:
    friend class MeterSlot;
    Lease(std::atomic<const void*>* slot, const TapSet* set) : slot_(slot), set_(set) {}
    std::atomic<const void*>* slot_ = nullptr;
    const TapSet* set_ = nullptr;
  };

  MeterSlot() = default;
  MeterSlot(const MeterSlot&) = delete;
  MeterSlot& operator=(const MeterSlot&) = delete;

  // [main-thread] installs `set` (may be null) and frees replaced sets nobody pins.
  void publish(std::shared_ptr<TapSet> set);
  // [main-thread] frees replaced sets that are no longer pinned.
  void collect();
  // [any-thread, no alloc] pins the present set until the lease ends; empty when there is
  // none or every reader slot is taken.
  Lease pin() const;
  // [main-thread] the present set, shared.
  std::shared_ptr<TapSet> current() const;

 private:
  static constexpr std::size_t kReaders = 4;
  std::atomic<TapSet*> current_{nullptr};
  mutable std::array<std::atomic<const void*>, kReaders> hazards_{};
  std::shared_ptr<TapSet> owned_;                  // main thread only
  std::vector<std::shared_ptr<TapSet>> retired_;   // main thread only
};

struct ParamStore {
  // [main-thread] every value at its record's default, tempo 120.
  explicit ParamStore(const DeviceParamList& list);

  // [any-thread, no alloc]
  double value(std::size_t i) const { return values[i].load(std::memory_order_relaxed); }
  // [any-thread, no alloc] stores a value that has already passed sanitize_param_value.
  void set_value(std::size_t i, double v) { values[i].store(v, std::memory_order_relaxed); }
  std::size_t size() const { return values.size(); }

  std::vector<std::atomic<double>> values;
  MeterSlot meters;
  std::atomic<double> tempo{120.0};
  std::atomic<double> position_s{0.0};
  std::atomic<std::uint32_t> status{0};
  std::atomic<std::uint32_t> latency{0};
  std::atomic<std::uint32_t> dropped_events{0};
  std::atomic<std::uint8_t> active{0};
  std::atomic<std::uint8_t> playing{0};
};

}  // namespace hm
